// The worker's request built from the run's input it received: the input
// itself, the analytical values of its design and the loss settings, each
// from the input's own records and grades.
#include <QTest>

#include "logic/coil_logic.h"
#include "services/analysis_request.h"
#include "support/test_class.h"

namespace analysis_request_test {
namespace {

using namespace corvane;

class AnalysisRequestTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyPartFromTheInput() {
    RunDesign d;
    d.operatingPoint = OperatingPoint{}.copyWith({.speedRpm = 1800, .bearingTempC = 70, .dcBusVoltageV = 48});
    d.materials = MachineMaterials{}.copyWith({.statorSteelKey = "M800_50A", .rotorSteelKey = "Hiperco50"});
    d.emSolve = EmSolveSettings{}.copyWith({.stackingFactor = 0.93});
    const RunInput in = RunInput::of(d);
    const AnalysisRequest r = AnalysisRequest::of(in);
    QVERIFY(r.run == in);
    QVERIFY(r.leakages == analyticalLeakagesOf(in));
    QVERIFY(r.leakages.endWindingH > 0);
    QCOMPARE(r.phaseResistanceOhm, phaseResistanceOf(in));
    QVERIFY(r.phaseResistanceOhm > 0);
    QCOMPARE(r.losses.bearingTempC, 70.0);
    QCOMPARE(r.losses.dcBusVoltageV, 48.0);
    QCOMPARE(r.losses.stackingFactor, 0.93);
    QCOMPARE(r.losses.drag.airgapM, in.fea.airgapM);
    QCOMPARE(r.losses.statorDensityKgM3, steelByKey("M800_50A").densityKgM3);
    QCOMPARE(r.losses.rotorDensityKgM3, steelByKey("Hiperco50").densityKgM3);
    QVERIFY(!r.losses.statorLaw.empty());
    QVERIFY(r.losses.rotorLaw.empty());  // a grade without loss tables
    QCOMPARE(r.losses.magnetConductivitySM, in.magnet.conductivitySM);
  }
};

CORVANE_GUILESS_TEST_CLASS(AnalysisRequestTest)

}  // namespace
}  // namespace analysis_request_test
#include "analysis_request_test.moc"
