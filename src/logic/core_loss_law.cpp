#include "logic/core_loss_law.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

// Log-log interpolation of the tabulated values `p` (all > 0) over `bs`
// (ascending, > 0), with the B^2 rule below the table and the last segment's
// slope above it.
double logLogAt(const std::vector<double>& bs, const std::vector<double>& p, double b) {
  const std::size_t n = bs.size();
  if (n == 0) return 0.0;
  if (b <= bs[0] || n == 1) return b <= bs[0] ? p[0] * (b / bs[0]) * (b / bs[0]) : p[0];
  std::size_t i = 1;
  while (i < n - 1 && b > bs[i]) ++i;
  // Segment [i-1, i]; above the last point the last segment goes on.
  const double slope = std::log(p[i] / p[i - 1]) / std::log(bs[i] / bs[i - 1]);
  return p[i - 1] * std::pow(b / bs[i - 1], slope);
}

// The non-negative pair a f + b f^2 through (f1, p1) and (f2, p2), f1 < f2:
// exact where both come out non-negative, else the one-term law (hysteresis
// or eddy current) whose relative errors at the two points are equal and
// opposite. A single column (f2 <= 0) gives hysteresis alone.
void fitPair(double f1, double p1, double f2, double p2, double& a, double& b) {
  if (!(f2 > f1)) {
    a = p1 / f1;
    b = 0.0;
    return;
  }
  b = (p2 / f2 - p1 / f1) / (f2 - f1);
  a = p1 / f1 - b * f1;
  if (b < 0) {  // energy per cycle falls: hysteresis alone
    a = 2.0 / (f1 / p1 + f2 / p2);
    b = 0.0;
  } else if (a < 0) {  // faster than f^2: eddy current alone
    a = 0.0;
    b = 2.0 / (f1 * f1 / p1 + f2 * f2 / p2);
  }
}

}  // namespace

double CoreLossAtFrequency::specificLossWkg(double bPeakT) const {
  if (logB.empty() || !(bPeakT > 0) || !std::isfinite(bPeakT)) return 0.0;
  const double lb = std::log(bPeakT);
  // Below the table: B^2.
  if (lb <= logB[0] || logB.size() == 1) return std::exp(logP[0] + 2.0 * std::fmin(lb - logB[0], 0.0));
  std::size_t i = 1;
  while (i < logB.size() - 1 && lb > logB[i]) ++i;
  // Segment [i-1, i]; above the last point the last segment goes on.
  return std::exp(logP[i - 1] + slope[i] * (lb - logB[i - 1]));
}

CoreLossAtFrequency CoreLossLaw::atFrequency(double frequencyHz) const {
  CoreLossAtFrequency t;
  if (empty() || !(frequencyHz > 0) || !std::isfinite(frequencyHz)) return t;
  // The columns' correction at this frequency: linear in ln f between the
  // neighbouring columns, the end value beyond them.
  const std::size_t nc = columnHz.size();
  std::size_t lo = 0, hi = 0;
  double w = 0.0;
  if (nc > 1 && frequencyHz > columnHz[0]) {
    if (frequencyHz >= columnHz[nc - 1]) {
      lo = hi = nc - 1;
    } else {
      hi = 1;
      while (hi < nc - 1 && frequencyHz > columnHz[hi]) ++hi;
      lo = hi - 1;
      w = std::log(frequencyHz / columnHz[lo]) / std::log(columnHz[hi] / columnHz[lo]);
    }
  }
  for (std::size_t i = 0; i < bT.size(); ++i) {
    const double corr = nc == 0 ? 1.0 : (1.0 - w) * c[i * nc + lo] + w * c[i * nc + hi];
    const double p = (a[i] * frequencyHz + b[i] * frequencyHz * frequencyHz) * corr;
    if (!(p > 0)) return {};  // a fit that gives nothing at this frequency
    t.logB.push_back(std::log(bT[i]));
    t.logP.push_back(std::log(p));
  }
  t.slope.assign(bT.size(), 0.0);
  for (std::size_t i = 1; i < bT.size(); ++i) t.slope[i] = (t.logP[i] - t.logP[i - 1]) / (t.logB[i] - t.logB[i - 1]);
  return t;
}

double CoreLossLaw::specificLossWkg(double bPeakT, double frequencyHz) const {
  return atFrequency(frequencyHz).specificLossWkg(bPeakT);
}

bool lossColumnPossible(const std::vector<double>& lowestWkg, double lowestHz, const std::vector<double>& columnWkg,
                        double frequencyHz) {
  if (lowestWkg.size() != columnWkg.size() || !(lowestHz > 0) || !(frequencyHz > lowestHz)) return false;
  const double limit = (frequencyHz / lowestHz) * (frequencyHz / lowestHz);
  for (std::size_t i = 0; i < lowestWkg.size(); ++i)
    if (!(columnWkg[i] <= limit * lowestWkg[i])) return false;
  return true;
}

CoreLossLaw fitCoreLossLaw(const LossCurveMap& curves) {
  if (curves.empty()) return {};
  // Every curve as (B, p) columns, each checked.
  std::vector<std::vector<double>> bs, ps;
  std::vector<double> freqs;
  for (const auto& [freq, points] : curves) {
    if (points.empty() || !(freq > 0)) return {};
    std::vector<double> b, p;
    for (const LossPoint& pt : points) {
      if (!(pt.b > 0) || !(pt.p > 0) || !std::isfinite(pt.b) || !std::isfinite(pt.p)) return {};
      if (!b.empty() && !(pt.b > b.back())) return {};
      b.push_back(pt.b);
      p.push_back(pt.p);
    }
    freqs.push_back(static_cast<double>(freq));
    bs.push_back(std::move(b));
    ps.push_back(std::move(p));
  }
  CoreLossLaw law;
  law.bT = bs[0];
  const std::size_t nb = law.bT.size();
  // Each column read at the first curve's flux densities, in ascending frequency.
  std::vector<std::size_t> order(freqs.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return freqs[x] < freqs[y]; });
  std::vector<double> hz;
  std::vector<std::vector<double>> at;
  for (std::size_t k : order) {
    if (!hz.empty() && !(freqs[k] > hz.back())) return {};  // the same frequency twice
    std::vector<double> col(nb);
    for (std::size_t i = 0; i < nb; ++i) col[i] = logLogAt(bs[k], ps[k], law.bT[i]);
    hz.push_back(freqs[k]);
    at.push_back(std::move(col));
  }
  // The lowest two columns are the rating; a higher one is followed where
  // eddy-current loss could reach it.
  std::vector<std::size_t> used;
  for (std::size_t k = 0; k < hz.size(); ++k) {
    if (k < 2 || lossColumnPossible(at[0], hz[0], at[k], hz[k]))
      used.push_back(k);
    else
      law.unusedColumnsHz.push_back(static_cast<int>(hz[k]));
  }
  for (std::size_t k : used) law.columnHz.push_back(hz[k]);
  const std::size_t nc = used.size();
  law.c.resize(nb * nc);
  for (std::size_t i = 0; i < nb; ++i) {
    double a = 0, b = 0;
    if (nc >= 2)
      fitPair(hz[used[0]], at[used[0]][i], hz[used[1]], at[used[1]][i], a, b);
    else
      fitPair(hz[used[0]], at[used[0]][i], 0.0, 0.0, a, b);
    law.a.push_back(a);
    law.b.push_back(b);
    for (std::size_t j = 0; j < nc; ++j) {
      const double f = hz[used[j]];
      law.c[i * nc + j] = at[used[j]][i] / (a * f + b * f * f);
    }
  }
  return law;
}

}  // namespace corvane
