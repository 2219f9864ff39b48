// The cost of the iron and magnet loss computation against the default
// analysis it is part of, in one process run, alternating:
//   A: fea_run and the whole assembly (which includes the losses);
//   B: the loss analysis alone on the same solution (the field read back
//      through the getters, the rotor followed, the spectra, the watts).
// Prints the medians and B / (A - B), the share the losses add.
//   loss_bench [repeats]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "logic/field_loss.h"
#include "logic/request_payload.h"
#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/loss_assembly.h"
#include "solver/halvik.h"

using namespace corvane;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

SolvedField readField(void* h, const FeaInputData& in) {
  SolvedField f;
  f.nSteps = fea_n_steps(h);
  f.nElems = fea_n_elems(h);
  f.nNodes = fea_n_nodes(h);
  const auto E = static_cast<std::size_t>(f.nElems), N = static_cast<std::size_t>(f.nNodes),
             S = static_cast<std::size_t>(f.nSteps);
  f.nodesXyM.resize(2 * N);
  fea_get_nodes(h, f.nodesXyM.data());
  f.tris.resize(3 * E);
  fea_get_tris(h, f.tris.data());
  f.regions.resize(E);
  fea_get_regions(h, f.regions.data());
  f.magnetPole.resize(E);
  fea_get_magnet_pieces(h, f.magnetPole.data());
  f.symmetry = fea_sector_symmetry(h);
  f.antiPeriodic = fea_sector_anti_periodic(h) != 0;
  f.polePairs = in.polePairs;
  f.airgapOuterRadiusM = in.statorInnerDm / 2;
  f.airgapInnerRadiusM = f.airgapOuterRadiusM - in.airgapM;
  f.magnetHeightM = in.magnetHeightM;
  SolvedSkewSector s;
  s.bx.resize(S * E);
  s.by.resize(S * E);
  s.az.resize(S * N);
  for (std::size_t k = 0; k < S; ++k) {
    fea_get_bfield(h, static_cast<int32_t>(k), s.bx.data() + k * E, s.by.data() + k * E, nullptr);
    fea_get_az(h, static_cast<int32_t>(k), s.az.data() + k * N);
  }
  f.sectors.push_back(std::move(s));
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Json payload = buildRequestPayload(Geometry{}, WindingConfig{}, CoilConfig{}, MachineMaterials{},
                                           OperatingPoint{}, MeshOptions{}, EmSolveSettings{}, LossesSettings{});
  const FeaInputData data = FeaInputData::fromPayload(payload);
  FeaInput input{};
  fillFeaInput(input, data);
  const HalvikApi& api = halvikApi();
  const RequestLossSettings settings = RequestLossSettings::fromPayload(payload, data);

  std::vector<double> whole, losses;
  double sink = 0;
  for (int i = 0; i < repeats; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    void* h = fea_run(&input, nullptr, nullptr);
    if (!h) {
      std::fprintf(stderr, "fea_run rejected the default design\n");
      return 1;
    }
    const SimulationResult r = assembleResult(api, h, AnalysisRequest::fromPayload(payload));
    whole.push_back(msSince(t0));
    sink += r.summary.efficiencyPct;

    t0 = std::chrono::steady_clock::now();
    const FieldLossSpectra spectra = analyseFieldLosses(readField(h, data));
    SimulationSummary s = r.summary;
    Waveforms w = r.waveforms;
    assembleLossFigures(s, w, spectra, settings, data, false);
    losses.push_back(msSince(t0));
    sink += s.coreLossW;
    fea_free(h);
  }
  const double a = median(whole), b = median(losses);
  std::printf("default analysis (fea_run + assembly): %.1f ms median of %d\n", a, repeats);
  std::printf("loss computation alone:               %.1f ms median\n", b);
  std::printf("share the losses add: %.1f %% (checksum %.6g)\n", 100.0 * b / (a - b), sink);
  return 0;
}
