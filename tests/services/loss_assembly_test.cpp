// The losses, powers and efficiency of a local analysis, from the real solver
// library: the energy balance, each loss setting, the speed laws of iron and
// magnet loss, and the open-circuit and standstill cases.
#include <cmath>
#include <complex>
#include <memory>

#include <QTest>

#include "logic/run_input.h"
#include "logic/waveform_logic.h"
#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"
#include "support/test_class.h"

namespace loss_assembly_test {
namespace {

using namespace corvane;

struct Design {
  Geometry geometry;
  OperatingPoint op;
  MeshOptions mesh;
  LossesSettings losses;
  MachineMaterials materials;
  EmSolveSettings em;
};

RunInput inputOf(const Design& d) {
  return RunInput::of({d.geometry, WindingConfig{}, CoilConfig{}, d.materials, d.op, d.mesh, d.em, d.losses});
}

// One solver run, freed on every path.
class Solved {
 public:
  explicit Solved(const Design& d) : api_(halvikApi()), input_(inputOf(d).fea) {
    auto record = std::make_unique<FeaInput>();
    fillFeaInput(*record, input_);
    handle_ = api_.feaRun(record.get(), nullptr, nullptr);
  }
  ~Solved() {
    if (handle_) api_.feaFree(handle_);
  }
  Solved(const Solved&) = delete;
  Solved& operator=(const Solved&) = delete;
  bool ok() const { return handle_ != nullptr; }
  // The result of this solution assembled with another design's settings
  // (its speed and loss settings; the currents must be the solved ones).
  SimulationResult assemble(const Design& d) const { return assemble(inputOf(d)); }
  SimulationResult assemble(const RunInput& input) const {
    return assembleResult(api_, handle_, AnalysisRequest::of(input));
  }

 private:
  const HalvikApi& api_;
  FeaInputData input_;
  void* handle_ = nullptr;
};

// Mean over the period of the sum over the phases of i dpsi/dt, from the
// flux-linkage waveforms. The currents are sinusoidal, so only the flux
// linkages' fundamental carries power: with phasors I and Psi of the
// fundamental, the mean of i dpsi/dt is Re(I conj(j w Psi)) / 2.
double convertedPowerW(const SimulationResult& r, double omegaElec) {
  const Waveforms& w = r.waveforms;
  const PhaseWaveforms i = inverseParkPhaseCurrents(w.angleElecRad, r.summary.idA, r.summary.iqA, r.parkGammaRad);
  auto fundamental = [&](const std::vector<double>& v) {
    std::complex<double> c;
    for (std::size_t k = 0; k < v.size(); ++k) c += v[k] * std::polar(1.0, -w.angleElecRad[k]);
    return c * (2.0 / double(v.size()));
  };
  double p = 0;
  for (auto [current, flux] : {std::pair{&i.a, &w.fluxAWb}, std::pair{&i.b, &w.fluxBWb}, std::pair{&i.c, &w.fluxCWb}})
    p += 0.5 * std::real(fundamental(*current) * std::conj(std::complex<double>(0, omegaElec) * fundamental(*flux)));
  return p;
}

double relDiff(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

class LossAssemblyTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Motor and generator: every watt accounted for, and the powers agree with
  // the electrical power of the waveforms.
  void energyBalance() {
    struct Case {
      const char* name;
      double iqA;
      bool motoring;
    };
    for (const Case c : {Case{"motor", 20.0, true}, Case{"generator", -20.0, false}}) {
      Design d;
      d.op.iqA = c.iqA;
      d.losses.windageLossEnable = true;
      Solved run(d);
      QVERIFY2(run.ok(), c.name);
      const SimulationResult r = run.assemble(d);
      const SimulationSummary& s = r.summary;
      QVERIFY2(s.coreLossW > 0 && s.magnetLossW > 0 && s.bearingLossW > 0 && s.windageLossW > 0, c.name);
      const double parts = s.coreLossW + s.magnetLossW + s.bearingLossW + s.windageLossW + s.copperLossW;
      QVERIFY2(relDiff(s.totalLossW, parts) < 1e-12, c.name);
      QVERIFY2(relDiff(s.inputPowerW - s.outputPowerW, s.totalLossW) < 1e-9, c.name);
      QVERIFY2(relDiff(s.efficiencyPct, 100.0 * s.outputPowerW / s.inputPowerW) < 1e-12, c.name);
      QVERIFY2(s.efficiencyPct > 50 && s.efficiencyPct < 100, c.name);
      const double electrical = c.motoring ? s.inputPowerW : s.outputPowerW;
      QVERIFY2(relDiff(s.dcBusCurrentA * d.op.dcBusVoltageV, electrical) < 1e-12, c.name);
      // EM power + copper loss against sum i (R i + dpsi/dt), within 1 %.
      const double omega = 2 * M_PI * d.op.speedRpm / 60;
      const double converted = convertedPowerW(r, omega * d.geometry.polePairs);
      QVERIFY2(
          relDiff(s.avgTorqueNm * omega + s.copperLossW, converted + s.copperLossW) < 0.01,
          qPrintable(QString("%1: EM %2 W, converted %3 W").arg(c.name).arg(s.avgTorqueNm * omega).arg(converted)));
      // Shaft torque: the drag torque taken off the EM torque, step by step.
      const double drag = (s.coreLossW + s.magnetLossW + s.bearingLossW + s.windageLossW) / omega;
      QVERIFY2(std::fabs(s.avgMechTorqueNm - (s.avgTorqueNm - drag)) < 1e-12, c.name);
      QCOMPARE(r.waveforms.mechTorqueNm.size(), r.waveforms.torqueNm.size());
      for (std::size_t k = 0; k < r.waveforms.torqueNm.size(); ++k)
        QVERIFY(std::fabs(r.waveforms.mechTorqueNm[k] - (r.waveforms.torqueNm[k] - drag)) < 1e-12);
      // Regional flux densities: present and ordered peak >= mean.
      for (auto [peak, meanB] : {std::pair{s.bPeakAirgapT, s.bMeanAirgapT}, std::pair{s.bPeakStatorT, s.bMeanStatorT},
                                 std::pair{s.bPeakRotorT, s.bMeanRotorT}, std::pair{s.bPeakMagnetT, s.bMeanMagnetT}})
        QVERIFY2(meanB > 0.05 && peak >= meanB && peak < 5, c.name);
    }
  }

  // Each switch and multiplier of the Losses page acts on its own loss.
  void lossSettings() {
    Design base;
    Solved run(base);
    QVERIFY(run.ok());
    const SimulationSummary ref = run.assemble(base).summary;
    QCOMPARE(ref.windageLossW, 0.0);  // off by default
    using Field = double SimulationSummary::*;
    struct Case {
      const char* name;
      LossesSettingsChanges change;
      Field field;
      double ratio;  // to the default; -1: positive where the default is 0
    };
    const Case cases[] = {
        {.name = "core off", .change = {.enableCoreLoss = false}, .field = &SimulationSummary::coreLossW, .ratio = 0},
        {.name = "core x2", .change = {.coreLossMultiplier = 2.0}, .field = &SimulationSummary::coreLossW, .ratio = 2},
        {.name = "magnet off",
         .change = {.enableMagnetEddyLoss = false},
         .field = &SimulationSummary::magnetLossW,
         .ratio = 0},
        {.name = "magnet x2",
         .change = {.magnetLossMultiplier = 2.0},
         .field = &SimulationSummary::magnetLossW,
         .ratio = 2},
        {.name = "front bearing off",
         .change = {.bearingLossFront = false},
         .field = &SimulationSummary::bearingLossW,
         .ratio = 0.5},
        {.name = "both bearings off",
         .change = {.bearingLossFront = false, .bearingLossRear = false},
         .field = &SimulationSummary::bearingLossW,
         .ratio = 0},
        {.name = "windage on",
         .change = {.windageLossEnable = true},
         .field = &SimulationSummary::windageLossW,
         .ratio = -1},
    };
    for (const Case& c : cases) {
      Design d = base;
      d.losses = base.losses.copyWith(c.change);
      const SimulationSummary s = run.assemble(d).summary;
      if (c.ratio < 0) {
        QVERIFY2(s.*c.field > 0, c.name);
      } else {
        QVERIFY2(std::fabs(s.*c.field - c.ratio * (ref.*c.field)) <= 1e-12 * (ref.*c.field), c.name);
        QVERIFY2(ref.*c.field > 0, c.name);
      }
    }
    // Windage x2 doubles the windage once it is on.
    Design on = base;
    on.losses.windageLossEnable = true;
    Design twice = on;
    twice.losses.windageLossMultiplier = 2.0;
    const double w1 = run.assemble(on).summary.windageLossW, w2 = run.assemble(twice).summary.windageLossW;
    QVERIFY(w1 > 0 && std::fabs(w2 - 2 * w1) <= 1e-12 * w1);
    // A steel without loss tables costs nothing; the default rotor grade
    // itself costs a tiny share at no load (the rotor turns with the field).
    Design noData = base;
    noData.materials.statorSteelKey = "Hiperco50";
    noData.materials.rotorSteelKey = "Hiperco50";
    QCOMPARE(run.assemble(noData).summary.coreLossW, 0.0);
  }

  // The field does not depend on the speed: one solution assembled at another
  // speed is exactly a separate run at that speed. Iron loss grows between f
  // and f^2, magnet (eddy) loss as f^2.
  void speedLaws() {
    Design slow;
    slow.op.speedRpm = 1500;
    Design fast = slow;
    fast.op.speedRpm = 6000;
    Solved runSlow(slow), runFast(fast);
    QVERIFY(runSlow.ok() && runFast.ok());
    const SimulationSummary a = runSlow.assemble(slow).summary;
    const SimulationSummary b = runSlow.assemble(fast).summary;
    const SimulationSummary separate = runFast.assemble(fast).summary;
    QCOMPARE(b.coreLossW, separate.coreLossW);
    QCOMPARE(b.magnetLossW, separate.magnetLossW);
    QCOMPARE(b.efficiencyPct, separate.efficiencyPct);
    QCOMPARE(b.dcBusCurrentA, separate.dcBusCurrentA);
    const double coreExp = std::log(b.coreLossW / a.coreLossW) / std::log(4.0);
    const double magnetExp = std::log(b.magnetLossW / a.magnetLossW) / std::log(4.0);
    QVERIFY2(coreExp > 1.0 && coreExp < 2.0, qPrintable(QString::number(coreExp)));
    QVERIFY2(std::fabs(magnetExp - 2.0) < 0.05, qPrintable(QString::number(magnetExp)));
  }

  // The rotor iron of a surface-magnet rotor turns with the field: at no load
  // it sees only the slot ripple, a small share of the stator's loss. Followed
  // as fixed elements instead, it would see the full alternating field. The
  // fractional-slot rows follow the rotor over several electrical periods
  // (9/8: 4, 12/10: 5 with an anti-periodic sector, 18/8: 2).
  void rotorIronFollowsTheRotor() {
    struct Case {
      const char* name;
      GeometryChanges geometry;
      double maxShare;
    };
    const Case cases[] = {
        {.name = "24 slots, 4 poles", .geometry = {}, .maxShare = 0.005},
        {.name = "12 slots, 10 poles",
         .geometry = {.slots = 12, .toothWidthMm = 8.0, .polePairs = 5},
         .maxShare = 0.05},
        {.name = "9 slots, 8 poles", .geometry = {.slots = 9, .toothWidthMm = 9.0, .polePairs = 4}, .maxShare = 0.05},
        {.name = "18 slots, 8 poles", .geometry = {.slots = 18, .toothWidthMm = 5.0, .polePairs = 4}, .maxShare = 0.05},
    };
    for (const Case& c : cases) {
      Design d;
      d.geometry = d.geometry.copyWith(c.geometry);
      d.op.studyType = StudyType::openCircuit;
      Solved run(d);
      QVERIFY2(run.ok(), c.name);
      const SimulationSummary s = run.assemble(d).summary;
      Design hiperco = d;
      hiperco.materials.rotorSteelKey = "Hiperco50";  // no loss tables
      const double statorOnly = run.assemble(inputOf(hiperco)).summary.coreLossW;
      const double rotor = s.coreLossW - statorOnly;
      QVERIFY2(statorOnly > 0 && rotor > 0 && rotor < c.maxShare * statorOnly && s.magnetLossW > 0,
               qPrintable(QString("%1: rotor %2 W, stator %3 W").arg(c.name).arg(rotor).arg(statorOnly)));
    }
  }

  // Skew sectors are each followed at their own rotor offset and share the
  // stack: three sectors without a skew step are the unskewed machine (to
  // within the Newton tolerance).
  void skewSectorsShareTheStack() {
    Design plain;
    Design sectors = plain;
    sectors.geometry.skewSectors = 3;
    Solved a(plain), b(sectors);
    QVERIFY(a.ok() && b.ok());
    const SimulationSummary x = a.assemble(plain).summary, y = b.assemble(sectors).summary;
    QVERIFY(relDiff(y.coreLossW, x.coreLossW) < 1e-4);
    QVERIFY(relDiff(y.magnetLossW, x.magnetLossW) < 1e-4);
    QVERIFY(relDiff(y.bMeanRotorT, x.bMeanRotorT) < 1e-4);
  }

  // The slot-passing harmonic carries most of the magnet loss; the spectral
  // time derivative keeps it at the default 40 steps. The mesher lays the
  // magnet band out for the step count, so 160 steps also solve on another
  // mesh, whose elements across the pieces resolve the current modes of the
  // 3-D end effect differently (about 6 % of the difference); 120 steps keep
  // the 40-step mesh.
  void magnetLossConvergesInSteps() {
    Design coarse;
    Solved a(coarse);
    QVERIFY(a.ok());
    const double la = a.assemble(coarse).summary.magnetLossW;
    QVERIFY(la > 0);
    struct Case {
      int steps;
      double tolerance;
    };
    for (const Case c : {Case{120, 0.05}, Case{160, 0.09}}) {
      Design fine = coarse;
      fine.mesh.rotorSteps = c.steps;
      Solved b(fine);
      QVERIFY(b.ok());
      const double lb = b.assemble(fine).summary.magnetLossW;
      QVERIFY2(relDiff(la, lb) < c.tolerance,
               qPrintable(QString("%1 W at 40 steps, %2 W at %3").arg(la).arg(lb).arg(c.steps)));
    }
  }

  // Below the drag the machine gives nothing out: the shaft and the supply
  // both feed the losses, and the efficiency is 0, not negative.
  void noOutputBelowTheLosses() {
    Design d;
    d.op.iqA = 0.2;
    Solved run(d);
    QVERIFY(run.ok());
    const SimulationSummary s = run.assemble(d).summary;
    QVERIFY(s.avgTorqueNm > 0 && s.avgMechTorqueNm < 0);  // a motoring torque smaller than the drag
    QCOMPARE(s.outputPowerW, 0.0);
    QCOMPARE(s.efficiencyPct, 0.0);
    QVERIFY(relDiff(s.inputPowerW - s.outputPowerW, s.totalLossW) < 1e-12);
  }

  // In a stack the steel carries the flux: at the same currents the core
  // loss rises as the stacking factor falls.
  void laminationCarriesTheFlux() {
    double previous = 0;
    for (const double k : {1.0, 0.97, 0.90}) {
      Design d;
      d.em.stackingFactor = k;
      // Solved as the application solves it: the grade's own table laminated by k.
      const AnalysisRequest request = AnalysisRequest::of(inputOf(d));
      const NativeSolution solution = solveNative(request, {});
      const SimulationSummary s = assembleResult(halvikApi(), solution.handle(), request).summary;
      QVERIFY2(s.coreLossW > previous,
               qPrintable(QString("k %1: %2 W after %3 W").arg(k).arg(s.coreLossW).arg(previous)));
      previous = s.coreLossW;
    }
  }

  // The regional peak |B| is reached over 0.1 % of each region's area, so it
  // does not follow the singular field of one corner element as the mesh is
  // refined: 32 and 64 radial layers agree within 5 %.
  void regionalPeakIsMeshIndependent() {
    Design coarse, fine;
    coarse.mesh.radialLayers = 32;
    fine.mesh.radialLayers = 64;
    Solved a(coarse), b(fine);
    QVERIFY(a.ok() && b.ok());
    const SimulationSummary x = a.assemble(coarse).summary, y = b.assemble(fine).summary;
    const struct {
      const char* region;
      double coarse, fine;
    } peaks[] = {{"airgap", x.bPeakAirgapT, y.bPeakAirgapT},
                 {"stator iron", x.bPeakStatorT, y.bPeakStatorT},
                 {"rotor iron", x.bPeakRotorT, y.bPeakRotorT},
                 {"magnet", x.bPeakMagnetT, y.bPeakMagnetT}};
    for (const auto& p : peaks)
      QVERIFY2(p.coarse > 0 && relDiff(p.fine, p.coarse) < 0.05,
               qPrintable(QString("%1: %2 T at 32 layers, %3 T at 64").arg(p.region).arg(p.coarse).arg(p.fine)));
  }

  void openCircuitAndStandstill() {
    Design oc;
    oc.op.studyType = StudyType::openCircuit;
    Solved runOc(oc);
    QVERIFY(runOc.ok());
    const SimulationSummary s = runOc.assemble(oc).summary;
    QCOMPARE(s.efficiencyPct, 0.0);
    QCOMPARE(s.dcBusCurrentA, 0.0);
    QCOMPARE(s.copperLossW, 0.0);
    QVERIFY(s.coreLossW > 0 && s.magnetLossW > 0 && s.bearingLossW > 0);
    QVERIFY(relDiff(s.inputPowerW - s.outputPowerW, s.totalLossW) < 1e-12);
    QVERIFY(s.avgMechTorqueNm < s.avgTorqueNm);  // the drag must be driven

    Design still;
    still.op.speedRpm = 0;
    Solved runStill(still);
    QVERIFY(runStill.ok());
    const SimulationResult r = runStill.assemble(still);
    QCOMPARE(r.summary.coreLossW, 0.0);
    QCOMPARE(r.summary.magnetLossW, 0.0);
    QCOMPARE(r.summary.bearingLossW, 0.0);
    QCOMPARE(r.summary.windageLossW, 0.0);
    QVERIFY(r.summary.copperLossW > 0);
    QCOMPARE(r.summary.avgMechTorqueNm, r.summary.avgTorqueNm);
    QCOMPARE(r.summary.outputPowerW, 0.0);
    QCOMPARE(r.summary.efficiencyPct, 0.0);
  }
};

CORVANE_GUILESS_TEST_CLASS(LossAssemblyTest)

}  // namespace
}  // namespace loss_assembly_test
#include "loss_assembly_test.moc"
