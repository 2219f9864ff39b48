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

}  // namespace

SimulationResult assembleResult(const HalvikApi& api, void* h, const AnalysisRequest& request) {
  const FeaInputData& input = request.input;
  const std::size_t S = checkedCount(api.nSteps(h), "step");
  const std::size_t E = checkedCount(api.nElems(h), "element");
  const std::size_t N = checkedCount(api.nNodes(h), "node");

  // 1. Whole-period series.
  Waveforms wf;
  wf.angleElecRad = readDoubles(api.getAngle, h, S);
  wf.torqueNm = readDoubles(api.getTorque, h, S);
  std::vector<double> fluxA = readDoubles(api.getFluxA, h, S);
  std::vector<double> fluxB = readDoubles(api.getFluxB, h, S);
  std::vector<double> fluxC = readDoubles(api.getFluxC, h, S);
  wf.emfAV = readDoubles(api.getEmfA, h, S);
  wf.emfBV = readDoubles(api.getEmfB, h, S);
  wf.emfCV = readDoubles(api.getEmfC, h, S);

  // 2. Mesh, in millimetres.
  MeshData mesh;
  mesh.nNodes = static_cast<int>(N);
  mesh.nElems = static_cast<int>(E);
  std::vector<double> nodesM(2 * N, 0.0);
  {
    api.getNodes(h, nodesM.data());
    mesh.nodesXyMm = toFloatsScaled(nodesM, 0.001);
    mesh.triangles.assign(3 * E, 0);
    api.getTris(h, mesh.triangles.data());
    mesh.regions.assign(E, 0);
    api.getRegions(h, mesh.regions.data());
  }
  for (std::int32_t idx : mesh.triangles) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= N) throw FeaException("The solver returned a broken mesh.");
  }

  // 3-4. Every step's field, kept whole for the losses: the main series, and
  // the skew sectors' own when there are several.
  const std::int32_t sectors = api.nSkew(h);
  SolvedField solved;
  solved.nSteps = static_cast<int>(S);
  solved.nElems = static_cast<int>(E);
  solved.nNodes = static_cast<int>(N);
  // The frames keep the solver's own |B| and the potentials as 32-bit floats.
  auto readSeries = [&](std::int32_t sector, std::vector<FieldFrame>& frames) {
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
        requireOk(api.getBfield(h, step, bx, by, bmag.data()), "flux density", step);
        requireOk(api.getAz(h, step, az), "vector potential", step);
      } else {
        requireOk(api.getSectorBfield(h, step, sector, bx, by, bmag.data()), "sector flux density", step);
        requireOk(api.getSectorAz(h, step, sector, az), "sector vector potential", step);
      }
      std::vector<float> azf(N);
      std::transform(az, az + N, azf.begin(), toFloat32);
      frames.push_back({static_cast<int>(k), wf.angleElecRad[k], toFloats(bmag), std::move(azf), std::nullopt});
    }
    return out;
  };
  std::vector<FieldFrame> frames;
  SolvedSkewSector mainSeries = readSeries(-1, frames);
  // The airgap samples at the first step.
  AirgapSamples gap;
  if (S > 0) {
    const std::vector<double> bx0(mainSeries.bx.begin(), mainSeries.bx.begin() + static_cast<std::ptrdiff_t>(E));
    const std::vector<double> by0(mainSeries.by.begin(), mainSeries.by.begin() + static_cast<std::ptrdiff_t>(E));
    gap = airgapOfStep(nodesM, mesh.triangles, bx0, by0, input);
  }

  // 5. Frames of every skew sector.
  std::optional<std::vector<std::vector<FieldFrame>>> sectorFrames;
  std::vector<double> offsets(static_cast<std::size_t>(std::max<std::int32_t>(sectors, 1)), 0.0);
  api.getSectorOffsets(h, offsets.data());
  if (sectors >= 2) {
    sectorFrames.emplace();
    for (std::int32_t j = 0; j < sectors; ++j) {
      std::vector<FieldFrame> list;
      SolvedSkewSector series = readSeries(j, list);
      sectorFrames->push_back(std::move(list));
      series.rotorOffsetRad = offsets[static_cast<std::size_t>(j)];
      solved.sectors.push_back(std::move(series));
    }
  } else {
    mainSeries.rotorOffsetRad = offsets[0];
    solved.sectors.push_back(std::move(mainSeries));
  }

  // 6. Airgap field over one electrical period.
  std::optional<std::vector<double>> airgapAngleDeg, airgapBrT, airgapBtT;
  if (!gap.angleDeg.empty()) {
    airgapAngleDeg = std::move(gap.angleDeg);
    airgapBrT = std::move(gap.brT);
    airgapBtT = std::move(gap.btT);
  }

  // 7-9. Leakages, incremental inductances and the Park angle.
  const AnalyticalInductances& leak = request.leakages;
  const double lew = leak.endWindingH;
  const double ldInc = api.ldInc(h);
  const double lqInc = api.lqInc(h);
  double gamma = api.parkGamma(h);
  const bool openCircuit = request.openCircuit;
  if (std::fabs(gamma) < 1e-12 && openCircuit && !fluxA.empty()) {
    gamma = parkGammaFromPhaseFlux(fluxA[0], fluxB[0], fluxC[0]);
  }

  // 10-11. End-winding flux and the mean d/q flux.
  if (!openCircuit && lew > 0.0) {
    auto [a, b, c] = applyEndWindingFluxLinkage(wf.angleElecRad, fluxA, fluxB, fluxC, lew, input.idA, input.iqA, gamma);
    fluxA = std::move(a);
    fluxB = std::move(b);
    fluxC = std::move(c);
  }
  const auto [psiD, psiQ] = averageParkFlux(wf.angleElecRad, fluxA, fluxB, fluxC, gamma);

  // 12-14. Resistance, current, copper loss and voltages.
  const double resistance = request.phaseResistanceOhm;
  const double iRms = openCircuit ? 0.0 : input.currentA / std::sqrt(2.0);
  const double copper = copperLossW(input.currentA, resistance);
  const VoltageMetrics backEmf =
      computeVoltageMetrics(wf.angleElecRad, wf.emfAV, wf.emfBV, wf.emfCV, true, 0, 0, gamma, 0);
  std::optional<VoltageMetrics> terminal;
  if (!openCircuit) {
    terminal = computeVoltageMetrics(wf.angleElecRad, wf.emfAV, wf.emfBV, wf.emfCV, false, input.idA, input.iqA, gamma,
                                     resistance);
  }

  // 15-17. Peak torque, time axis, averages.
  double peak = 0.0;
  for (double t : wf.torqueNm) peak = std::max(peak, std::fabs(t));
  // A machine at standstill has no period: every sample at time 0.
  const double dt = periodStepS(electricalFrequencyHz(input.polePairs, input.speedRpm), static_cast<double>(S), 0.0);
  wf.timeS.resize(S);
  for (std::size_t k = 0; k < S; ++k) wf.timeS[k] = static_cast<double>(k) * dt;
  wf.fluxAWb = std::move(fluxA);
  wf.fluxBWb = std::move(fluxB);
  wf.fluxCWb = std::move(fluxC);

  SimulationSummary s;
  s.avgTorqueNm = api.avgTorque(h);
  s.peakTorqueNm = peak;
  s.torqueRipplePct = 100.0 * api.ripple(h);
  applyEndEffectsTorque(request.endEffectsTorqueMultiplier, wf, s);
  s.fluxDAvgWb = psiD;
  s.fluxQAvgWb = psiQ;
  s.phaseResistanceOhm = resistance;
  s.copperLossW = copper;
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
  s.iRmsA = iRms;
  s.peakFundEmfLineV = backEmf.fundPeakLineV;
  s.peakFundTerminalLineV = terminal ? terminal->fundPeakLineV : 0.0;
  // The open-circuit solve, every rotor step and the four inductance solves,
  // each over every skew sector.
  s.fieldSolves = static_cast<std::int32_t>(
      std::min<std::int64_t>(1 + (static_cast<std::int64_t>(S) + 4) * std::max<std::int32_t>(sectors, 1), INT32_MAX));
  s.unconvergedFieldSolves = api.nUnconverged(h);

  // 18. Losses, powers and regional flux densities from the whole solution.
  solved.nodesXyM = std::move(nodesM);
  solved.tris = mesh.triangles;
  solved.regions = mesh.regions;
  solved.magnetPole.assign(E, -1);
  api.getMagnetPieces(h, solved.magnetPole.data());
  solved.symmetry = std::max<std::int32_t>(api.sectorSymmetry(h), 1);
  solved.antiPeriodic = api.sectorAntiPeriodic(h) != 0;
  solved.polePairs = std::max(input.polePairs, 1);
  const AirgapBand band = airgapBand(input.statorInnerDm, input.statorOuterDm, input.airgapM, input.outerRotor == 1);
  solved.airgapInnerRadiusM = band.inner;
  solved.airgapOuterRadiusM = band.outer;
  solved.magnetHeightM = input.magnetHeightM;
  // The solver laminated each grade's table by the stacking factor; the
  // losses and the iron's flux densities read the steel's own.
  auto steelReading = [&](const SteelGrade* grade) {
    if (!grade) return SteelReading{};
    std::vector<double> b, hAm;
    for (const BhPoint& p : grade->bhCurve) {
      b.push_back(p.b);
      hAm.push_back(p.h);
    }
    return SteelReading::of(b, hAm, input.stackingFactor);
  };
  solved.statorSteel = steelReading(request.irons.stator);
  solved.rotorSteel = steelReading(request.irons.rotor);
  const FieldLossSpectra spectra = analyseFieldLosses(solved);
  assembleLossFigures(s, wf, spectra, request.losses, input, openCircuit);

  SimulationResult r;
  r.summary = s;
  r.waveforms = std::move(wf);
  r.mesh = std::move(mesh);
  r.fieldFrames = std::move(frames);
  r.sectorFieldFrames = std::move(sectorFrames);
  r.airgapAngleDeg = std::move(airgapAngleDeg);
  r.airgapBrT = std::move(airgapBrT);
  r.airgapBtT = std::move(airgapBtT);
  r.parkGammaRad = gamma;
  return r;
}

}  // namespace corvane
