// The worker's points of one job without the solver: which requests share a
// field, and a point whose payload cannot be read failing alone, in point
// order, without a solve.
#include <QTest>

#include "logic/request_payload.h"
#include "services/run_points.h"

using namespace corvane;

namespace {

Json payloadOf(const OperatingPoint& op = {}, const MachineMaterials& materials = {}) {
  return withLocalDesign(buildRequestPayload(Geometry{}, WindingConfig{}, CoilConfig{}, materials, op, MeshOptions{},
                                             EmSolveSettings{}, LossesSettings{}),
                         materials);
}

AnalysisRequest read(const Json& payload) { return AnalysisRequest::fromPayload(payload); }

}  // namespace

class RunPointsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void onlyTheSpeedMayDiffer() {
    const AnalysisRequest base = read(payloadOf());
    const struct {
      const char* name;
      AnalysisRequest other;
      bool same;
    } cases[] = {
        {.name = "itself", .other = base, .same = true},
        {.name = "another speed", .other = read(payloadOf(OperatingPoint{}.copyWith({.speedRpm = 500}))), .same = true},
        {.name = "another current", .other = read(payloadOf(OperatingPoint{}.copyWith({.iqA = 25}))), .same = false},
        {.name = "another rotor grade",
         .other = read(payloadOf({}, MachineMaterials{}.copyWith({.rotorSteelKey = "Hiperco50"}))),
         .same = false},
    };
    for (const auto& c : cases) {
      QVERIFY2(sameField(base, c.other) == c.same, c.name);
      QVERIFY2(sameField(c.other, base) == c.same, c.name);
    }
    // A zero of the other sign is another input.
    AnalysisRequest negativeZero = base;
    negativeZero.input.idA = -0.0;
    QVERIFY(base.input.idA == 0.0 && !std::signbit(base.input.idA));
    QVERIFY(!sameField(base, negativeZero));
  }

  void unreadablePointsFailAloneInOrder() {
    Json noSlots = payloadOf();
    noSlots["geometry"].erase("slots");
    Json noMesh = payloadOf();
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
};

QTEST_GUILESS_MAIN(RunPointsTest)
#include "run_points_test.moc"
