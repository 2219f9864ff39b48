#pragma once
// Harmonic content of one sampled electrical period, for the spectrum chart.
#include <map>
#include <vector>

namespace corvane {

// Peak amplitude of each harmonic order 1 .. min(n div 2, 24) of the n samples
// `samples` (one period, equally spaced), by a direct sum with the factor 2/n
// for every order, the order n/2 included. Fewer than two samples give an
// empty map.
std::map<int, double> harmonicSpectrum(const std::vector<double>& samples);

}  // namespace corvane
