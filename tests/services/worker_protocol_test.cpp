// The job frame the application sends its solver worker: the request
// payloads of a job's points go whole, and a body that is cut short, padded
// or claims more than it holds is refused.
#include <QTest>

#include "logic/request_payload.h"
#include "services/halvik_binding.h"
#include "services/worker_protocol.h"
#include "support/test_class.h"

namespace worker_protocol_test {
namespace {

using namespace corvane;
namespace wp = corvane::worker_protocol;

// The body of the frame, after its tag and length.
std::string bodyOf(const std::string& frame) { return frame.substr(wp::kHeaderBytes); }

class WorkerProtocolTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void jobsGoWhole() {
    const auto input = std::make_shared<const RunInput>(RunInput::of({}));
    const auto otherInput = std::make_shared<const RunInput>(
        input->withOperatingPoint(input->operatingPoint.copyWith({.speedRpm = 1234.5})));
    const Json design = input->toJson();
    const Json other = otherInput->toJson();
    const std::string frame =
        wp::encodeJob(wp::ResultDetail::summaryAndWaveforms, std::vector<RunInputPtr>{input, otherInput});
    QCOMPARE(frame[0], wp::kJob);
    const auto job = wp::decodeJob(bodyOf(frame));
    QVERIFY(job);
    QCOMPARE(job->detail, wp::ResultDetail::summaryAndWaveforms);
    QCOMPARE(job->inputs.size(), std::size_t{2});
    QVERIFY(job->inputs[0] == design);
    QVERIFY(job->inputs[1] == other);
    // Integers stay integers, reals reals, keys in their order.
    QVERIFY(job->inputs[0]["geometry"]["slots"].is_number_integer());
    QCOMPARE(writeJson(job->inputs[1], JsonLayout::compact), writeJson(other, JsonLayout::compact));
    QVERIFY(RunInput::fromJson(job->inputs[1]) == *otherInput);

    const auto none = wp::decodeJob(bodyOf(wp::encodeJob(wp::ResultDetail::full, std::vector<Json>{})));
    QVERIFY(none && none->inputs.empty() && none->detail == wp::ResultDetail::full);
  }

  // The design's tooth angle and fillet reach the solver's slot shape on
  // the worker's side, and a shape of its own is a field of its own.
  void theSlotShapeTravelsWithTheJob() {
    const struct { double angleDeg, filletMm; } shapes[] = {{28.0, 1.0}, {45.0, 0.3}, {15.0, 0.0}};
    const RunInput plain = RunInput::of({});
    for (const auto& shape : shapes) {
      RunDesign design;
      design.geometry = design.geometry.copyWith({.toothAngleDeg = shape.angleDeg, .slotFilletMm = shape.filletMm});
      const auto input = std::make_shared<const RunInput>(RunInput::of(design));
      const auto job = wp::decodeJob(bodyOf(wp::encodeJob(wp::ResultDetail::full, std::vector<RunInputPtr>{input})));
      QVERIFY(job && job->inputs.size() == 1);
      const RunInput read = RunInput::fromJson(job->inputs[0]);
      QCOMPARE(read.fea.toothAngleDeg, shape.angleDeg);
      QCOMPARE(read.fea.slotFilletM, shape.filletMm * 1e-3);
      const FeaSlotShape sent = slotShapeOf(read.fea);
      QCOMPARE(sent.tooth_angle_deg, shape.angleDeg);
      QCOMPARE(sent.slot_fillet_m, shape.filletMm * 1e-3);
      QCOMPARE(sameField(read, plain), shape.angleDeg == 28.0 && shape.filletMm == 1.0);
    }
  }

  // The window's limit on a result's nodes is never below the most the
  // solver builds within its 2 GiB: 2000 bytes a node besides 7 field values
  // a node per solved step and list (the unskewed field, or each sector's and
  // their mean). Skewed jobs of three sectors and more fell below it when the
  // closing sample was counted as a solved step.
  void resultLimitsHoldEveryResultTheSolverBuilds() {
    const struct { int steps, sectors; } jobs[] = {{8, 1}, {40, 1}, {200, 1}, {40, 3}, {40, 16}, {360, 16}};
    for (const auto& j : jobs) {
      RunDesign design;
      design.mesh = design.mesh.copyWith({.rotorSteps = j.steps});
      design.geometry = design.geometry.copyWith({.skewSectors = j.sectors});
      const auto input = std::make_shared<const RunInput>(RunInput::of(design));
      const double lists = j.sectors > 1 ? 1.0 + j.sectors : 1.0;
      const double solverNodes = 2.0 * 1024 * 1024 * 1024 / (2000.0 + 8.0 * 7.0 * lists * j.steps);
      const ResultCounts limit = wp::resultLimitOf(wp::ResultDetail::full, {input});
      QVERIFY2(static_cast<double>(limit.nodes) >= solverNodes,
               qPrintable(QStringLiteral("%1 steps, %2 sectors: %3 nodes allowed, the solver builds up to %4")
                              .arg(j.steps)
                              .arg(j.sectors)
                              .arg(limit.nodes)
                              .arg(solverNodes)));
      QCOMPARE(limit.steps, static_cast<std::uint64_t>(j.steps) + 1);
    }
  }

  void brokenBodiesAreRefused() {
    const std::string body = bodyOf(wp::encodeJob(wp::ResultDetail::full, std::vector<Json>{Json::object({{"a", 1}})}));
    std::string unknownDetail = body;
    unknownDetail[0] = 7;
    std::string tooMany = body;
    tooMany[1] = 9;  // nine points announced, one sent
    std::string notJson = body;
    notJson.back() = ',';
    const struct {
      const char* name;
      std::string body;
    } cases[] = {
        {.name = "empty", .body = {}},
        {.name = "cut short", .body = body.substr(0, body.size() - 1)},
        {.name = "bytes after the last point", .body = body + "x"},
        {.name = "unknown detail", .body = unknownDetail},
        {.name = "more points than bytes", .body = tooMany},
        {.name = "a payload that is not JSON", .body = notJson},
    };
    for (const auto& c : cases) QVERIFY2(!wp::decodeJob(c.body), c.name);
  }
};

CORVANE_GUILESS_TEST_CLASS(WorkerProtocolTest)

}  // namespace
}  // namespace worker_protocol_test
#include "worker_protocol_test.moc"
