#pragma once
// Specific iron loss of an electrical steel at any peak flux density and
// frequency, from the grade's Epstein tables (W/kg at 50, 60 and 400 Hz).
//
// A grade's specific loss is its table. At each tabulated flux density the
// law is
//   p(B, f) = (a(B) f + b(B) f^2) c(B, f),   a >= 0, b >= 0,
// hysteresis loss (energy per cycle fixed) plus classical eddy-current loss
// (energy per cycle growing as f). a and b are fitted to the two lowest
// columns (50 and 60 Hz, the grade's rating): exactly where those two points
// allow non-negative terms, else as the one-term law with equal relative
// errors at both. c is the table's value over a f + b f^2 at each column the
// law follows (1 at the rating columns wherever the pair fits), linear in
// ln f between them and held at the end value beyond them, so the law meets
// every followed column at every tabulated B and keeps the a f + b f^2 shape
// above the highest one.
//
// A higher column is followed only where it is physically possible: at every
// tabulated B it grows from the lowest column no faster than eddy-current
// loss can, p(f) <= (f / f_0)^2 p(f_0) (64 x from 50 to 400 Hz). Twelve of
// the library's fourteen grades have a 400 Hz column about 112 x their 50 Hz
// one; a law made to follow it would read those grades about 1.75 x their
// rating at 50 Hz, so it is left out and the 50/60 Hz pair is carried up as
// hysteresis plus eddy current. (The rule tests the upper bound only: at the
// lowest flux densities a consistent grade's 400 Hz value falls just below
// the pure-hysteresis growth, as the tables' two-digit rounding allows.)
//
// Between the tabulated flux densities the loss at the asked frequency is
// interpolated linearly in log B and log p. Outside them it is carried on:
//   - below the first point it falls as B^2 (the low-field behaviour of both
//     hysteresis and classical eddy loss);
//   - above the last point (1.7 T for the library's grades) it keeps the
//     log-log slope of the last table segment, p = p_last (B / B_last)^n with
//     n = ln(p_last / p_prev) / ln(B_last / B_prev). The tables hold no data
//     there, so a figure in deep saturation is an extrapolation.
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
  std::vector<double> bT;            // tabulated peak flux densities, strictly ascending, > 0
  std::vector<double> a;             // W/kg/Hz at each of them
  std::vector<double> b;             // W/kg/Hz^2 at each of them
  std::vector<double> columnHz;      // the columns the law follows, ascending
  std::vector<double> c;             // bT.size() x columnHz.size(): table / (a f + b f^2) at each
  std::vector<int> unusedColumnsHz;  // columns left out as beyond what eddy-current loss reaches

  // True for a grade without loss tables: every loss is then 0.
  bool empty() const { return bT.empty(); }
  // The last tabulated flux density (T); above it the law extrapolates. 0 when empty.
  double tableTopT() const { return bT.empty() ? 0.0 : bT.back(); }
  // p(B, f) in W/kg; 0 for B <= 0, f <= 0, a non-finite argument or an empty law.
  double specificLossWkg(double bPeakT, double frequencyHz) const;
  // The tables at `frequencyHz`; empty (every loss 0) where specificLossWkg
  // gives 0 for every B.
  CoreLossAtFrequency atFrequency(double frequencyHz) const;
};

// Whether a column at `frequencyHz` can be met by hysteresis plus eddy-current
// loss grown from the lowest column: at every index, p <= (f / f0)^2 p0.
// The two lists are read at the same flux densities; false when their
// lengths differ or a frequency is not above f0.
bool lossColumnPossible(const std::vector<double>& lowestWkg, double lowestHz, const std::vector<double>& columnWkg,
                        double frequencyHz);

// Fits the law to a grade's loss curves as above. Other curves are read at
// the first curve's flux densities by the same log-log rule. Curves without
// points, points with B <= 0 or p <= 0, and a map without curves give an
// empty law.
CoreLossLaw fitCoreLossLaw(const LossCurveMap& curves);

}  // namespace corvane
