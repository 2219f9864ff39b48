// Reading a request once into the records every later step of a local
// analysis takes: the solver input, the iron grades, the study type, the
// end-effects multiplier, the analytical values and the loss settings, and
// the reader's errors.
#include <QTest>

#include "logic/coil_logic.h"
#include "logic/request_payload.h"
#include "services/analysis_request.h"

using namespace corvane;

namespace {

Json payloadOf(const OperatingPoint& op = {}, const MachineMaterials& materials = {}, const EmSolveSettings& em = {}) {
  return withLocalDesign(buildRequestPayload(Geometry{}, WindingConfig{}, CoilConfig{}, materials, op, MeshOptions{},
                                             em, LossesSettings{}),
                         materials);
}

MachineMaterials steels(const char* stator, const char* rotor) {
  return MachineMaterials{}.copyWith({.statorSteelKey = stator, .rotorSteelKey = rotor});
}

// The key the reader's type error names, or nothing when it reads.
std::optional<std::string> failingKey(const Json& payload) {
  try {
    AnalysisRequest::fromPayload(payload);
  } catch (const JsonTypeError& e) {
    return e.key();
  }
  return std::nullopt;
}

}  // namespace

class AnalysisRequestTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void readsEveryPartOnce() {
    const Json p = payloadOf(OperatingPoint{}.copyWith({.speedRpm = 1800, .bearingTempC = 70, .dcBusVoltageV = 48}),
                             MachineMaterials{}, EmSolveSettings{}.copyWith({.endEffectsTorqueMultiplier = 0.9}));
    const AnalysisRequest r = AnalysisRequest::fromPayload(p);
    QVERIFY(r.input == FeaInputData::fromPayload(p));
    QCOMPARE(r.input.speedRpm, 1800.0);
    QVERIFY(!r.openCircuit);
    QCOMPARE(r.endEffectsTorqueMultiplier, 0.9);
    QVERIFY(r.leakages == computeAnalyticalLeakagesFromRequest(p));
    QVERIFY(r.leakages.endWindingH > 0);
    QCOMPARE(r.phaseResistanceOhm, computePhaseResistanceFromRequest(p));
    QVERIFY(r.phaseResistanceOhm > 0);
    QCOMPARE(r.losses.bearingTempC, 70.0);
    QCOMPARE(r.losses.dcBusVoltageV, 48.0);
    QCOMPARE(r.irons.stator, &steelByKey(MachineMaterials{}.statorSteelKey));
  }

  void studyTypeAndDefaults() {
    const AnalysisRequest open =
        AnalysisRequest::fromPayload(payloadOf(OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit})));
    QVERIFY(open.openCircuit);
    QCOMPARE(open.input.currentA, 0.0);
    // Without EM settings the torque is the 2-D solve's own.
    Json p = payloadOf();
    p.erase("em_solve");
    QCOMPARE(AnalysisRequest::fromPayload(p).endEffectsTorqueMultiplier, 1.0);
  }

  void rotorGradeFromTheLocalSection() {
    const Json p = withoutLocalDesign(payloadOf({}, steels("M800_50A", "Hiperco50")));
    const IronGrades g = ironGradesOf(p);
    QCOMPARE(g.stator->key, std::string("M800_50A"));
    QCOMPARE(g.rotor->key, std::string("M800_50A"));
    const IronGrades both = ironGradesOf(payloadOf({}, steels("M800_50A", "Hiperco50")));
    QCOMPARE(both.rotor->key, std::string("Hiperco50"));
    QVERIFY(AnalysisRequest::fromPayload(payloadOf({}, steels("M800_50A", "Hiperco50"))).irons == both);
    // An unknown key gives the library's fallback, as the payload's steel does.
    QCOMPARE(ironGradesOf(payloadOf({}, steels("M800_50A", "nonsense"))).rotor->key, steelByKey("nonsense").key);
  }

  void errorsNameTheKey() {
    Json noSlots = payloadOf();
    noSlots["geometry"].erase("slots");
    QCOMPARE(failingKey(noSlots), std::optional<std::string>("slots"));
    Json badEm = payloadOf();
    badEm["em_solve"] = "fast";
    QCOMPARE(failingKey(badEm), std::optional<std::string>("em_solve"));
    Json badMultiplier = payloadOf();
    badMultiplier["em_solve"]["end_effects_torque_multiplier"] = "one";
    QCOMPARE(failingKey(badMultiplier), std::optional<std::string>("end_effects_torque_multiplier"));
    QCOMPARE(failingKey(Json::array()), std::optional<std::string>("payload"));
    QCOMPARE(failingKey(payloadOf()), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(AnalysisRequestTest)
#include "analysis_request_test.moc"
