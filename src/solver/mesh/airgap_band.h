#pragma once
// The airgap as a band of radii, written once for the field solver and the
// application alike: the stator's surface faces the gap, and the gap lies
// inside it for an inner rotor and outside it for an outer rotor.
// Header-only and built on the language alone, so that the solver's torque
// annulus, its mesh classifier, the application's drawings and the
// airgap samples of a result all bound the same band. Lengths in any one
// unit (the callers' own: m in the solver, mm in the design records).
namespace corvane {

// The airgap between radii `inner` and `outer` (inner <= outer for a gap of
// non-negative length).
struct AirgapBand {
  double inner = 0.0;
  double outer = 0.0;
};

// Radius of the stator surface that faces the gap: half the stator's inner
// diameter for an inner rotor, half its outer diameter for an outer rotor.
constexpr double statorGapRadius(double statorInnerD, double statorOuterD, bool outerRotor) {
  return outerRotor ? statorOuterD / 2.0 : statorInnerD / 2.0;
}

// The band of length `airgap` beside the stator surface at `statorRadius`:
// (r - g, r) for an inner rotor, (r, r + g) for an outer rotor.
constexpr AirgapBand airgapBand(double statorRadius, double airgap, bool outerRotor) {
  return outerRotor ? AirgapBand{statorRadius, statorRadius + airgap} : AirgapBand{statorRadius - airgap, statorRadius};
}

// The band of a machine given by its stator diameters.
constexpr AirgapBand airgapBand(double statorInnerD, double statorOuterD, double airgap, bool outerRotor) {
  return airgapBand(statorGapRadius(statorInnerD, statorOuterD, outerRotor), airgap, outerRotor);
}

// Radius of the circle through the middle of the gap: the stator surface
// moved half the gap towards the rotor.
constexpr double airgapMidRadius(double statorInnerD, double statorOuterD, double airgap, bool outerRotor) {
  const double stator = statorGapRadius(statorInnerD, statorOuterD, outerRotor);
  return outerRotor ? stator + airgap / 2.0 : stator - airgap / 2.0;
}

}  // namespace corvane
