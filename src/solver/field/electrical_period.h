#pragma once
// The electrical period of a turning machine, written once for the field
// solver and the application alike, so that the solver's back-EMF and the
// application's time axis cannot disagree. Header-only and built on the
// language alone: the solver is a plain library that links nothing of the
// application.
namespace corvane {

// Electrical frequency, Hz, of a machine of `polePairs` pole pairs turning at
// `speedRpm` revolutions per minute: fe = p n / 60. Negative for a reverse
// speed.
constexpr double electricalFrequencyHz(double polePairs, double speedRpm) { return polePairs * speedRpm / 60.0; }

// Below this electrical frequency (Hz) a machine counts as standing still:
// it has no electrical period.
inline constexpr double kStandstillFrequencyHz = 1e-9;

// Time, s, between two of `steps` evenly spaced rotor steps over one
// electrical period at `frequencyHz`: (1 / fe) / steps. At standstill (fe at
// most kStandstillFrequencyHz, a reverse speed or not a number) the period
// is `standstillPeriodS` instead, which says what the caller's figure means
// without a period: 0 for a time axis (every sample at time 0), 1 s for a
// back-EMF that stays finite (the flux difference over 1/steps seconds).
// Without steps the step is 0.
constexpr double periodStepS(double frequencyHz, double steps, double standstillPeriodS) {
  if (!(steps > 0)) return 0.0;
  const double period = frequencyHz > kStandstillFrequencyHz ? 1.0 / frequencyHz : standstillPeriodS;
  return period / steps;
}

}  // namespace corvane
