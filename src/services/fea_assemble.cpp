#include "services/fea_assemble.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "logic/airgap_sampling.h"
#include "logic/coil_logic.h"
#include "logic/machine_rules.h"
#include "logic/waveform_logic.h"
#include "models/numeric.h"
#include "services/halvik_binding.h"
#include "services/loss_assembly.h"
#include "solver/mesh/airgap_band.h"

namespace corvane {
namespace {

// Counts come from the library; a negative one would be a broken library.
std::size_t checkedCount(std::int32_t n, const char* what) {
  if (n < 0) throw FeaException(std::string("The solver reported a negative ") + what + " count.");
  return static_cast<std::size_t>(n);
}

// One whole-period series of `count` values through an array getter. The
// buffer is an owned vector, so it is released on every path.
std::vector<double> readDoubles(void (*getter)(void*, double*), void* handle, std::size_t count) {
  std::vector<double> buffer(count, 0.0);
  getter(handle, buffer.data());
  return buffer;
}

std::vector<float> toFloats(const std::vector<double>& v) {
  std::vector<float> out(v.size());
  std::transform(v.begin(), v.end(), out.begin(), toFloat32);
  return out;
}

std::vector<float> toFloatsScaled(const std::vector<double>& v, double divisor) {
  std::vector<float> out(v.size());
  std::transform(v.begin(), v.end(), out.begin(), [divisor](double x) { return toFloat32(x / divisor); });
  return out;
}

void requireOk(std::int32_t status, const char* what, int step) {
  // A getter that fails must not be taken for a frame (it would silently
  // repeat the previous one).
  if (status != 0) {
    throw FeaException(std::string("The solver has no ") + what + " for rotor step " + std::to_string(step) + ".");
  }
}

// The end-effects torque multiplier scales every torque the results report:
// the mean, the peak and each sample of the waveform. The 2-D solve gives
// the torque of an infinitely long stack; the multiplier carries the user's
// correction for the stack ends.
void applyEndEffectsTorque(double m, Waveforms& wf, SimulationSummary& s) {
  if (m == 1.0) return;
  for (double& t : wf.torqueNm) t *= m;
  s.avgTorqueNm *= m;
  s.peakTorqueNm *= std::fabs(m);
}

// Angular spacing of the airgap samples, electrical degrees.
constexpr double kAirgapStepElecDeg = 0.5;

// The airgap flux density of one step over one electrical period, on the
// circle through the middle of the gap, one sample per angle.
AirgapSamples airgapOfStep(const std::vector<double>& nodesM, const std::vector<std::int32_t>& triangles,
                           const std::vector<double>& bx, const std::vector<double>& by, const FeaInputData& input) {
  const double radius = airgapMidRadius(input.statorInnerDm, input.statorOuterDm, input.airgapM, input.outerRotor == 1);
  return airgapOverElecPeriod({nodesM, triangles, bx, by}, radius, input.polePairs, input.slots, kAirgapStepElecDeg);
}

// The steel's own B-H reading of a grade (the solver laminated its table by
// the stacking factor; the losses and the iron's flux densities read the
// steel's own).
SteelReading steelReadingOf(const SteelGrade& grade, double stackingFactor) {
  if (grade.bhCurve.empty()) return SteelReading{};
  std::vector<double> b, hAm;
  for (const BhPoint& p : grade.bhCurve) {
    b.push_back(p.b);
    hAm.push_back(p.h);
  }
  return SteelReading::of(b, hAm, stackingFactor);
}

// --- The field part ----------------------------------------------------------------
// Each step reads what the steps before it left in the FieldReading and adds
// its part.

// What the field steps build up: the field part under way and the whole
// solution the loss spectra are taken from.
struct FieldReading {
  const HalvikApi& api;
  void* h;  // the solver's result; not owned
  const AnalysisRequest& request;
  FieldDisplay display;
  std::size_t elems = 0, nodes = 0;
  SolvedField solved;  // every step's field, for the losses
  FieldAssembly out;

  const FeaInputData& input() const { return request.run.fea; }
  bool keepsDisplay() const { return display == FieldDisplay::keep; }
};

void readCounts(FieldReading& a) {
  a.out.steps = checkedCount(a.api.nSteps(a.h), "step");
  a.elems = checkedCount(a.api.nElems(a.h), "element");
  a.nodes = checkedCount(a.api.nNodes(a.h), "node");
  a.out.sectors = a.api.nSkew(a.h);
}

// The whole-period series that do not depend on the speed.
void readSeries(FieldReading& a) {
  const std::size_t S = a.out.steps;
  a.out.angleElecRad = readDoubles(a.api.getAngle, a.h, S);
  a.out.torqueNm = readDoubles(a.api.getTorque, a.h, S);
  a.out.fluxA = readDoubles(a.api.getFluxA, a.h, S);
  a.out.fluxB = readDoubles(a.api.getFluxB, a.h, S);
  a.out.fluxC = readDoubles(a.api.getFluxC, a.h, S);
}

// The mesh in metres, every node index checked; in millimetres for display.
void readMesh(FieldReading& a) {
  SolvedField& solved = a.solved;
  solved.nodesXyM.assign(2 * a.nodes, 0.0);
  a.api.getNodes(a.h, solved.nodesXyM.data());
  solved.tris.assign(3 * a.elems, 0);
  a.api.getTris(a.h, solved.tris.data());
  solved.regions.assign(a.elems, 0);
  a.api.getRegions(a.h, solved.regions.data());
  for (std::int32_t idx : solved.tris) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= a.nodes) throw FeaException("The solver returned a broken mesh.");
  }
  if (!a.keepsDisplay()) return;
  MeshData& mesh = a.out.display.mesh;
  mesh.nNodes = static_cast<int>(a.nodes);
  mesh.nElems = static_cast<int>(a.elems);
  mesh.nodesXyMm = toFloatsScaled(solved.nodesXyM, 0.001);
  mesh.triangles = solved.tris;
  mesh.regions = solved.regions;
}

// One series of fields: the main one (sector < 0) or a skew sector's, kept
// whole for the losses; with `frames`, also as frames of the solver's own |B|
// and the potentials in 32-bit floats.
SolvedSkewSector readFieldSeries(const FieldReading& a, std::int32_t sector, std::vector<FieldFrame>* frames) {
  const std::size_t S = a.out.steps, E = a.elems, N = a.nodes;
  SolvedSkewSector out;
  out.bx.resize(S * E);
  out.by.resize(S * E);
  out.az.resize(S * N);
  std::vector<double> bmag(E);
  if (frames) frames->reserve(S);
  for (std::size_t k = 0; k < S; ++k) {
    const auto step = static_cast<std::int32_t>(k);
    double* bx = out.bx.data() + k * E;
    double* by = out.by.data() + k * E;
    double* az = out.az.data() + k * N;
    if (sector < 0) {
      requireOk(a.api.getBfield(a.h, step, bx, by, bmag.data()), "flux density", step);
      requireOk(a.api.getAz(a.h, step, az), "vector potential", step);
    } else {
      requireOk(a.api.getSectorBfield(a.h, step, sector, bx, by, bmag.data()), "sector flux density", step);
      requireOk(a.api.getSectorAz(a.h, step, sector, az), "sector vector potential", step);
    }
    if (!frames) continue;
    std::vector<float> azf(N);
    std::transform(az, az + N, azf.begin(), toFloat32);
    frames->push_back({static_cast<int>(k), a.out.angleElecRad[k], toFloats(bmag), std::move(azf), std::nullopt});
  }
  return out;
}

// Every step's field: the main series (whose first step gives the airgap
// samples) and, when there are several skew sectors, each sector's own.
void readFields(FieldReading& a) {
  a.solved.nSteps = static_cast<int>(a.out.steps);
  a.solved.nElems = static_cast<int>(a.elems);
  a.solved.nNodes = static_cast<int>(a.nodes);
  FieldDisplayData& display = a.out.display;
  const bool keep = a.keepsDisplay();
  SolvedSkewSector mainSeries = readFieldSeries(a, -1, keep ? &display.frames : nullptr);
  if (keep && a.out.steps > 0) {
    const auto E = static_cast<std::ptrdiff_t>(a.elems);
    const std::vector<double> bx0(mainSeries.bx.begin(), mainSeries.bx.begin() + E);
    const std::vector<double> by0(mainSeries.by.begin(), mainSeries.by.begin() + E);
    display.gap = airgapOfStep(a.solved.nodesXyM, a.solved.tris, bx0, by0, a.input());
  }
  const std::int32_t sectors = a.out.sectors;
  std::vector<double> offsets(static_cast<std::size_t>(std::max<std::int32_t>(sectors, 1)), 0.0);
  a.api.getSectorOffsets(a.h, offsets.data());
  if (sectors >= 2) {
    if (keep) display.sectorFrames.emplace();
    for (std::int32_t j = 0; j < sectors; ++j) {
      std::vector<FieldFrame> list;
      SolvedSkewSector series = readFieldSeries(a, j, keep ? &list : nullptr);
      if (keep) display.sectorFrames->push_back(std::move(list));
      series.rotorOffsetRad = offsets[static_cast<std::size_t>(j)];
      a.solved.sectors.push_back(std::move(series));
    }
  } else {
    mainSeries.rotorOffsetRad = offsets[0];
    a.solved.sectors.push_back(std::move(mainSeries));
  }
}

// The solver's own figures of the field.
void readSolverFigures(FieldReading& a) {
  FieldAssembly& f = a.out;
  f.solverParkGammaRad = a.api.parkGamma(a.h);
  f.avgTorqueNm = a.api.avgTorque(a.h);
  f.rippleRatio = a.api.ripple(a.h);
  f.ldIncH = a.api.ldInc(a.h);
  f.lqIncH = a.api.lqInc(a.h);
  f.unconvergedSolves = a.api.nUnconverged(a.h);
}

// The loss spectra of the whole solution, which is released after them.
void analyseLosses(FieldReading& a) {
  const FeaInputData& input = a.input();
  SolvedField& solved = a.solved;
  solved.magnetPole.assign(a.elems, -1);
  a.api.getMagnetPieces(a.h, solved.magnetPole.data());
  solved.symmetry = std::max<std::int32_t>(a.api.sectorSymmetry(a.h), 1);
  solved.antiPeriodic = a.api.sectorAntiPeriodic(a.h) != 0;
  solved.polePairs = std::max(input.polePairs, 1);
  const AirgapBand band = airgapBand(input.statorInnerDm, input.statorOuterDm, input.airgapM, input.outerRotor == 1);
  solved.airgapInnerRadiusM = band.inner;
  solved.airgapOuterRadiusM = band.outer;
  solved.magnetHeightM = input.magnetHeightM;
  solved.statorSteel = steelReadingOf(a.request.run.statorSteel, input.stackingFactor);
  solved.rotorSteel = steelReadingOf(a.request.run.rotorSteel, input.stackingFactor);
  a.out.spectra = analyseFieldLosses(solved);
  solved = SolvedField{};
}

// --- The part at a speed -----------------------------------------------------------
// The same way: each step reads what the steps before it left in the
// SpeedAssembly. Every step is O(steps); the field part is only read.

// What the speed steps build up: the result's figures under way.
struct SpeedAssembly {
  const FieldAssembly& field;
  const AnalysisRequest& request;
  Waveforms wf;
  std::vector<double> fluxA, fluxB, fluxC;  // phase flux linkage, the end winding's added
  double gamma = 0.0;
  SimulationSummary s;

  const FeaInputData& input() const { return request.run.fea; }
  bool openCircuit() const { return request.run.openCircuit(); }
};

// The field's series and the back-EMF at this speed.
void takeSeries(SpeedAssembly& a, const HalvikApi& api, void* h) {
  const std::size_t S = a.field.steps;
  a.wf.angleElecRad = a.field.angleElecRad;
  a.wf.torqueNm = a.field.torqueNm;
  a.fluxA = a.field.fluxA;
  a.fluxB = a.field.fluxB;
  a.fluxC = a.field.fluxC;
  a.wf.emfAV = readDoubles(api.getEmfA, h, S);
  a.wf.emfBV = readDoubles(api.getEmfB, h, S);
  a.wf.emfCV = readDoubles(api.getEmfC, h, S);
}

// The Park angle; an open circuit without one from the solver takes it from
// the phase flux of the first step.
void findParkAngle(SpeedAssembly& a) {
  a.gamma = a.field.solverParkGammaRad;
  if (std::fabs(a.gamma) < 1e-12 && a.openCircuit() && !a.fluxA.empty()) {
    a.gamma = parkGammaFromPhaseFlux(a.fluxA[0], a.fluxB[0], a.fluxC[0]);
  }
}

// The end winding's flux, which the 2-D field does not hold, added to the
// phase flux of a load run.
void addEndWindingFlux(SpeedAssembly& a) {
  const double lew = a.request.leakages.endWindingH;
  if (a.openCircuit() || !(lew > 0.0)) return;
  auto [fa, fb, fc] = applyEndWindingFluxLinkage(a.wf.angleElecRad, a.fluxA, a.fluxB, a.fluxC, lew, a.input().idA,
                                                 a.input().iqA, a.gamma);
  a.fluxA = std::move(fa);
  a.fluxB = std::move(fb);
  a.fluxC = std::move(fc);
}

// The summary's electrical figures: torque, mean d/q flux, resistance,
// current, copper loss, voltages and inductances; and the time axis.
void summarise(SpeedAssembly& a) {
  const FeaInputData& input = a.input();
  const FieldAssembly& field = a.field;
  const AnalyticalInductances& leak = a.request.leakages;
  const double lew = leak.endWindingH;
  const bool openCircuit = a.openCircuit();
  const auto [psiD, psiQ] = averageParkFlux(a.wf.angleElecRad, a.fluxA, a.fluxB, a.fluxC, a.gamma);
  const double resistance = a.request.phaseResistanceOhm;
  const VoltageMetrics backEmf =
      computeVoltageMetrics(a.wf.angleElecRad, a.wf.emfAV, a.wf.emfBV, a.wf.emfCV, true, 0, 0, a.gamma, 0);
  std::optional<VoltageMetrics> terminal;
  if (!openCircuit) {
    terminal = computeVoltageMetrics(a.wf.angleElecRad, a.wf.emfAV, a.wf.emfBV, a.wf.emfCV, false, input.idA, input.iqA,
                                     a.gamma, resistance);
  }
  double peak = 0.0;
  for (double t : a.wf.torqueNm) peak = std::max(peak, std::fabs(t));
  // A machine at standstill has no period: every sample at time 0.
  const std::size_t S = field.steps;
  const double dt = periodStepS(electricalFrequencyHz(input.polePairs, input.speedRpm), static_cast<double>(S), 0.0);
  a.wf.timeS.resize(S);
  for (std::size_t k = 0; k < S; ++k) a.wf.timeS[k] = static_cast<double>(k) * dt;
  a.wf.fluxAWb = std::move(a.fluxA);
  a.wf.fluxBWb = std::move(a.fluxB);
  a.wf.fluxCWb = std::move(a.fluxC);

  SimulationSummary& s = a.s;
  s.avgTorqueNm = field.avgTorqueNm;
  s.peakTorqueNm = peak;
  s.torqueRipplePct = 100.0 * field.rippleRatio;
  applyEndEffectsTorque(a.request.run.emSolve.endEffectsTorqueMultiplier, a.wf, s);
  s.fluxDAvgWb = psiD;
  s.fluxQAvgWb = psiQ;
  s.phaseResistanceOhm = resistance;
  s.copperLossW = copperLossW(input.currentA, resistance);
  s.rmsBackEmfLineV = backEmf.rmsLineV;
  s.ldH = field.ldIncH + lew;
  s.lqH = field.lqIncH + lew;
  s.ldIncrementalH = field.ldIncH;
  s.lqIncrementalH = field.lqIncH;
  s.endWindingLeakageH = lew;
  s.slotLeakageH = leak.slotH;
  s.peakCurrentA = input.currentA;
  s.idA = input.idA;
  s.iqA = input.iqA;
  s.iRmsA = openCircuit ? 0.0 : input.currentA / std::sqrt(2.0);
  s.peakFundEmfLineV = backEmf.fundPeakLineV;
  s.peakFundTerminalLineV = terminal ? terminal->fundPeakLineV : 0.0;
  // The open-circuit solve, every rotor step and the four inductance solves,
  // each over every skew sector.
  s.fieldSolves = static_cast<std::int32_t>(std::min<std::int64_t>(
      1 + (static_cast<std::int64_t>(S) + 4) * std::max<std::int32_t>(field.sectors, 1), INT32_MAX));
  s.unconvergedFieldSolves = field.unconvergedSolves;
}

// Losses, powers and regional flux densities: the field's spectra at this
// speed.
void addLosses(SpeedAssembly& a) {
  assembleLossFigures(a.s, a.wf, a.field.spectra, a.request.losses, a.input(), a.openCircuit());
}

SimulationResult resultOf(SpeedAssembly& a) {
  SimulationResult r;
  r.summary = a.s;
  r.waveforms = std::move(a.wf);
  r.parkGammaRad = a.gamma;
  return r;
}

}  // namespace

FieldAssembly assembleField(const HalvikApi& api, void* h, const AnalysisRequest& request, FieldDisplay display) {
  FieldReading a{api, h, request, display};
  readCounts(a);
  readSeries(a);
  readMesh(a);
  readFields(a);
  readSolverFigures(a);
  analyseLosses(a);
  return std::move(a.out);
}

SimulationResult assembleAtSpeed(const HalvikApi& api, void* h, const FieldAssembly& field,
                                 const AnalysisRequest& request) {
  SpeedAssembly a{field, request};
  takeSeries(a, api, h);
  findParkAngle(a);
  addEndWindingFlux(a);
  summarise(a);
  addLosses(a);
  return resultOf(a);
}

void attachFieldDisplay(SimulationResult& r, FieldDisplayData display) {
  r.mesh = std::move(display.mesh);
  r.fieldFrames = std::move(display.frames);
  r.sectorFieldFrames = std::move(display.sectorFrames);
  // Airgap field over one electrical period, when there is one.
  if (!display.gap.angleDeg.empty()) {
    r.airgapAngleDeg = std::move(display.gap.angleDeg);
    r.airgapBrT = std::move(display.gap.brT);
    r.airgapBtT = std::move(display.gap.btT);
  }
}

SimulationResult assembleResult(const HalvikApi& api, void* h, const AnalysisRequest& request) {
  FieldAssembly field = assembleField(api, h, request, FieldDisplay::keep);
  SimulationResult r = assembleAtSpeed(api, h, field, request);
  attachFieldDisplay(r, std::move(field.display));
  return r;
}

}  // namespace corvane
