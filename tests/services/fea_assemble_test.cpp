// The result assembly against a stand-in for the solver library: a handle
// whose getters hand out a small solution the test writes itself, so that
// each figure can be told from its source. The series, the mesh in
// millimetres, the frames per step and per skew sector, the time axis at a
// speed and at standstill, the open-circuit rules, the end-effects torque
// multiplier, the request's analytical values, the airgap samples read with
// the request's own slot and pole counts, and the failures of a library
// that reports a broken count, mesh or getter.
#include <cmath>
#include <limits>
#include <numbers>

#include <QTest>

#include "logic/airgap_sampling.h"
#include "logic/coil_logic.h"
#include "logic/machine_rules.h"
#include "logic/run_input.h"
#include "logic/waveform_logic.h"
#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "support/test_class.h"

namespace fea_assemble_test {
namespace {

using namespace corvane;

constexpr double kPi = std::numbers::pi;

// The solution behind the stand-in handle. Three elements fanned from the
// centre into a triangle whose inscribed circle (0.055 m) holds the airgap
// circle of the request below, so that every airgap angle reads a field.
struct FakeSolution {
  int steps = 4;
  int sectors = 1;
  std::vector<double> nodesM{0.0, 0.11, -0.11 * std::sqrt(3.0) / 2, -0.055, 0.11 * std::sqrt(3.0) / 2, -0.055, 0, 0};
  std::vector<std::int32_t> tris{3, 0, 1, 3, 1, 2, 3, 2, 0};
  std::vector<std::int32_t> regions{kRegionAir, kRegionAir, kRegionAir};
  double gamma = 0.3;
  double avgTorque = 2.5, ripple = 0.1, ldInc = 1e-3, lqInc = 2e-3;
  int failingStep = -1;  // the step whose flux density getter fails
  int countOfElements = 3;
  double angle(int k) const { return 2 * kPi * k / steps; }
  double flux(int phase, int k) const { return 0.01 * std::cos(angle(k) - phase * 2 * kPi / 3); }
};

FakeSolution& of(void* h) { return *static_cast<FakeSolution*>(h); }

template <typename F>
void series(void* h, double* out, F f) {
  for (int k = 0; k < of(h).steps; ++k) out[k] = f(of(h), k);
}

HalvikApi fakeApi() {
  HalvikApi a;
  a.nSteps = [](void* h) -> std::int32_t { return of(h).steps; };
  a.nNodes = [](void* h) -> std::int32_t { return static_cast<std::int32_t>(of(h).nodesM.size() / 2); };
  a.nElems = [](void* h) -> std::int32_t { return of(h).countOfElements; };
  a.nSkew = [](void* h) -> std::int32_t { return of(h).sectors; };
  a.nUnconverged = [](void*) -> std::int32_t { return 2; };
  a.getAngle = [](void* h, double* o) { series(h, o, [](const FakeSolution& s, int k) { return s.angle(k); }); };
  a.getTorque = [](void* h, double* o) {
    series(h, o, [](const FakeSolution& s, int k) { return s.avgTorque + (k == 1 ? -4.0 : 0.5); });
  };
  a.getFluxA = [](void* h, double* o) { series(h, o, [](const FakeSolution& s, int k) { return s.flux(0, k); }); };
  a.getFluxB = [](void* h, double* o) { series(h, o, [](const FakeSolution& s, int k) { return s.flux(1, k); }); };
  a.getFluxC = [](void* h, double* o) { series(h, o, [](const FakeSolution& s, int k) { return s.flux(2, k); }); };
  a.getEmfA = [](void* h, double* o) { series(h, o, [](const FakeSolution&, int k) { return 10.0 * k; }); };
  a.getEmfB = [](void* h, double* o) { series(h, o, [](const FakeSolution&, int k) { return -5.0 * k; }); };
  a.getEmfC = [](void* h, double* o) { series(h, o, [](const FakeSolution&, int k) { return -5.0 * k; }); };
  a.getNodes = [](void* h, double* o) { std::copy(of(h).nodesM.begin(), of(h).nodesM.end(), o); };
  a.getTris = [](void* h, std::int32_t* o) { std::copy(of(h).tris.begin(), of(h).tris.end(), o); };
  a.getRegions = [](void* h, std::int32_t* o) { std::copy(of(h).regions.begin(), of(h).regions.end(), o); };
  a.getAz = [](void* h, std::int32_t k, double* o) -> std::int32_t {
    for (std::size_t n = 0; n < of(h).nodesM.size() / 2; ++n) o[n] = 0.1 * k + 0.01 * static_cast<double>(n);
    return 0;
  };
  a.getBfield = [](void* h, std::int32_t k, double* bx, double* by, double* b) -> std::int32_t {
    if (k == of(h).failingStep) return 1;
    for (int e = 0; e < of(h).countOfElements; ++e) {
      bx[e] = 1.0;
      by[e] = 0.5 * k;
      b[e] = std::hypot(bx[e], by[e]);
    }
    return 0;
  };
  a.getSectorAz = [](void* h, std::int32_t k, std::int32_t j, double* o) -> std::int32_t {
    for (std::size_t n = 0; n < of(h).nodesM.size() / 2; ++n) o[n] = 100.0 * j + k;
    return 0;
  };
  a.getSectorBfield = [](void* h, std::int32_t k, std::int32_t j, double* bx, double* by, double* b) -> std::int32_t {
    for (int e = 0; e < of(h).countOfElements; ++e) {
      bx[e] = j + 1.0;
      by[e] = k;
      b[e] = 10.0 * j + k;
    }
    return 0;
  };
  a.avgTorque = [](void* h) { return of(h).avgTorque; };
  a.ripple = [](void* h) { return of(h).ripple; };
  a.parkGamma = [](void* h) { return of(h).gamma; };
  a.ldInc = [](void* h) { return of(h).ldInc; };
  a.lqInc = [](void* h) { return of(h).lqInc; };
  a.sectorSymmetry = [](void*) -> std::int32_t { return 1; };
  a.sectorAntiPeriodic = [](void*) -> std::int32_t { return 0; };
  a.getSectorOffsets = [](void* h, double* o) {
    for (int j = 0; j < std::max(of(h).sectors, 1); ++j) o[j] = 0.01 * j;
  };
  a.getMagnetPieces = [](void* h, std::int32_t* o) { std::fill(o, o + of(h).countOfElements, -1); };
  return a;
}

// The records of a load point of 24 slots and 2 pole pairs at 3000 rpm.
RunDesign loadPoint() {
  RunDesign d;
  d.geometry.slots = 24;
  d.geometry.polePairs = 2;
  d.geometry.statorInnerDmm = 100;
  d.geometry.statorOuterDmm = 200;
  d.geometry.airgapMm = 2;
  d.geometry.stackLengthMm = 50;
  d.operatingPoint.studyType = StudyType::load;
  d.operatingPoint.currentMode = CurrentMode::idiq;
  d.operatingPoint.speedRpm = 3000;
  d.operatingPoint.idA = -3;
  d.operatingPoint.iqA = 4;  // 5 A peak
  return d;
}

// The request of `d`, its analytical values chosen by the test.
AnalysisRequest request(const RunDesign& d = loadPoint()) {
  AnalysisRequest r = AnalysisRequest::of(RunInput::of(d));
  r.leakages = {.endWindingH = 1e-4, .harmonicH = 2e-5, .slotH = 3e-4, .totalH = 4.2e-4};
  r.phaseResistanceOhm = 0.2;
  return r;
}

class FeaAssembleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void seriesMeshAndFrames() {
    FakeSolution s;
    const SimulationResult r = assembleResult(fakeApi(), &s, request());
    QCOMPARE(r.waveforms.angleElecRad.size(), std::size_t{4});
    QCOMPARE(r.waveforms.angleElecRad[1], kPi / 2);
    QCOMPARE(r.waveforms.emfAV, (std::vector<double>{0, 10, 20, 30}));
    QVERIFY(r.waveforms.mechTorqueNm.size() == 4);
    // Metres become millimetres in 32-bit floats.
    QCOMPARE(r.mesh.nNodes, 4);
    QCOMPARE(r.mesh.nElems, 3);
    QCOMPARE(r.mesh.nodesXyMm[1], 110.0f);
    QCOMPARE(r.mesh.nodesXyMm[5], -55.0f);
    QCOMPARE(r.mesh.triangles, s.tris);
    QCOMPARE(r.mesh.regions, s.regions);
    // One frame per step with the solver's |B| and potential.
    QCOMPARE(r.fieldFrames.size(), std::size_t{4});
    for (int k = 0; k < 4; ++k) {
      const FieldFrame& f = r.fieldFrames[static_cast<std::size_t>(k)];
      QCOMPARE(f.step, k);
      QCOMPARE(f.angleElecRad, s.angle(k));
      QCOMPARE(f.bmagT[0], static_cast<float>(std::hypot(1.0, 0.5 * k)));
      QCOMPARE(f.az[2], static_cast<float>(0.1 * k + 0.02));
      QVERIFY(!f.jeddyAM2);
    }
    QVERIFY(!r.sectorFieldFrames);
    // The solver's figures and the solve count: the open-circuit solve,
    // every step and the four inductance solves.
    QCOMPARE(r.summary.avgTorqueNm, 2.5);
    QCOMPARE(r.summary.peakTorqueNm, 3.0);  // 2.5 + 0.5 beats |2.5 - 4|
    QCOMPARE(r.summary.torqueRipplePct, 10.0);
    QCOMPARE(r.summary.fieldSolves, 1 + 4 + 4);
    QCOMPARE(r.summary.unconvergedFieldSolves, 2);
    QCOMPARE(r.parkGammaRad, 0.3);
  }

  void requestsAnalyticalValues() {
    FakeSolution s;
    const AnalysisRequest q = request();
    const SimulationResult r = assembleResult(fakeApi(), &s, q);
    QCOMPARE(r.summary.ldH, 1e-3 + 1e-4);
    QCOMPARE(r.summary.lqH, 2e-3 + 1e-4);
    QCOMPARE(r.summary.ldIncrementalH, 1e-3);
    QCOMPARE(r.summary.endWindingLeakageH, 1e-4);
    QCOMPARE(r.summary.slotLeakageH, 3e-4);
    QCOMPARE(r.summary.phaseResistanceOhm, 0.2);
    QCOMPARE(r.summary.copperLossW, copperLossW(5, 0.2));
    QCOMPARE(r.summary.peakCurrentA, 5.0);
    QCOMPARE(r.summary.idA, -3.0);
    QCOMPARE(r.summary.iqA, 4.0);
    QCOMPARE(r.summary.iRmsA, 5 / std::sqrt(2.0));
    QVERIFY(r.summary.peakFundTerminalLineV > 0);
    // A load point adds the end winding's share to the flux linkage.
    QVERIFY(r.waveforms.fluxAWb[0] != s.flux(0, 0));
  }

  void timeAxisOfThePeriod() {
    const struct {
      const char* name;
      double speedRpm;
      double step;
    } cases[] = {
        {.name = "3000 rpm, 2 pole pairs: 100 Hz", .speedRpm = 3000, .step = periodStepS(100, 4, 0)},
        {.name = "standstill", .speedRpm = 0, .step = 0},
        {.name = "reverse speed", .speedRpm = -3000, .step = 0},
    };
    for (const auto& c : cases) {
      FakeSolution s;
      RunDesign d = loadPoint();
      d.operatingPoint.speedRpm = c.speedRpm;
      const SimulationResult r = assembleResult(fakeApi(), &s, request(d));
      QVERIFY2(r.waveforms.timeS.size() == 4, c.name);
      for (std::size_t k = 0; k < 4; ++k) QVERIFY2(r.waveforms.timeS[k] == static_cast<double>(k) * c.step, c.name);
    }
    QCOMPARE(periodStepS(100, 4, 0), 0.0025);
  }

  void skewSectorsGiveFramesOfTheirOwn() {
    FakeSolution s;
    s.sectors = 3;
    const SimulationResult r = assembleResult(fakeApi(), &s, request());
    QVERIFY(r.sectorFieldFrames);
    QCOMPARE(r.sectorFieldFrames->size(), std::size_t{3});
    for (std::size_t j = 0; j < 3; ++j) {
      const auto& frames = (*r.sectorFieldFrames)[j];
      QCOMPARE(frames.size(), std::size_t{4});
      QCOMPARE(frames[2].bmagT[0], static_cast<float>(10.0 * j + 2));
      QCOMPARE(frames[2].az[0], static_cast<float>(100.0 * j + 2));
    }
    // The main frames stay the solver's mean field.
    QCOMPARE(r.fieldFrames[2].bmagT[0], static_cast<float>(std::hypot(1.0, 1.0)));
    QCOMPARE(r.summary.fieldSolves, 1 + (4 + 4) * 3);
  }

  void openCircuitRules() {
    FakeSolution s;
    s.gamma = 1e-13;  // below 1e-12: the angle comes from the first flux values
    RunDesign open = loadPoint();
    open.operatingPoint.studyType = StudyType::openCircuit;
    const SimulationResult r = assembleResult(fakeApi(), &s, request(open));
    QCOMPARE(r.parkGammaRad, parkGammaFromPhaseFlux(s.flux(0, 0), s.flux(1, 0), s.flux(2, 0)));
    QCOMPARE(r.summary.iRmsA, 0.0);
    QCOMPARE(r.summary.peakFundTerminalLineV, 0.0);
    QCOMPARE(r.summary.efficiencyPct, 0.0);
    // The flux linkage is the solver's: no current, no end-winding share.
    for (int k = 0; k < 4; ++k) QCOMPARE(r.waveforms.fluxAWb[static_cast<std::size_t>(k)], s.flux(0, k));

    // A load point keeps the solver's angle however small it is.
    FakeSolution load;
    load.gamma = 1e-13;
    QCOMPARE(assembleResult(fakeApi(), &load, request()).parkGammaRad, 1e-13);
  }

  void endEffectsMultiplierScalesEveryTorque() {
    for (double m : {2.0, -0.5}) {
      FakeSolution s;
      RunDesign d = loadPoint();
      d.emSolve.endEffectsTorqueMultiplier = m;
      const SimulationResult r = assembleResult(fakeApi(), &s, request(d));
      QCOMPARE(r.summary.avgTorqueNm, 2.5 * m);
      QCOMPARE(r.summary.peakTorqueNm, 3.0 * std::fabs(m));
      QCOMPARE(r.waveforms.torqueNm[1], (2.5 - 4.0) * m);
    }
  }

  // The airgap field is expanded with the request's own slot and pole counts.
  void airgapWithTheRequestsCounts() {
    for (int polePairs : {2, 5}) {
      FakeSolution s;
      RunDesign d = loadPoint();
      d.geometry.polePairs = polePairs;
      const SimulationResult r = assembleResult(fakeApi(), &s, request(d));
      const std::vector<double> bx{1.0, 1.0, 1.0}, by{0.0, 0.0, 0.0};
      const AirgapSamples expected =
          airgapOverElecPeriod({s.nodesM, s.tris, bx, by}, airgapMidRadius(0.1, 0.2, 0.002, false), polePairs, 24, 0.5);
      QVERIFY(!expected.angleDeg.empty());
      QVERIFY(r.airgapAngleDeg && r.airgapBrT && r.airgapBtT);
      QVERIFY(*r.airgapAngleDeg == expected.angleDeg);
      QVERIFY(*r.airgapBrT == expected.brT);
      QVERIFY(*r.airgapBtT == expected.btT);
    }
    // A mesh the airgap circle misses gives no airgap lists.
    FakeSolution small;
    for (double& v : small.nodesM) v *= 0.1;
    QVERIFY(!assembleResult(fakeApi(), &small, request()).airgapAngleDeg);
  }

  void brokenLibraryFails() {
    const struct {
      const char* name;
      void (*breakIt)(FakeSolution&);
      const char* text;
    } cases[] = {
        {.name = "getter fails", .breakIt = [](FakeSolution& s) { s.failingStep = 2; }, .text = "rotor step 2"},
        {.name = "negative count", .breakIt = [](FakeSolution& s) { s.countOfElements = -1; }, .text = "negative"},
        {.name = "node index out of range", .breakIt = [](FakeSolution& s) { s.tris[1] = 4; }, .text = "broken mesh"},
        {.name = "negative node index", .breakIt = [](FakeSolution& s) { s.tris[0] = -1; }, .text = "broken mesh"},
    };
    for (const auto& c : cases) {
      FakeSolution s;
      c.breakIt(s);
      try {
        assembleResult(fakeApi(), &s, request());
        QFAIL(c.name);
      } catch (const FeaException& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.text)), c.name);
      }
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(FeaAssembleTest)

}  // namespace
}  // namespace fea_assemble_test
#include "fea_assemble_test.moc"
