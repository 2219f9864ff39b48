// The back-EMF of a run from its flux linkages: the exact derivative of
// the periodic series the rotor steps sample.
#pragma once

#include <cstdint>

struct FeaResultRecord;

// dx/dt at the n samples x[k] = x(k T / n) of a signal periodic over
// `period_s` (T), exactly for every harmonic the samples resolve (1 to
// (n - 1) / 2; the even count's Nyquist harmonic has no derivative at the
// samples): the derivative of the trigonometric interpolant, by a direct
// transform (n^2 products). A difference quotient would scale harmonic h by
// sin(2 pi h / n) / (2 pi h / n). n < 1 writes nothing; a period that is not
// positive, or n <= 2, gives zeros.
void periodic_derivative(const double* x, int32_t n, double period_s, double* out);

// e = -d(psi)/dt of the three phases of `record` at `speed_rpm`: the exact
// derivative of the flux linkage over the electrical period that the steps
// sample without repeating a sample (1 s when the speed gives no
// frequency). The field does not depend on the speed, so this is all a run
// at another speed would give differently.
void derive_back_emf(FeaResultRecord& record, double speed_rpm);
