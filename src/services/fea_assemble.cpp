#include "services/fea_assemble.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "logic/coil_logic.h"
#include "logic/airgap_sampling.h"
#include "logic/inductance_logic.h"
#include "logic/waveform_logic.h"
#include "models/numeric.h"
#include "services/halvik_binding.h"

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

int payloadInt(const Json& payload, const char* key, int fallback) {
  auto g = payload.find("geometry");
  if (g == payload.end() || !g->is_object()) return fallback;
  auto it = g->find(key);
  if (it == g->end() || it->is_null()) return fallback;
  if (!it->is_number()) throw JsonTypeError(std::string("geometry.") + key, "a number");
  const auto v = toIntChecked(std::trunc(it->get<double>()));
  if (!v) throw JsonTypeError(std::string("geometry.") + key, "a number within the integer range");
  return *v;
}

struct FieldBuffers {
  std::vector<double> bx, by, bmag, az;
  FieldBuffers(std::size_t elems, std::size_t nodes) : bx(elems), by(elems), bmag(elems), az(nodes) {}
};

void requireOk(std::int32_t status, const char* what, int step) {
  // A getter that fails must not be taken for a frame (it would silently
  // repeat the previous one).
  if (status != 0) {
    throw FeaException(std::string("The solver has no ") + what + " for rotor step " + std::to_string(step) + ".");
  }
}

// Angular spacing of the airgap samples, electrical degrees.
constexpr double kAirgapStepElecDeg = 0.5;

// The airgap flux density of one step over one electrical period, on the
// circle through the middle of the gap, one sample per angle. The slot and
// pole counts take this step's own fallbacks, not the record's: a payload
// without pole pairs expands the airgap field as one pole pair.
AirgapSamples airgapOfStep(const std::vector<double>& nodesM, const std::vector<std::int32_t>& triangles,
                           const FieldBuffers& buf, const Json& payload, const FeaInputData& input) {
  const int slots = payloadInt(payload, "slots", 24);
  const int polePairs = payloadInt(payload, "pole_pairs", 1);
  const double radius = airgapMidRadius(input.statorInnerDm, input.statorOuterDm, input.airgapM, input.outerRotor == 1);
  return airgapOverElecPeriod({nodesM, triangles, buf.bx, buf.by}, radius, polePairs, slots, kAirgapStepElecDeg);
}

}  // namespace

SimulationResult assembleResult(const HalvikApi& api, void* h, const Json& payload, const FeaInputData& input) {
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

  // 3-4. One field frame per rotor step; the airgap samples at the first.
  std::vector<FieldFrame> frames;
  frames.reserve(S);
  AirgapSamples gap;
  {
    FieldBuffers buf(E, N);
    for (std::size_t k = 0; k < S; ++k) {
      const auto step = static_cast<std::int32_t>(k);
      requireOk(api.getBfield(h, step, buf.bx.data(), buf.by.data(), buf.bmag.data()), "flux density", step);
      requireOk(api.getAz(h, step, buf.az.data()), "vector potential", step);
      if (k == 0) gap = airgapOfStep(nodesM, mesh.triangles, buf, payload, input);
      frames.push_back({static_cast<int>(k), wf.angleElecRad[k], toFloats(buf.bmag), toFloats(buf.az), std::nullopt});
    }
  }

  // 5. Frames of every skew sector.
  std::optional<std::vector<std::vector<FieldFrame>>> sectorFrames;
  const std::int32_t sectors = api.nSkew(h);
  if (sectors >= 2) {
    sectorFrames.emplace();
    FieldBuffers buf(E, N);
    for (std::int32_t j = 0; j < sectors; ++j) {
      std::vector<FieldFrame> list;
      list.reserve(S);
      for (std::size_t k = 0; k < S; ++k) {
        const auto step = static_cast<std::int32_t>(k);
        requireOk(api.getSectorBfield(h, step, j, buf.bx.data(), buf.by.data(), buf.bmag.data()), "sector flux density",
                  step);
        requireOk(api.getSectorAz(h, step, j, buf.az.data()), "sector vector potential", step);
        list.push_back({static_cast<int>(k), wf.angleElecRad[k], toFloats(buf.bmag), toFloats(buf.az), std::nullopt});
      }
      sectorFrames->push_back(std::move(list));
    }
  }

  // 6. Airgap field over one electrical period.
  std::optional<std::vector<double>> airgapAngleDeg, airgapBrT, airgapBtT;
  if (!gap.angleDeg.empty()) {
    airgapAngleDeg = std::move(gap.angleDeg);
    airgapBrT = std::move(gap.brT);
    airgapBtT = std::move(gap.btT);
  }

  // 7-9. Leakages, incremental inductances and the Park angle.
  const AnalyticalInductances leak = computeAnalyticalLeakagesFromRequest(payload);
  const double lew = leak.endWindingH;
  const double ldInc = api.ldInc(h);
  const double lqInc = api.lqInc(h);
  double gamma = api.parkGamma(h);
  const bool openCircuit = [&] {
    auto op = payload.find("operating_point");
    if (op == payload.end() || !op->is_object()) return false;
    auto t = json_read::textOrNothing(*op, "study_type");
    return t && *t == "open_circuit";
  }();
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
  const double resistance = computePhaseResistanceFromRequest(payload);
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
  const double fe = std::max(input.polePairs, 1) * input.speedRpm / 60.0;
  const double dt = (fe > 1e-9 && S > 0) ? 1.0 / (fe * static_cast<double>(S)) : 0.0;
  wf.timeS.resize(S);
  for (std::size_t k = 0; k < S; ++k) wf.timeS[k] = static_cast<double>(k) * dt;
  wf.fluxAWb = std::move(fluxA);
  wf.fluxBWb = std::move(fluxB);
  wf.fluxCWb = std::move(fluxC);

  SimulationSummary s;
  s.avgTorqueNm = api.avgTorque(h);
  s.peakTorqueNm = peak;
  s.torqueRipplePct = 100.0 * api.ripple(h);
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
