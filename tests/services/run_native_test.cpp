// The local analysis solves the design the user set up: each iron on its own
// grade's B-H curve, laminated by the stacking factor, and the torque scaled
// by the end-effects multiplier. In process, through the real solver library.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <QTest>

#include "logic/run_input.h"
#include "logic/fea_input_data.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"
#include "support/test_class.h"

namespace run_native_test {
namespace {

using namespace corvane;

// The default design at a saturating current on a coarse mesh.
RunInput inputWith(const MachineMaterials& materials, const EmSolveSettings& em = {}, double iqA = 60.0) {
  const OperatingPoint op = OperatingPoint{}.copyWith({.iqA = iqA});
  const MeshOptions mesh{.radialLayers = 9, .airgapRadialLayers = 2, .angularDivisions = 168, .rotorSteps = 6};
  return RunInput::of({Geometry{}, WindingConfig{}, CoilConfig{}, materials, op, mesh, em, LossesSettings{}});
}

MachineMaterials steels(const char* stator, const char* rotor) {
  return MachineMaterials{}.copyWith({.statorSteelKey = stator, .rotorSteelKey = rotor});
}

SimulationResult run(const RunInput& input) { return runNative(AnalysisRequest::of(input), {}); }

// The mean torque of the export called directly with the two grades' tables.
double directTorque(const RunInput& input, const char* stator, const char* rotor) {
  FeaInput in{};
  fillFeaInput(in, input.fea);
  const BhArrays s = BhArrays::of(steelByKey(stator));
  const BhArrays r = BhArrays::of(steelByKey(rotor));
  const HalvikApi& api = halvikApi();
  void* h = api.feaRunBh(&in, s.b.data(), s.h.data(), static_cast<std::int32_t>(s.b.size()), r.b.data(), r.h.data(),
                         static_cast<std::int32_t>(r.b.size()), nullptr, nullptr);
  if (!h) return std::nan("");
  const double t = api.avgTorque(h);
  api.feaFree(h);
  return t;
}

class RunNativeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void eachGradeIsSolvedOnItsOwnCurve() {
    const struct {
      const char* stator;
      const char* rotor;
    } cases[] = {
        {"M19_29G", "M19_29G"}, {"M800_50A", "M800_50A"}, {"Hiperco50", "Hiperco50"}, {"M19_29G", "Hiperco50"}};
    double torque[4] = {};
    for (int i = 0; i < 4; ++i) {
      const RunInput p = inputWith(steels(cases[i].stator, cases[i].rotor));
      torque[i] = run(p).summary.avgTorqueNm;
      // Exactly the run of the export given those tables.
      QCOMPARE(torque[i], directTorque(p, cases[i].stator, cases[i].rotor));
    }
    const double m19 = torque[0];
    QVERIFY2(std::fabs(torque[1] - m19) > 1e-3 * m19, qPrintable(QString::number(torque[1])));
    QVERIFY2(torque[2] > 1.01 * m19, qPrintable(QString::number(torque[2])));
    QVERIFY(torque[3] != m19);  // the rotor grade alone reaches the field
  }

  // The slot solved is the design's: its tooth angle and fillet reach the
  // solver, exactly as the export given them solves it.
  void theDesignsSlotShapeIsSolved() {
    const RunInput plain = inputWith(MachineMaterials{});
    RunDesign design = plain.records();
    design.geometry = design.geometry.copyWith({.toothAngleDeg = 45.0, .slotFilletMm = 0.3});
    const RunInput shaped = RunInput::of(design);
    const double torque = run(shaped).summary.avgTorqueNm;
    FeaInput in{};
    fillFeaInput(in, shaped.fea);
    const FeaSlotShape slot = slotShapeOf(shaped.fea);
    const BhArrays s = BhArrays::of(shaped.statorSteel);
    const BhArrays r = BhArrays::of(shaped.rotorSteel);
    const HalvikApi& api = halvikApi();
    void* h =
        api.runCachedSlot(nullptr, &in, &slot, s.b.data(), s.h.data(), static_cast<std::int32_t>(s.b.size()),
                          r.b.data(), r.h.data(), static_cast<std::int32_t>(r.b.size()), nullptr, nullptr, nullptr);
    QVERIFY(h != nullptr);
    const double direct = api.avgTorque(h);
    api.feaFree(h);
    QCOMPARE(torque, direct);
    QVERIFY2(torque != run(plain).summary.avgTorqueNm, "the slot shape did not reach the solver");
  }

  void stackingFactorLowersTheSaturatedFlux() {
    auto fluxPeak = [](double k) {
      const SimulationResult r = run(inputWith(MachineMaterials{}, EmSolveSettings{}.copyWith({.stackingFactor = k})));
      double peak = 0;
      for (double v : r.waveforms.fluxAWb) peak = std::max(peak, std::fabs(v));
      return peak;
    };
    const double full = fluxPeak(1.0), laminated = fluxPeak(0.9);
    QVERIFY2(laminated < 0.995 * full, qPrintable(QStringLiteral("%1 %2").arg(laminated).arg(full)));
  }

  void endEffectsMultiplierScalesEveryTorque() {
    const SimulationResult one = run(inputWith(MachineMaterials{}));
    const SimulationResult scaled =
        run(inputWith(MachineMaterials{}, EmSolveSettings{}.copyWith({.endEffectsTorqueMultiplier = 0.9})));
    QCOMPARE(scaled.summary.avgTorqueNm, one.summary.avgTorqueNm * 0.9);
    QCOMPARE(scaled.summary.peakTorqueNm, one.summary.peakTorqueNm * 0.9);
    QCOMPARE(scaled.waveforms.torqueNm.size(), one.waveforms.torqueNm.size());
    for (std::size_t k = 0; k < one.waveforms.torqueNm.size(); ++k)
      QCOMPARE(scaled.waveforms.torqueNm[k], one.waveforms.torqueNm[k] * 0.9);
    // The field and what comes from it are untouched.
    QCOMPARE(scaled.waveforms.fluxAWb, one.waveforms.fluxAWb);
    QCOMPARE(scaled.summary.torqueRipplePct, one.summary.torqueRipplePct);
  }

  // Successive runs of one design at other currents (as a sweep's points)
  // reuse the geometry the process keeps, and each gives the bits of the
  // export called without it; another design in between is solved as its own.
  void successiveRunsOfOneDesignGiveThePlainRunsBits() {
    const struct {
      const char* steel;
      double iq;
    } runs[] = {{"M19_29G", 60.0}, {"M19_29G", 20.0}, {"M800_50A", 20.0}, {"M19_29G", 20.0}, {"M19_29G", 60.0}};
    for (const auto& r : runs) {
      const RunInput p = inputWith(steels(r.steel, r.steel), {}, r.iq);
      const double solved = run(p).summary.avgTorqueNm;
      const double plain = directTorque(p, r.steel, r.steel);
      QVERIFY2(
          std::memcmp(&solved, &plain, sizeof solved) == 0,
          qPrintable(QStringLiteral("%1 A: %2 against %3").arg(r.iq).arg(solved, 0, 'g', 17).arg(plain, 0, 'g', 17)));
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(RunNativeTest)

}  // namespace
}  // namespace run_native_test
#include "run_native_test.moc"
