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
#include "solver/airgap_band.h"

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

// --- The steps of the assembly ------------------------------------------------------
// Each reads what the steps before it left in the Assembly and adds its part.

// What the steps build up: the result under way and what the later steps
// read of the solution besides it.
struct Assembly {
  const HalvikApi& api;
  void* h;  // the solver's result; not owned
  const AnalysisRequest& request;
  std::size_t steps = 0, elems = 0, nodes = 0;
  std::int32_t sectors = 0;
  Waveforms wf;
  std::vector<double> fluxA, fluxB, fluxC;  // phase flux linkage, the end winding's added in step 5
  MeshData mesh;
  std::vector<double> nodesM;  // node coordinates in metres
  SolvedField solved;          // every step's field, for the losses
  std::vector<FieldFrame> frames;
  std::optional<std::vector<std::vector<FieldFrame>>> sectorFrames;
  AirgapSamples gap;
  double gamma = 0.0;
  SimulationSummary s;

  const FeaInputData& input() const { return request.run.fea; }
  bool openCircuit() const { return request.run.openCircuit(); }
};

void readCounts(Assembly& a) {
  a.steps = checkedCount(a.api.nSteps(a.h), "step");
  a.elems = checkedCount(a.api.nElems(a.h), "element");
  a.nodes = checkedCount(a.api.nNodes(a.h), "node");
  a.sectors = a.api.nSkew(a.h);
}

// The whole-period series.
void readSeries(Assembly& a) {
  const std::size_t S = a.steps;
  a.wf.angleElecRad = readDoubles(a.api.getAngle, a.h, S);
  a.wf.torqueNm = readDoubles(a.api.getTorque, a.h, S);
  a.fluxA = readDoubles(a.api.getFluxA, a.h, S);
  a.fluxB = readDoubles(a.api.getFluxB, a.h, S);
  a.fluxC = readDoubles(a.api.getFluxC, a.h, S);
  a.wf.emfAV = readDoubles(a.api.getEmfA, a.h, S);
  a.wf.emfBV = readDoubles(a.api.getEmfB, a.h, S);
  a.wf.emfCV = readDoubles(a.api.getEmfC, a.h, S);
}

// The mesh, in millimetres, every node index checked.
void readMesh(Assembly& a) {
  MeshData& mesh = a.mesh;
  mesh.nNodes = static_cast<int>(a.nodes);
  mesh.nElems = static_cast<int>(a.elems);
  a.nodesM.assign(2 * a.nodes, 0.0);
  a.api.getNodes(a.h, a.nodesM.data());
  mesh.nodesXyMm = toFloatsScaled(a.nodesM, 0.001);
  mesh.triangles.assign(3 * a.elems, 0);
  a.api.getTris(a.h, mesh.triangles.data());
  mesh.regions.assign(a.elems, 0);
  a.api.getRegions(a.h, mesh.regions.data());
  for (std::int32_t idx : mesh.triangles) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= a.nodes) throw FeaException("The solver returned a broken mesh.");
  }
}

// One series of field frames: the main one (sector < 0) or a skew sector's,
// kept whole for the losses; the frames keep the solver's own |B| and the
// potentials as 32-bit floats.
SolvedSkewSector readFieldSeries(const Assembly& a, std::int32_t sector, std::vector<FieldFrame>& frames) {
  const std::size_t S = a.steps, E = a.elems, N = a.nodes;
  SolvedSkewSector out;
  out.bx.resize(S * E);
  out.by.resize(S * E);
  out.az.resize(S * N);
  std::vector<double> bmag(E);
  frames.reserve(S);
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
    std::vector<float> azf(N);
    std::transform(az, az + N, azf.begin(), toFloat32);
    frames.push_back({static_cast<int>(k), a.wf.angleElecRad[k], toFloats(bmag), std::move(azf), std::nullopt});
  }
  return out;
}

// Every step's field: the main series (whose first step gives the airgap
// samples) and, when there are several skew sectors, each sector's own.
void readFields(Assembly& a) {
  a.solved.nSteps = static_cast<int>(a.steps);
  a.solved.nElems = static_cast<int>(a.elems);
  a.solved.nNodes = static_cast<int>(a.nodes);
  SolvedSkewSector mainSeries = readFieldSeries(a, -1, a.frames);
  if (a.steps > 0) {
    const auto E = static_cast<std::ptrdiff_t>(a.elems);
    const std::vector<double> bx0(mainSeries.bx.begin(), mainSeries.bx.begin() + E);
    const std::vector<double> by0(mainSeries.by.begin(), mainSeries.by.begin() + E);
    a.gap = airgapOfStep(a.nodesM, a.mesh.triangles, bx0, by0, a.input());
  }
  std::vector<double> offsets(static_cast<std::size_t>(std::max<std::int32_t>(a.sectors, 1)), 0.0);
  a.api.getSectorOffsets(a.h, offsets.data());
  if (a.sectors >= 2) {
    a.sectorFrames.emplace();
    for (std::int32_t j = 0; j < a.sectors; ++j) {
      std::vector<FieldFrame> list;
      SolvedSkewSector series = readFieldSeries(a, j, list);
      a.sectorFrames->push_back(std::move(list));
      series.rotorOffsetRad = offsets[static_cast<std::size_t>(j)];
      a.solved.sectors.push_back(std::move(series));
    }
  } else {
    mainSeries.rotorOffsetRad = offsets[0];
    a.solved.sectors.push_back(std::move(mainSeries));
  }
}

// The Park angle; an open circuit without one from the solver takes it from
// the phase flux of the first step.
void findParkAngle(Assembly& a) {
  a.gamma = a.api.parkGamma(a.h);
  if (std::fabs(a.gamma) < 1e-12 && a.openCircuit() && !a.fluxA.empty()) {
    a.gamma = parkGammaFromPhaseFlux(a.fluxA[0], a.fluxB[0], a.fluxC[0]);
  }
}

// The end winding's flux, which the 2-D field does not hold, added to the
// phase flux of a load run.
void addEndWindingFlux(Assembly& a) {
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
void summarise(Assembly& a) {
  const FeaInputData& input = a.input();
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
  const std::size_t S = a.steps;
  const double dt = periodStepS(electricalFrequencyHz(input.polePairs, input.speedRpm), static_cast<double>(S), 0.0);
  a.wf.timeS.resize(S);
  for (std::size_t k = 0; k < S; ++k) a.wf.timeS[k] = static_cast<double>(k) * dt;
  a.wf.fluxAWb = std::move(a.fluxA);
  a.wf.fluxBWb = std::move(a.fluxB);
  a.wf.fluxCWb = std::move(a.fluxC);

  SimulationSummary& s = a.s;
  const double ldInc = a.api.ldInc(a.h);
  const double lqInc = a.api.lqInc(a.h);
  s.avgTorqueNm = a.api.avgTorque(a.h);
  s.peakTorqueNm = peak;
  s.torqueRipplePct = 100.0 * a.api.ripple(a.h);
  applyEndEffectsTorque(a.request.run.emSolve.endEffectsTorqueMultiplier, a.wf, s);
  s.fluxDAvgWb = psiD;
  s.fluxQAvgWb = psiQ;
  s.phaseResistanceOhm = resistance;
  s.copperLossW = copperLossW(input.currentA, resistance);
  s.rmsBackEmfLineV = backEmf.rmsLineV;
  s.ldH = ldInc + lew;
  s.lqH = lqInc + lew;
  s.ldIncrementalH = ldInc;
  s.lqIncrementalH = lqInc;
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
  s.fieldSolves = static_cast<std::int32_t>(
      std::min<std::int64_t>(1 + (static_cast<std::int64_t>(S) + 4) * std::max<std::int32_t>(a.sectors, 1), INT32_MAX));
  s.unconvergedFieldSolves = a.api.nUnconverged(a.h);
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

// Losses, powers and regional flux densities from the whole solution.
void addLosses(Assembly& a) {
  const FeaInputData& input = a.input();
  SolvedField& solved = a.solved;
  solved.nodesXyM = std::move(a.nodesM);
  solved.tris = a.mesh.triangles;
  solved.regions = a.mesh.regions;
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
  const FieldLossSpectra spectra = analyseFieldLosses(solved);
  assembleLossFigures(a.s, a.wf, spectra, a.request.losses, input, a.openCircuit());
}

SimulationResult resultOf(Assembly& a) {
  SimulationResult r;
  r.summary = a.s;
  r.waveforms = std::move(a.wf);
  r.mesh = std::move(a.mesh);
  r.fieldFrames = std::move(a.frames);
  r.sectorFieldFrames = std::move(a.sectorFrames);
  // Airgap field over one electrical period, when there is one.
  if (!a.gap.angleDeg.empty()) {
    r.airgapAngleDeg = std::move(a.gap.angleDeg);
    r.airgapBrT = std::move(a.gap.brT);
    r.airgapBtT = std::move(a.gap.btT);
  }
  r.parkGammaRad = a.gamma;
  return r;
}

}  // namespace

SimulationResult assembleResult(const HalvikApi& api, void* h, const AnalysisRequest& request) {
  Assembly a{api, h, request};
  readCounts(a);
  readSeries(a);
  readMesh(a);
  readFields(a);
  findParkAngle(a);
  addEndWindingFlux(a);
  summarise(a);
  addLosses(a);
  return resultOf(a);
}

}  // namespace corvane
