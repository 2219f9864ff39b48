// Every figure a local analysis gives, bit for bit: the whole result of three
// machines (the default design, an outer rotor, a skewed machine) and of a
// small sweep's points, each solved the way the worker solves a job (the job
// frame encoded and decoded, then its points), compared with the figures
// recorded in solved_figures_golden.h (for a run without a result, its
// error text). A change anywhere on the way from the
// design records to the result that moves a single bit shows here.
//
// The request a remote runner sends for each of them is checked the same way,
// byte for byte.
//
// CORVANE_PRINT_SOLVED_FIGURES=1 prints the table of the figures this build
// gives, in the golden header's form.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QTest>

#include "logic/request_payload.h"
#include "logic/run_input.h"
#include "services/result_wire.h"
#include "services/run_points.h"
#include "services/worker_protocol.h"
#include "solved_figures_golden.h"
#include "support/test_class.h"

namespace solved_figures_test {
namespace {

using namespace corvane;
namespace wp = worker_protocol;

RunDesign defaultDesign() { return {}; }

// Other grades on both irons, an open circuit, the windage loss on. Its
// stator yoke runs from the slot bottoms down to the 16 mm shaft.
RunDesign outerRotorDesign() {
  RunDesign d;
  d.geometry = Geometry{}.copyWith({.topology = MotorTopology::outerRotor});
  d.materials = MachineMaterials{}.copyWith({.statorSteelKey = "M800_50A", .rotorSteelKey = "Hiperco50"});
  d.operatingPoint =
      OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit, .speedRpm = 4500.0, .magnetTempC = 80.0});
  d.losses = LossesSettings{}.copyWith({.windageLossEnable = true});
  return d;
}

// Three skew sectors 20 degrees apart, driven by phase advance, a stack
// factor and torque correction of its own, on a coarser mesh.
RunDesign skewedDesign() {
  RunDesign d;
  d.geometry = Geometry{}.copyWith({.skewSectors = 3, .skewInterSectorAngleDeg = 20.0});
  d.operatingPoint = OperatingPoint{}.copyWith(
      {.windingTempC = 90.0, .currentMode = CurrentMode::phaseAdvance, .iqA = 30.0, .phaseAdvanceDeg = 25.0});
  d.mesh = MeshOptions{}.copyWith({.radialLayers = 16, .rotorSteps = 20});
  d.emSolve = EmSolveSettings{}.copyWith({.stackingFactor = 0.95, .endEffectsTorqueMultiplier = 0.98});
  return d;
}

// The points of a sweep on a coarse mesh: two currents, each at two speeds.
std::vector<RunDesign> sweepDesigns() {
  std::vector<RunDesign> points;
  for (const double idA : {0.0, -10.0}) {
    for (const double speed : {1000.0, 5000.0}) {
      RunDesign d;
      d.mesh = MeshOptions{.radialLayers = 9, .airgapRadialLayers = 2, .angularDivisions = 168, .rotorSteps = 8};
      d.operatingPoint = OperatingPoint{}.copyWith({.speedRpm = speed, .idA = idA, .iqA = 25.0});
      points.push_back(d);
    }
  }
  return points;
}

RunInputPtr inputOf(const RunDesign& d) { return std::make_shared<const RunInput>(RunInput::of(d)); }

// The points solved as the worker solves one job of them.
std::vector<PointOutcome> solveAsWorker(const std::vector<RunDesign>& designs, wp::ResultDetail detail) {
  std::vector<RunInputPtr> inputs;
  for (const RunDesign& d : designs) inputs.push_back(inputOf(d));
  const std::string frame = wp::encodeJob(detail, inputs);
  const auto job = wp::decodeJob(std::string_view(frame).substr(wp::kHeaderBytes));
  std::vector<PointOutcome> out(designs.size());
  if (!job) return out;
  runNativePoints(
      job->inputs, job->detail, {}, [] {}, [&](std::size_t k, PointOutcome o) { out[k] = std::move(o); });
  return out;
}

std::uint64_t fnv1a(const void* data, std::size_t n, std::uint64_t h = 14695981039346656037ULL) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

testing::SolvedFigures figuresOf(const char* name, const SimulationResult& r) {
  const std::string bytes = encodeResult(r);
  return {name,
          bytes.size(),
          fnv1a(bytes.data(), bytes.size()),
          fnv1a(&r.summary, sizeof r.summary),
          r.summary.avgTorqueNm,
          r.summary.totalLossW};
}

// A run that gives no result: the hash of its text stands for the result's.
testing::SolvedFigures failureOf(const char* name, const std::string& error) {
  return {name, 0, fnv1a(error.data(), error.size()), 0, 0, 0};
}

std::vector<testing::SolvedFigures> solvedFigures() {
  std::vector<testing::SolvedFigures> figures;
  const struct {
    const char* name;
    RunDesign design;
  } machines[] = {
      {"default design", defaultDesign()}, {"outer rotor", outerRotorDesign()}, {"skewed machine", skewedDesign()}};
  for (const auto& m : machines) {
    const std::vector<PointOutcome> o = solveAsWorker({m.design}, wp::ResultDetail::full);
    figures.push_back(o[0].result ? figuresOf(m.name, *o[0].result) : failureOf(m.name, o[0].error));
  }
  static const char* const pointNames[] = {"sweep point 1", "sweep point 2", "sweep point 3", "sweep point 4"};
  const std::vector<PointOutcome> points = solveAsWorker(sweepDesigns(), wp::ResultDetail::summaryAndWaveforms);
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (!points[k].result) qFatal("%s: %s", pointNames[k], points[k].error.c_str());
    figures.push_back(figuresOf(pointNames[k], *points[k].result));
  }
  return figures;
}

// The request a server gets for each machine, as the text sent.
std::vector<testing::RequestText> remoteRequests() {
  RunDesign metric = defaultDesign();
  metric.coil = CoilConfig{}.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 0.71});
  const struct {
    const char* name;
    RunDesign design;
  } machines[] = {{"default design", defaultDesign()},
                  {"outer rotor", outerRotorDesign()},
                  {"skewed machine", skewedDesign()},
                  {"metric wire", metric}};
  std::vector<testing::RequestText> out;
  for (const auto& m : machines) {
    const std::string text = writeJson(requestPayloadOf(*inputOf(m.design)), JsonLayout::compact);
    out.push_back({m.name, text.size(), fnv1a(text.data(), text.size())});
  }
  return out;
}

void print(const std::vector<testing::RequestText>& requests) {
  for (const auto& r : requests) {
    std::printf("    {\"%s\", %zu, 0x%016llxULL},\n", r.name, r.bytes, static_cast<unsigned long long>(r.hash));
  }
}

void print(const std::vector<testing::SolvedFigures>& figures) {
  for (const auto& f : figures) {
    std::printf("    {\"%s\", %zu, 0x%016llxULL, 0x%016llxULL, %.17g, %.17g},\n", f.name, f.encodedBytes,
                static_cast<unsigned long long>(f.resultHash), static_cast<unsigned long long>(f.summaryHash),
                f.avgTorqueNm, f.totalLossW);
  }
}

class SolvedFiguresTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyFigureIsWhatItWas() {
    const std::vector<testing::SolvedFigures> figures = solvedFigures();
    if (qEnvironmentVariableIsSet("CORVANE_PRINT_SOLVED_FIGURES")) print(figures);
    QCOMPARE(figures.size(), std::size(testing::kSolvedFigures));
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const testing::SolvedFigures& got = figures[i];
      const testing::SolvedFigures& want = testing::kSolvedFigures[i];
      QCOMPARE(got.name, want.name);
      // The readable figures first, so that a change says where it shows.
      QCOMPARE(got.avgTorqueNm, want.avgTorqueNm);
      QCOMPARE(got.totalLossW, want.totalLossW);
      QVERIFY2(got.summaryHash == want.summaryHash, want.name);
      QCOMPARE(got.encodedBytes, want.encodedBytes);
      QVERIFY2(got.resultHash == want.resultHash, want.name);
    }
  }

  void theServersRequestIsWhatItWas() {
    const std::vector<testing::RequestText> requests = remoteRequests();
    if (qEnvironmentVariableIsSet("CORVANE_PRINT_SOLVED_FIGURES")) print(requests);
    QCOMPARE(requests.size(), std::size(testing::kRemoteRequests));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      QCOMPARE(requests[i].name, testing::kRemoteRequests[i].name);
      QCOMPARE(requests[i].bytes, testing::kRemoteRequests[i].bytes);
      QVERIFY2(requests[i].hash == testing::kRemoteRequests[i].hash, requests[i].name);
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(SolvedFiguresTest)

}  // namespace
}  // namespace solved_figures_test
#include "solved_figures_test.moc"
