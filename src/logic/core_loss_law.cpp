#include "logic/core_loss_law.h"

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

// Non-negative least squares for p ~ a f + b f^2 over the pairs (f_k, p_k):
// the unconstrained solution when both coefficients come out non-negative,
// otherwise the better of the two one-term fits.
void fitTwoTerm(const std::vector<double>& f, const std::vector<double>& p, double& a, double& b) {
  double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
  for (std::size_t k = 0; k < f.size(); ++k) {
    const double f1 = f[k], f2 = f[k] * f[k];
    s11 += f1 * f1;
    s12 += f1 * f2;
    s22 += f2 * f2;
    r1 += f1 * p[k];
    r2 += f2 * p[k];
  }
  auto cost = [&](double x, double y) {
    double c = 0;
    for (std::size_t k = 0; k < f.size(); ++k) {
      const double e = x * f[k] + y * f[k] * f[k] - p[k];
      c += e * e;
    }
    return c;
  };
  const double det = s11 * s22 - s12 * s12;
  if (det > 0) {
    const double x = (r1 * s22 - r2 * s12) / det;
    const double y = (s11 * r2 - s12 * r1) / det;
    if (x >= 0 && y >= 0) {
      a = x;
      b = y;
      return;
    }
  }
  const double onlyA = s11 > 0 ? std::fmax(r1 / s11, 0.0) : 0.0;
  const double onlyB = s22 > 0 ? std::fmax(r2 / s22, 0.0) : 0.0;
  if (cost(onlyA, 0.0) <= cost(0.0, onlyB)) {
    a = onlyA;
    b = 0.0;
  } else {
    a = 0.0;
    b = onlyB;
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
  for (std::size_t i = 0; i < bT.size(); ++i) {
    const double p = a[i] * frequencyHz + b[i] * frequencyHz * frequencyHz;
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
  for (double bAt : law.bT) {
    std::vector<double> at(freqs.size());
    for (std::size_t c = 0; c < freqs.size(); ++c) at[c] = logLogAt(bs[c], ps[c], bAt);
    double a = 0, b = 0;
    fitTwoTerm(freqs, at, a, b);
    law.a.push_back(a);
    law.b.push_back(b);
  }
  return law;
}

}  // namespace corvane
