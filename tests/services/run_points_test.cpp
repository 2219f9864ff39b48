// The worker's points of one job: a point whose input cannot be read fails
// alone, in point order, without a solve; and points that share one field
// solution each give, bit for bit, what a job of that point alone gives
// (the field read once, every speed applied to it on its own); and the
// fields of one machine at several currents are solved as one series.
// Which inputs
// share a field (sameField) is tested in tests/logic/run_input_test.cpp.
#include <cmath>
#include <cstring>

#include <QTest>

#include "logic/run_input.h"
#include "services/result_wire.h"
#include "services/run_points.h"
#include "support/test_class.h"

namespace run_points_test {
namespace {

using namespace corvane;
namespace wp = worker_protocol;

struct JobRun {
  std::vector<PointOutcome> outcomes;
  int fieldSolves = 0;
};

JobRun runJob(const std::vector<Json>& inputs, wp::ResultDetail detail) {
  JobRun run;
  run.outcomes.resize(inputs.size());
  runNativePoints(
      inputs, detail, {}, [&] { ++run.fieldSolves; },
      [&](std::size_t k, PointOutcome o) { run.outcomes[k] = std::move(o); });
  return run;
}

OperatingPoint loadAt(double speedRpm, double idA, double iqA) {
  return OperatingPoint{}.copyWith({.speedRpm = speedRpm, .idA = idA, .iqA = iqA});
}

OperatingPoint openCircuitAt(double speedRpm) {
  return OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit, .speedRpm = speedRpm});
}

class RunPointsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void unreadablePointsFailAloneInOrder() {
    Json noSlots = RunInput::of({}).toJson();
    noSlots["geometry"].erase("slots");
    Json noMesh = RunInput::of({}).toJson();
    noMesh.erase("mesh");
    std::vector<std::pair<std::size_t, PointOutcome>> delivered;
    int solves = 0;
    runNativePoints(
        {noSlots, noMesh}, worker_protocol::ResultDetail::summaryAndWaveforms, {}, [&] { ++solves; },
        [&](std::size_t k, PointOutcome o) { delivered.emplace_back(k, std::move(o)); });
    QCOMPARE(solves, 0);
    QCOMPARE(delivered.size(), std::size_t{2});
    QCOMPARE(delivered[0].first, std::size_t{0});
    QCOMPARE(delivered[1].first, std::size_t{1});
    QVERIFY(!delivered[0].second.result && !delivered[1].second.result);
    QVERIFY2(QString::fromStdString(delivered[0].second.error).contains("slots"), delivered[0].second.error.c_str());
    QVERIFY2(QString::fromStdString(delivered[1].second.error).contains("mesh"), delivered[1].second.error.c_str());
  }

  // Each job's points share one field: whatever an earlier point left behind
  // (its speed's EMF, its open-circuit rules, its frames) must not reach a
  // later one.
  void pointsOnASharedFieldAreSeparateRuns() {
    const Geometry skewed = Geometry{}.copyWith({.skewSectors = 3, .skewInterSectorAngleDeg = 20.0});
    const struct {
      const char* name;
      Geometry geometry;
      std::vector<OperatingPoint> points;
      wp::ResultDetail detail;
    } jobs[] = {
        {.name = "speeds back and forth, standstill and reverse",
         .geometry = {},
         .points = {loadAt(3000, -5, 20), loadAt(0, -5, 20), loadAt(3000, -5, 20), loadAt(1000, -5, 20),
                    loadAt(-2000, -5, 20)},
         .detail = wp::ResultDetail::summaryAndWaveforms},
        {.name = "open circuit on the field of a load point without current",
         .geometry = {},
         .points = {loadAt(2000, 0, 0), openCircuitAt(2000), openCircuitAt(5000), loadAt(5000, 0, 0)},
         .detail = wp::ResultDetail::summaryAndWaveforms},
        {.name = "skewed machine, whole results",
         .geometry = skewed,
         .points = {loadAt(4000, -5, 20), loadAt(1000, -5, 20), loadAt(4000, -5, 20)},
         .detail = wp::ResultDetail::full},
    };
    const MeshOptions coarse{.radialLayers = 9, .airgapRadialLayers = 2, .angularDivisions = 168, .rotorSteps = 8};
    for (const auto& job : jobs) {
      std::vector<Json> inputs;
      for (const OperatingPoint& op : job.points) {
        RunDesign d;
        d.geometry = job.geometry;
        d.operatingPoint = op;
        d.mesh = coarse;
        inputs.push_back(RunInput::of(d).toJson());
      }
      const JobRun together = runJob(inputs, job.detail);
      QVERIFY2(together.fieldSolves == 1, job.name);  // the points do share the field
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        const JobRun alone = runJob({inputs[k]}, job.detail);
        const PointOutcome& got = together.outcomes[k];
        const PointOutcome& want = alone.outcomes[0];
        const QByteArray what = QByteArray(job.name) + ", point " + QByteArray::number(static_cast<int>(k) + 1);
        QVERIFY2(want.result, (what + ": " + want.error.c_str()).constData());
        QVERIFY2(got.result, (what + ": " + got.error.c_str()).constData());
        QVERIFY2(std::memcmp(&got.result->summary, &want.result->summary, sizeof want.result->summary) == 0,
                 what.constData());
        QVERIFY2(encodeResult(*got.result) == encodeResult(*want.result), what.constData());
        QVERIFY2(got.result->fieldFrames.empty() == (job.detail != wp::ResultDetail::full), what.constData());
      }
    }
  }

  // The fields of one machine at several currents are one series of the
  // solver: the first current's points are their runs of their own bit for
  // bit, a later current's within the Newton tolerance (the series starts
  // its solves from the current before; see the solver's series tests). A
  // current the solver refuses leaves the series to each field alone: that
  // point fails with its own refusal and every other is its run alone, bit
  // for bit.
  void currentsOfOneMachineAreOneSeries() {
    // Ld, Lq and their incremental forms are flux differences over a
    // current of a few amperes: the flux linkages' 1e-4 of their scale
    // becomes some 1e-3 of the inductance there.
    constexpr int kFirstInductance = 27;
    const struct {
      const char* name;
      std::vector<OperatingPoint> points;
      int fieldSolves;
      std::vector<bool> exact;  // per point: bit for bit (else within the tolerance); a refusal is exact
      int refused = -1;         // the point the solver refuses, naming its current
    } jobs[] = {
        {.name = "three currents, one repeated at another speed",
         .points = {loadAt(1000, 0, 10), loadAt(1000, -5, 20), loadAt(3000, 0, 10), loadAt(2000, -10, 30)},
         .fieldSolves = 3,
         .exact = {true, false, true, false}},
        {.name = "a current the solver refuses",
         .points = {loadAt(1000, 0, 10), loadAt(1000, 0, 200000), loadAt(1000, -5, 20)},
         .fieldSolves = 2,
         .exact = {true, true, true},
         .refused = 1},
    };
    const MeshOptions coarse{.radialLayers = 9, .airgapRadialLayers = 2, .angularDivisions = 168, .rotorSteps = 8};
    for (const auto& job : jobs) {
      std::vector<Json> inputs;
      for (const OperatingPoint& op : job.points) {
        RunDesign d;
        d.operatingPoint = op;
        d.mesh = coarse;
        inputs.push_back(RunInput::of(d).toJson());
      }
      const JobRun together = runJob(inputs, wp::ResultDetail::summaryAndWaveforms);
      QCOMPARE(together.fieldSolves, job.fieldSolves);
      if (job.refused >= 0) {
        const std::string& error = together.outcomes[static_cast<std::size_t>(job.refused)].error;
        QVERIFY2(error.find("iq_a") != std::string::npos, error.c_str());
      }
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        const JobRun alone = runJob({inputs[k]}, wp::ResultDetail::summaryAndWaveforms);
        const PointOutcome& got = together.outcomes[k];
        const PointOutcome& want = alone.outcomes[0];
        const QByteArray what = QByteArray(job.name) + ", point " + QByteArray::number(static_cast<int>(k));
        QCOMPARE(got.error, want.error);
        QCOMPARE(bool(got.result), bool(want.result));
        if (!want.result) continue;
        double a[40], b[40];
        std::memcpy(a, &got.result->summary, sizeof a);
        std::memcpy(b, &want.result->summary, sizeof b);
        QByteArray apart;
        for (int i = 0; i < 40; ++i) {
          const double tol = i >= kFirstInductance && i < kFirstInductance + 4 ? 1e-2 : 1e-3;
          const double bound = job.exact[k] ? 0.0 : std::fmax(tol * std::fmax(std::fabs(a[i]), std::fabs(b[i])), 1e-9);
          if (!(std::fabs(a[i] - b[i]) <= bound))
            apart += " figure " + QByteArray::number(i) + ": " + QByteArray::number(a[i], 'g', 17) + " against " +
                     QByteArray::number(b[i], 'g', 17) + ";";
        }
        QVERIFY2(apart.isEmpty(), (what + apart).constData());
        if (job.exact[k]) QVERIFY2(encodeResult(*got.result) == encodeResult(*want.result), what.constData());
      }
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(RunPointsTest)

}  // namespace
}  // namespace run_points_test
#include "run_points_test.moc"
