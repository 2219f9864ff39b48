// The worker's points of one job: a point whose input cannot be read fails
// alone, in point order, without a solve; and points that share one field
// solution each give, bit for bit, what a job of that point alone gives
// (the field read once, every speed applied to it on its own). Which inputs
// share a field (sameField) is tested in tests/logic/run_input_test.cpp.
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
};

CORVANE_GUILESS_TEST_CLASS(RunPointsTest)

}  // namespace
}  // namespace run_points_test
#include "run_points_test.moc"
