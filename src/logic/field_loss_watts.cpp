/*
 * Turns loss spectra into watts at one speed. The speed gives the electrical frequency; core loss
 * sums the specific loss of each ellipse's two axes at its harmonic's frequency, and magnet loss
 * sums squared angular frequency times mean squares, reduced by end factors. Both work per metre
 * of stack and are scaled by length, material and multiplier at the end.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "logic/field_loss.h"
#include "logic/machine_rules.h"
#include "models/numeric.h"

namespace corvane {

namespace {

// Sum of the terms' specific loss x area at base frequency f1, one frequency
// table per harmonic order; `above` gets the part whose flux density is
// above the law's last tabulated one.
double ellipseLossWPerM(const std::vector<EllipseTerm>& terms, const CoreLossLaw& law, double f1, double& above) {
  // Indexed by harmonic order and grown on demand; entry 0, at zero frequency, keeps index and
  // order equal.
  std::vector<CoreLossAtFrequency> tables;
  const double top = law.tableTopT();
  double sum = 0;
  above = 0;
  for (const EllipseTerm& t : terms) {
    const auto h = static_cast<std::size_t>(t.harmonic);
    while (tables.size() <= h) tables.push_back(law.atFrequency(f1 * static_cast<double>(tables.size())));
    const CoreLossAtFrequency& at = tables[h];
    const double major = t.areaM2 * at.specificLossWkg(t.majorT);
    const double minor = t.areaM2 * at.specificLossWkg(t.minorT);
    sum += major + minor;
    if (t.majorT > top) above += major;
    if (t.minorT > top) above += minor;
  }
  return sum;
}

// A piece's 2-D loss per length over sigma, each mode of each order at its
// own end factor, the rest at its 2-D value: sum over h of w_h^2 times it.
double magnetPieceLoss(const MagnetPieceSpectrum& p, double w1, double segmentLengthM) {
  const auto modes = static_cast<std::size_t>(std::max(p.modes, 0));
  // Mode m + 1 has a half wavelength of width / (m + 1): a 12 mm piece gives 12, 6 and 4 mm.
  std::vector<double> factor(modes);
  for (std::size_t m = 0; m < modes; ++m)
    factor[m] = magnetModeEndFactor(p.widthM / static_cast<double>(m + 1), segmentLengthM);
  double piece = 0;
  for (std::size_t i = 0; i < p.meanSquare.size(); ++i) {
    const double w = w1 * static_cast<double>(i + 1);
    double held = 0, scaled = 0;
    for (std::size_t m = 0; m < modes && i * modes + m < p.modeSquare.size(); ++m) {
      held += p.modeSquare[i * modes + m];
      scaled += p.modeSquare[i * modes + m] * factor[m];
    }
    // What the modes do not hold keeps factor 1. With a mean square of 5 and modes 3 and 1 at
    // factors 0.5 and 0.2, this is 1.7 + 1 = 2.7.
    piece += w * w * (scaled + std::max(p.meanSquare[i] - held, 0.0));
  }
  return piece;
}

}  // namespace

FieldLosses evaluateFieldLosses(const FieldLossSpectra& spectra, const FieldLossSettings& s) {
  FieldLosses out;
  const double fe = electricalFrequencyHz(std::max(s.polePairs, 1), s.speedRpm);
  // The negated comparisons also turn NaN into zero losses.
  if (!(fe > kStandstillFrequencyHz) || !std::isfinite(fe) || !(s.stackLengthM > 0)) return out;
  if (s.coreLossOn) {
    const double k = s.stackLengthM * s.stackingFactor * s.coreLossMultiplier;
    double above = 0;
    if (s.statorLaw && !s.statorLaw->empty()) {
      out.statorCoreW = ellipseLossWPerM(spectra.stator, *s.statorLaw, fe, above) * k * s.statorDensityKgM3;
      out.coreAboveTableW += above * k * s.statorDensityKgM3;
    }
    // The rotor's spectrum spans rotorPeriods electrical periods, so its first order lies at fe /
    // rotorPeriods: 50 Hz for fe = 100 Hz and two periods.
    if (s.rotorLaw && !s.rotorLaw->empty()) {
      out.rotorCoreW =
          ellipseLossWPerM(spectra.rotor, *s.rotorLaw, fe / spectra.rotorPeriods, above) * k * s.rotorDensityKgM3;
      out.coreAboveTableW += above * k * s.rotorDensityKgM3;
    }
  }
  if (s.magnetLossOn && s.magnetConductivitySM > 0) {
    const double w1 = 2.0 * kPi * fe / spectra.rotorPeriods;
    const double segment = s.stackLengthM / static_cast<double>(std::max(spectra.magnetAxialSegments, 1));
    double sum = 0;
    for (const MagnetPieceSpectrum& p : spectra.magnets) sum += magnetPieceLoss(p, w1, segment);
    out.magnetW = sum * s.magnetConductivitySM * s.stackLengthM * s.magnetLossMultiplier;
  }
  return out;
}

double magnetModeEndFactor(double halfWavelengthM, double lengthM) {
  // Without usable dimensions the 2-D loss stands unreduced.
  if (!(halfWavelengthM > 0) || !(lengthM > 0) || !std::isfinite(halfWavelengthM) || !std::isfinite(lengthM))
    return 1.0;
  const double x = kPi * lengthM / (2.0 * halfWavelengthM);
  if (x < 1e-4) return x * x / 3.0;  // 1 - tanh(x) / x without the cancellation
  return std::clamp(1.0 - std::tanh(x) / x, 0.0, 1.0);
}

double magnetEndEffectFactor(double widthM, double lengthM) {
  if (!(widthM > 0) || !(lengthM > 0) || !std::isfinite(widthM) || !std::isfinite(lengthM)) return 1.0;
  double sum = 0;
  // Terms fall as 1 / n^5, so the first dominates; a square piece comes to about 0.42.
  for (int n = 1; n <= 99; n += 2) {
    const double nd = static_cast<double>(n);
    sum += std::tanh(nd * kPi * lengthM / (2.0 * widthM)) / (nd * nd * nd * nd * nd);
  }
  const double k = 1.0 - 192.0 / std::pow(kPi, 5) * (widthM / lengthM) * sum;
  return std::clamp(k, 0.0, 1.0);
}

}  // namespace corvane
