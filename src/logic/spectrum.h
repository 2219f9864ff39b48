#pragma once
// Harmonic content of one sampled electrical period, for the spectrum chart.
#include <cstddef>
#include <map>
#include <vector>

namespace corvane {

// Peak amplitude of each harmonic order 1 .. min(n div 2, 24) of the n samples
// `samples` (one period, equally spaced), by a direct sum with the factor 2/n
// for every order, the order n/2 included. Fewer than two samples give an
// empty map.
std::map<int, double> harmonicSpectrum(const std::vector<double>& samples);

// The highest order that n samples of a period resolve: n div 3. Sampling
// folds order n - k onto order k, so an order k reads the machine's own only
// while n - k lies well above the orders the machine carries; past about a
// third of n the folded slot harmonics dominate (at 40 rotor steps the 17th
// reads ten times its value at 240 steps, the 23rd folded onto it).
int resolvedHarmonicOrder(std::size_t samples);

// harmonicSpectrum without the orders above resolvedHarmonicOrder.
std::map<int, double> resolvedHarmonicSpectrum(const std::vector<double>& samples);

}  // namespace corvane
