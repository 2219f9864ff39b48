#pragma once
// Windage loss of a rotor turning in the airgap, from the Taylor number of the
// gap flow and a two-regime skin-friction law. Lengths in metres, speed in
// rpm, air temperature in degrees Celsius, loss in W; no multiplier applied.
namespace corvane {

// Loss of a rotor of outside diameter `rotorOdM` and length `stackM` turning at
// `speedRpm` in a gap `airgapM` (at least 1e-5 m); 0 at zero or negative speed.
double windageLossW(double airgapM, double rotorOdM, double speedRpm, double stackM, double airTempC);

}  // namespace corvane
