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
// A failure names the figures that moved (avg torque, losses, EMF, flux
// linkage ...), by how much and against what tolerance, before it says which
// hash moved.
//
// CORVANE_PRINT_SOLVED_FIGURES=1 prints the table of the figures this build
// gives, in the golden header's form.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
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

double peakToPeak(const std::vector<double>& v) {
  if (v.empty()) return 0.0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

double peakMagnitude(const std::vector<double>& v) {
  double peak = 0.0;
  for (const double x : v) peak = std::max(peak, std::abs(x));
  return peak;
}

// The figures a reader of a result looks at first, each with how far it may
// move (relative) before it counts as moved. The bits are the hashes' to pin;
// these say which figure moved and by how much.
constexpr double kFigureTolerance = 1e-9;
std::array<testing::NamedFigure, testing::kNamedFigures> namedFigures(const SimulationResult* r) {
  const SimulationSummary s = r ? r->summary : SimulationSummary{};
  const Waveforms w = r ? r->waveforms : Waveforms{};
  return {{{"avg torque Nm", s.avgTorqueNm, kFigureTolerance},
           {"torque pk-pk Nm", peakToPeak(w.torqueNm), kFigureTolerance},
           {"total loss W", s.totalLossW, kFigureTolerance},
           {"core loss W", s.coreLossW, kFigureTolerance},
           {"copper loss W", s.copperLossW, kFigureTolerance},
           {"EMF rms line V", s.rmsBackEmfLineV, kFigureTolerance},
           {"flux linkage pk Wb", peakMagnitude(w.fluxAWb), kFigureTolerance},
           {"efficiency %", s.efficiencyPct, kFigureTolerance}}};
}

testing::SolvedFigures figuresOf(const char* name, const SimulationResult& r) {
  const std::string bytes = encodeResult(r);
  return {name, namedFigures(&r), bytes.size(), fnv1a(bytes.data(), bytes.size()), fnv1a(&r.summary, sizeof r.summary)};
}

// A run that gives no result: the hash of its text stands for the result's.
testing::SolvedFigures failureOf(const char* name, const std::string& error) {
  return {name, namedFigures(nullptr), 0, fnv1a(error.data(), error.size()), 0};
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
    std::printf("    {\"%s\",\n     {{", f.name);
    for (std::size_t k = 0; k < f.figures.size(); ++k) {
      const testing::NamedFigure& n = f.figures[k];
      std::printf("%s{\"%s\", %.17g, %.3g}", k == 0 ? "" : ",\n       ", n.name, n.value, n.relTolerance);
    }
    std::printf("}},\n     %zu,\n     0x%016llxULL,\n     0x%016llxULL},\n", f.encodedBytes,
                static_cast<unsigned long long>(f.resultHash), static_cast<unsigned long long>(f.summaryHash));
  }
}

// What moved of one case's named figures: a line for each figure outside its
// tolerance (`outside`), and for each one within it whose bits moved
// (`within`), with the old and new value and the relative change.
void compareFigures(const testing::SolvedFigures& got, const testing::SolvedFigures& want, QString& outside,
                    QString& within) {
  for (std::size_t k = 0; k < want.figures.size(); ++k) {
    const testing::NamedFigure& g = got.figures[k];
    const testing::NamedFigure& w = want.figures[k];
    if (std::strcmp(g.name, w.name) != 0) {
      outside += QStringLiteral("\n  %1: figure %2 is \"%3\" here, \"%4\" in the table")
                     .arg(want.name)
                     .arg(k)
                     .arg(g.name, w.name);
      continue;
    }
    if (g.value == w.value) continue;
    const double change = g.value - w.value;
    const double relative = w.value != 0.0 ? change / std::abs(w.value) : std::numeric_limits<double>::infinity();
    const QString line = QStringLiteral("\n  %1: %2 %3 -> %4 (%5 relative, tolerance %6)")
                             .arg(want.name, w.name)
                             .arg(w.value, 0, 'g', 17)
                             .arg(g.value, 0, 'g', 17)
                             .arg(relative, 0, 'g', 3)
                             .arg(w.relTolerance, 0, 'g', 3);
    (std::abs(change) <= w.relTolerance * std::abs(w.value) ? within : outside) += line;
  }
}

class SolvedFiguresTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyFigureIsWhatItWas() {
    const std::vector<testing::SolvedFigures> figures = solvedFigures();
    if (qEnvironmentVariableIsSet("CORVANE_PRINT_SOLVED_FIGURES")) print(figures);
    QCOMPARE(figures.size(), std::size(testing::kSolvedFigures));
    // The named figures of every case first, all of them, so that a change
    // says which figures moved and by how much before any hash is compared.
    QString outside, within;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      QCOMPARE(figures[i].name, testing::kSolvedFigures[i].name);
      compareFigures(figures[i], testing::kSolvedFigures[i], outside, within);
    }
    // Qt Test cuts a long message short: the lines go to the log whole.
    if (!outside.isEmpty()) {
      qWarning("figures moved beyond their tolerance:%s", qPrintable(outside));
      if (!within.isEmpty()) qWarning("and within it:%s", qPrintable(within));
      QFAIL("named figures moved beyond their tolerance (listed above)");
    }
    // Then every bit: the summary's, the encoded result's length, every array
    // and frame.
    if (!within.isEmpty()) qWarning("named figures that moved within their tolerance:%s", qPrintable(within));
    const char* moved =
        within.isEmpty() ? "; no named figure moved" : "; named figures moved within their tolerance (above)";
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const testing::SolvedFigures& got = figures[i];
      const testing::SolvedFigures& want = testing::kSolvedFigures[i];
      QVERIFY2(got.summaryHash == want.summaryHash,
               qPrintable(QStringLiteral("%1: the summary's bits moved").arg(want.name) + moved));
      QVERIFY2(got.encodedBytes == want.encodedBytes,
               qPrintable(QStringLiteral("%1: the encoded result is %2 bytes, was %3")
                              .arg(want.name)
                              .arg(got.encodedBytes)
                              .arg(want.encodedBytes) +
                          moved));
      QVERIFY2(got.resultHash == want.resultHash,
               qPrintable(QStringLiteral("%1: the result's bits moved (an array or a frame)").arg(want.name) + moved));
    }
  }

  // The report of a move: a figure beyond its tolerance and one within it,
  // each named with its case, its old and new value and the change.
  void aMovedFigureIsNamedWithItsChange() {
    // A case of the table with a figure of its own, so that re-recording
    // the table leaves this report's wording alone.
    testing::SolvedFigures want = testing::kSolvedFigures[3];
    want.figures[0].value = 18.5;
    testing::SolvedFigures got = want;
    got.figures[0].value *= 1.0 + 1e-6;
    got.figures[2].value *= 1.0 + 1e-12;
    QString outside, within;
    compareFigures(got, want, outside, within);
    QCOMPARE(outside.count('\n'), 1);
    QVERIFY2(outside.contains(QStringLiteral("sweep point 1: avg torque Nm 18.5 -> ")), qPrintable(outside));
    QVERIFY2(outside.contains(QStringLiteral("(1e-06 relative, tolerance 1e-09)")), qPrintable(outside));
    QCOMPARE(within.count('\n'), 1);
    QVERIFY2(within.contains(QStringLiteral("sweep point 1: total loss W")), qPrintable(within));
    outside.clear();
    within.clear();
    compareFigures(want, want, outside, within);
    QVERIFY(outside.isEmpty() && within.isEmpty());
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
