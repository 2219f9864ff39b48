#include <cmath>

#include "logic/field_loss.h"
#include "models/numeric.h"

namespace corvane {

SteelReading SteelReading::of(const std::vector<double>& bT, const std::vector<double>& hAm, double k) {
  SteelReading r;
  if (!(k > 0 && k < 1) || bT.size() != hAm.size() || bT.size() < 2) return r;
  const double air = 1.0 - k;
  for (std::size_t i = 0; i < bT.size(); ++i) {
    const double eff = k * bT[i] + air * kMu0 * hAm[i];
    if (!std::isfinite(eff) || (!r.effectiveT.empty() && !(eff > r.effectiveT.back()))) return {};
    r.effectiveT.push_back(eff);
    r.steelT.push_back(bT[i]);
  }
  const std::size_t last = r.effectiveT.size() - 2;  // the last segment, extended above the table
  r.binsPerT_ = kBins / r.effectiveT.back();
  r.binSegment_.resize(kBins);
  std::size_t j = 0;
  for (int c = 0; c < kBins; ++c) {
    const double edge = c / r.binsPerT_;
    while (j < last && r.effectiveT[j + 1] <= edge) ++j;
    r.binSegment_[static_cast<std::size_t>(c)] = j;
  }
  return r;
}

double SteelReading::steelT_at(double bEff) const {
  if (identity()) return bEff;
  // The segment holding bEff (the last extended above the table): the last
  // j <= n - 2 with effectiveT[j] <= bEff, searched from its bin's segment.
  const std::size_t last = effectiveT.size() - 2;
  const double bin = bEff * binsPerT_;
  std::size_t j = bin >= kBins ? last : binSegment_[bin > 0 ? static_cast<std::size_t>(bin) : 0];
  while (j < last && effectiveT[j + 1] <= bEff) ++j;
  const double slope = (steelT[j + 1] - steelT[j]) / (effectiveT[j + 1] - effectiveT[j]);
  return steelT[j] + (bEff - effectiveT[j]) * slope;
}

}  // namespace corvane
