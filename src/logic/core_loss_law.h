#pragma once
// Specific iron loss of an electrical steel at any peak flux density and
// frequency, fitted to the grade's Epstein tables (W/kg at 50, 60 and 400 Hz).
//
// The law is p(B, f) = a(B) f + b(B) f^2 with a >= 0 and b >= 0 fitted at each
// tabulated flux density. Constant coefficients cannot follow these tables:
// their 400 Hz column grows faster with frequency than any fixed hysteresis
// plus eddy pair allows. Between the tabulated flux densities the loss at the
// asked frequency is interpolated linearly in log B and log p. Outside them
// it is carried on as follows:
//   - below the first point it falls as B^2 (the low-field behaviour of both
//     hysteresis and classical eddy loss);
//   - above the last point (1.7 T for the library's grades) it keeps the
//     log-log slope of the last table segment, p = p_last (B / B_last)^n with
//     n = ln(p_last / p_prev) / ln(B_last / B_prev). The tables hold no data
//     there, so a figure in deep saturation is an extrapolation; the steep
//     last segment makes it grow fast (about B^5.6 for M19_29G at 400 Hz).
// Units: B in tesla (peak), f in hertz, p in W/kg.
#include <vector>

#include "models/material_db.h"

namespace corvane {

// The law at one frequency, ready for many flux densities.
struct CoreLossAtFrequency {
  std::vector<double> logB, logP, slope;  // slope[i]: segment [i-1, i], i >= 1
  // p(B) in W/kg; 0 for B <= 0 or when the law gives nothing here.
  double specificLossWkg(double bPeakT) const;
};

struct CoreLossLaw {
  std::vector<double> bT;  // tabulated peak flux densities, strictly ascending, > 0
  std::vector<double> a;   // W/kg/Hz at each of them
  std::vector<double> b;   // W/kg/Hz^2 at each of them

  // True for a grade without loss tables: every loss is then 0.
  bool empty() const { return bT.empty(); }
  // p(B, f) in W/kg; 0 for B <= 0, f <= 0, a non-finite argument or an empty law.
  double specificLossWkg(double bPeakT, double frequencyHz) const;
  // The tables at `frequencyHz`; empty (every loss 0) where specificLossWkg
  // gives 0 for every B.
  CoreLossAtFrequency atFrequency(double frequencyHz) const;
};

// Fits the law to a grade's loss curves. At each flux density of the first
// curve the frequencies' losses (other curves read at that B by the same
// log-log rule) are matched by non-negative least squares in W/kg, which
// follows the high-frequency points where the loss is large. Curves without
// points, points with B <= 0 or p <= 0, and a map without curves give an
// empty law.
CoreLossLaw fitCoreLossLaw(const LossCurveMap& curves);

}  // namespace corvane
