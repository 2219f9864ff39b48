// The cost of the iron and magnet loss computation against the default
// analysis it is part of, in one process run, alternating:
//   A: fea_run and the whole assembly (which includes the losses);
//   B: the loss computation alone on the same solution, in its three parts:
//      the field read back through the getters, its reduction to spectra
//      (the rotor followed, every element's harmonics), and the figures
//      (the request's loss settings read and the spectra turned into watts,
//      powers and efficiency).
// B runs five times on each solution, so that the minimum of B's parts is
// found even on a loaded machine. Prints the minimum and the median of each
// and B / (A - B), the share the losses add.
//   loss_bench [repeats]
#include <QCoreApplication>
#include <cstdio>

#include "default_analysis.h"
#include "logic/field_loss.h"
#include "services/analysis_request.h"
#include "services/fea_assemble.h"
#include "services/loss_assembly.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

// The steel's own flux density from the laminated stack's, as the assembly reads it.
SteelReading readingOf(const SteelGrade& g, double k) {
  std::vector<double> b, hAm;
  for (const BhPoint& p : g.bhCurve) {
    b.push_back(p.b);
    hAm.push_back(p.h);
  }
  return SteelReading::of(b, hAm, k);
}

SolvedField readField(void* h, const FeaInputData& in, const RunInput& irons) {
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
  f.statorSteel = readingOf(irons.statorSteel, in.stackingFactor);
  f.rotorSteel = readingOf(irons.rotorSteel, in.stackingFactor);
  return f;
}

void printLine(const char* what, const std::vector<double>& ms) {
  std::printf("%-38s min %6.2f ms, median %6.2f ms\n", what, minimum(ms), median(ms));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = repeatsArgument(argc, argv, 5);
  const DefaultAnalysis d = defaultAnalysis();
  const HalvikApi& api = halvikApi();

  std::vector<double> whole, read, analyse, figures, losses;
  double sink = 0;
  SimulationSummary figuresOf;  // the last run's, printed
  for (int i = 0; i < repeats; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    FeaInput input = d.input;
    void* h = fea_run(&input, nullptr, nullptr);
    if (!h) {
      std::fprintf(stderr, "fea_run rejected the default design\n");
      return 1;
    }
    const SimulationResult r = assembleResult(api, h, AnalysisRequest::of(*d.payload));
    whole.push_back(msSince(t0));
    sink += r.summary.efficiencyPct;
    figuresOf = r.summary;

    for (int again = 0; again < 5; ++again) {
      t0 = std::chrono::steady_clock::now();
      const SolvedField field = readField(h, d.data, *d.payload);
      read.push_back(msSince(t0));
      auto t1 = std::chrono::steady_clock::now();
      const FieldLossSpectra spectra = analyseFieldLosses(field);
      analyse.push_back(msSince(t1));
      t1 = std::chrono::steady_clock::now();
      SimulationSummary s = r.summary;
      Waveforms w = r.waveforms;
      assembleLossFigures(s, w, spectra, RequestLossSettings::of(*d.payload), d.data, false);
      figures.push_back(msSince(t1));
      losses.push_back(msSince(t0));
      sink += s.coreLossW;
    }
    fea_free(h);
  }
  std::printf("%d repeats\n", repeats);
  std::printf(
      "default design: core %.2f W (%.0f %% above the table), magnet %.3f W, efficiency %.2f %%, peak |B| "
      "stator %.3f T, rotor %.3f T, magnet %.3f T, airgap %.3f T\n",
      figuresOf.coreLossW, figuresOf.coreLossW > 0 ? 100 * figuresOf.coreLossAboveTableW / figuresOf.coreLossW : 0.0,
      figuresOf.magnetLossW, figuresOf.efficiencyPct, figuresOf.bPeakStatorT, figuresOf.bPeakRotorT,
      figuresOf.bPeakMagnetT, figuresOf.bPeakAirgapT);
  printLine("A default analysis (fea_run + assembly)", whole);
  printLine("B loss computation", losses);
  printLine("  field read back", read);
  printLine("  spectra", analyse);
  printLine("  settings and figures", figures);
  std::printf("share the losses add: %.1f %% of medians, %.1f %% of minima (checksum %.6g)\n",
              100.0 * median(losses) / (median(whole) - median(losses)),
              100.0 * minimum(losses) / (minimum(whole) - minimum(losses)), sink);
  return 0;
}
