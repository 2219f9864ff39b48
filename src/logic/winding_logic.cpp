#include "logic/winding_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "logic/machine_rules.h"
#include "models/numeric.h"

namespace corvane {

namespace {

using i64 = std::int64_t;

// Phase and sign of the six 60-degree belts, belt 0 starting at 0 degrees:
// A+, C-, B+, A-, C+, B-.
constexpr std::array<int, 6> kBeltPhase = {0, 2, 1, 0, 2, 1};
constexpr std::array<int, 6> kBeltSign = {+1, -1, +1, -1, +1, -1};

i64 gcd64(i64 a, i64 b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const i64 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int saturateToInt(i64 v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

bool slotCountInRange(int slots) { return slots >= 1 && slots <= kMaxWindingSlots; }

// max(1, round(Q / poles)) in real arithmetic; an infinite or undefined ratio
// (no poles) gives 1.
int fullPitchOf(double slots, double poles) {
  const auto rounded = toIntChecked(roundHalfAway(slots / poles));
  return rounded ? std::max(1, *rounded) : 1;
}

int oddFullPitchOf(double slots, double poles) {
  int c = fullPitchOf(slots, poles);
  if (c % 2 == 0) c -= 1;
  return std::max(c, 1);
}

// The phase counts of the even slots are equal and positive: the test behind
// every odd positive single-layer pitch.
bool evenSlotsBalanced(int slots, int polePairs) {
  if (!slotCountInRange(slots) || slots % 2 != 0) return false;
  const PhaseSigns ps = phaseAssignment(slots, polePairs);
  std::array<int, 3> count{};
  for (int s = 0; s < slots; s += 2) ++count[static_cast<std::size_t>(ps.phase[static_cast<std::size_t>(s)])];
  return count[0] > 0 && count[0] == count[1] && count[1] == count[2];
}

std::vector<int> pitchOptions(int slots, int polePairs) {
  const int limit = std::min(std::max(slots / 2, 1), 96);
  std::vector<int> options;
  if (evenSlotsBalanced(slots, polePairs)) {
    for (int pitch = 1; pitch <= limit; pitch += 2) options.push_back(pitch);
  }
  if (options.empty()) options.push_back(oddFullPitchOf(slots, static_cast<double>(poleCount64(polePairs))));
  return options;
}

// A single layer's sides as laid, the way the field solver winds its slots:
// an even slot holds the side that starts a coil (its own belt), an odd slot
// the side that ends the coil started max(pitch, 1) slots before (that
// slot's belt, reversed). Every slot holds one side of N turns.
PhaseSigns laySingleLayer(const PhaseSigns& belts, int slots, int coilPitch) {
  PhaseSigns laid = belts;
  if (slots < 1 || belts.phase.size() != static_cast<std::size_t>(slots) || belts.sign.size() != belts.phase.size())
    return laid;
  const i64 pitch = std::max(coilPitch, 1);
  for (int s = 1; s < slots; s += 2) {
    i64 back = (static_cast<i64>(s) - pitch) % slots;
    if (back < 0) back += slots;
    const auto from = static_cast<std::size_t>(back);
    laid.phase[static_cast<std::size_t>(s)] = belts.phase[from];
    laid.sign[static_cast<std::size_t>(s)] = -belts.sign[from];
  }
  return laid;
}

// Phase A's factors from a single layer's laid sides: the winding factor of
// harmonic n is the length of the sides' phasor sum over their count; kd of
// the go sides (the even slots) alone is what the MMF ratios divide by, so
// that the fundamental's ratio is the pitch factor as for a double layer.
// Belts alone (kd kp) would count both sides of every slot pair, which a
// single layer does not have: 36 slots, 6 poles give 0.933 where the laid
// coils, one per pole and phase in phase, give 0.966.
struct LaidFactors {
  double kw = 0.0;
  double kdGo = 0.0;
};

LaidFactors singleLayerFactors(int slots, int polePairs, const PhaseSigns& laid, int harmonic) {
  LaidFactors f;
  if (slots < 1 || laid.phase.size() != static_cast<std::size_t>(slots) || laid.sign.size() != laid.phase.size())
    return f;
  const double scale = static_cast<double>(poleCount64(polePairs)) * harmonic * kPi;
  double c = 0.0;
  double s = 0.0;
  double cGo = 0.0;
  double sGo = 0.0;
  int sides = 0;
  int goSides = 0;
  for (int q = 0; q < slots; ++q) {
    const auto k = static_cast<std::size_t>(q);
    if (laid.phase[k] != 0) continue;
    const int sign = laid.sign[k];
    const double alpha = scale * static_cast<double>(q) / slots;
    c += sign * std::cos(alpha);
    s += sign * std::sin(alpha);
    ++sides;
    if (q % 2 == 0) {
      cGo += sign * std::cos(alpha);
      sGo += sign * std::sin(alpha);
      ++goSides;
    }
  }
  if (sides > 0) f.kw = std::sqrt(c * c + s * s) / sides;
  if (goSides > 0) f.kdGo = std::sqrt(cGo * cGo + sGo * sGo) / goSides;
  return f;
}

}  // namespace

int _gcd(int a, int b) { return saturateToInt(gcd64(a, b)); }

PhaseSigns phaseAssignment(int slots, int polePairs) {
  PhaseSigns ps;
  if (!slotCountInRange(slots)) return ps;
  const auto n = static_cast<std::size_t>(slots);
  ps.phase.assign(n, 0);
  ps.sign.assign(n, +1);
  const double step = polePairs * 360.0;
  for (int i = 0; i < slots; ++i) {
    double theta = std::fmod(step * i / slots, 360.0);
    if (theta < 0) theta += 360.0;
    // theta is in [0, 360), so the belt is a small non-negative number.
    const int belt = floorMod(static_cast<int>(std::floor(theta / 60.0)), 6);
    ps.phase[static_cast<std::size_t>(i)] = kBeltPhase[static_cast<std::size_t>(belt)];
    ps.sign[static_cast<std::size_t>(i)] = kBeltSign[static_cast<std::size_t>(belt)];
  }
  return ps;
}

PhaseSigns laidPhaseSigns(int slots, int polePairs, int coilPitch, WindingLayers layers) {
  PhaseSigns belts = phaseAssignment(slots, polePairs);
  return layers == WindingLayers::single ? laySingleLayer(belts, slots, coilPitch) : belts;
}

double distributionFactor(int slots, int polePairs, const std::vector<int>& phase, const std::vector<int>& sign,
                          int harmonic) {
  if (slots == 0) return 0.0;
  const std::size_t count = std::min(phase.size(), sign.size());
  double c = 0.0;
  double s = 0.0;
  int m = 0;
  const double scale = static_cast<double>(poleCount64(polePairs)) * harmonic * kPi;
  for (std::size_t j = 0; j < count; ++j) {
    if (phase[j] != 0) continue;
    const double alpha = scale * static_cast<double>(j) / slots;
    c += sign[j] * std::cos(alpha);
    s += sign[j] * std::sin(alpha);
    ++m;
  }
  if (m == 0) return 0.0;
  return std::sqrt(c * c + s * s) / m;
}

double pitchFactor(int slots, int poles, int pitch, int harmonic) {
  const double y = std::max(pitch, 1);
  const double slotsPerPole = static_cast<double>(slots) / poles;
  const double f = std::fabs(std::sin(harmonic * (y / slotsPerPole) * kPi / 2.0));
  // No slots or no poles leave no pitch to rate; -0 reads as 0.
  if (!std::isfinite(f) || f == 0.0) return 0.0;
  return f;
}

bool isWindingFeasible(int slots, int polePairs) {
  if (floorMod(slots, 3) != 0 || polePairs <= 0 || polePairs >= slots) return false;
  if (!slotCountInRange(slots)) return false;
  const i64 q = slots;
  const i64 p = polePairs;
  if ((q / gcd64(q, p)) % 3 != 0) return false;
  if ((6 * p / gcd64(q, 6 * p)) % 3 == 0) return false;
  const PhaseSigns ps = phaseAssignment(slots, polePairs);
  std::array<int, 3> count{};
  for (int ph : ps.phase) ++count[static_cast<std::size_t>(ph)];
  if (count[0] < 1 || count[0] != count[1] || count[1] != count[2]) return false;
  return distributionFactor(slots, polePairs, ps.phase, ps.sign, 1) > 0.3;
}

bool singleLayerPitchFeasible(int slots, int polePairs, int pitch) {
  if (slots % 2 != 0 || pitch <= 0 || pitch % 2 == 0) return false;
  return evenSlotsBalanced(slots, polePairs);
}

int fullPitchSlots(int slots, int poles) { return fullPitchOf(slots, poles); }

int oddFullPitchSlots(int slots, int poles) { return oddFullPitchOf(slots, poles); }

int singleLayerPitch(int slots, int poles) {
  const int c = oddFullPitchSlots(slots, poles);
  if (singleLayerPitchFeasible(slots, poles / 2, c)) return c;
  std::vector<int> options = pitchOptions(slots, poles / 2);
  const int full = fullPitchSlots(slots, poles);
  std::stable_sort(options.begin(), options.end(), [full](int a, int b) {
    return std::llabs(static_cast<i64>(a) - full) < std::llabs(static_cast<i64>(b) - full);
  });
  return options.front();
}

std::vector<int> singleLayerPitchOptions(int slots, int polePairs) { return pitchOptions(slots, polePairs); }

int parallelPathUnit(int slots, int polePairs) { return saturateToInt(gcd64(slots, poleCount64(polePairs))); }

std::string WindingLayout::qLabel() const {
  const i64 q = slots;
  const i64 den = 3 * static_cast<i64>(poles);
  const i64 g = gcd64(q, den);
  if (g == 0) return std::to_string(q) + "/" + std::to_string(den);
  return std::to_string(q / g) + "/" + std::to_string(den / g);
}

WindingLayout computeWinding(int slots, int polePairs, int coilPitch, WindingLayers layers, int parallelPaths) {
  WindingLayout w;
  w.slots = slots;
  w.poles = poleCount(polePairs);
  w.coilPitch = coilPitch;
  w.layers = layers;
  w.parallelPaths = parallelPaths;
  w.feasible = isWindingFeasible(slots, polePairs);
  // The slots as laid: a single layer's odd slots hold the return sides of
  // the coils laid into them, so the layout shows what the solver winds, not
  // the slot's own belt.
  PhaseSigns ps = laidPhaseSigns(slots, polePairs, coilPitch, layers);

  const int poles = w.poles;
  if (layers == WindingLayers::single) {
    for (int n = 1; n <= kWindingHarmonics; ++n) w.kw[n] = singleLayerFactors(slots, polePairs, ps, n).kw;
  } else {
    // Each slot's upper side starts a coil and its lower side ends the one
    // from coilPitch slots before: the laid sides' factor is kd kp exactly.
    for (int n = 1; n <= kWindingHarmonics; ++n) {
      w.kw[n] = distributionFactor(slots, polePairs, ps.phase, ps.sign, n) * pitchFactor(slots, poles, coilPitch, n);
    }
  }

  w.singleLayerPitchOk = w.feasible && singleLayerPitchFeasible(slots, polePairs, coilPitch);

  // Split each phase's coil sides among the parallel paths, in slot order; a
  // single-layer coil starts on an even slot and returns coilPitch slots on.
  const std::size_t count = ps.phase.size();
  w.path.assign(count, 0);
  const bool single = layers == WindingLayers::single;
  std::vector<std::size_t> members;
  members.reserve(count);
  for (int phi = 0; phi < 3; ++phi) {
    members.clear();
    for (std::size_t s = 0; s < count; s += single ? 2 : 1) {
      if (ps.phase[s] == phi) members.push_back(s);
    }
    const double m = static_cast<double>(members.size());
    for (std::size_t l = 0; l < members.size(); ++l) {
      const int d = parallelPaths >= 2 ? static_cast<int>(std::floor(parallelPaths * static_cast<double>(l) / m)) : 0;
      const std::size_t s = members[l];
      w.path[s] = d;
      if (single) {
        const i64 back = (static_cast<i64>(s) + coilPitch) % static_cast<i64>(count);
        w.path[static_cast<std::size_t>(back < 0 ? back + static_cast<i64>(count) : back)] = d;
      }
    }
  }
  w.phase = std::move(ps.phase);
  w.sign = std::move(ps.sign);
  for (const auto& [order, pu] : threePhaseMmfPu(w, mmfHighestOrder(slots, polePairs))) {
    if (pu >= kMmfShownShare * 0.999) w.mmfPu.emplace(order, pu);
  }
  return w;
}

int mmfHighestOrder(int slots, int polePairs) {
  const i64 p = std::max(polePairs, 1);
  const i64 top = std::max<i64>(6 * p, static_cast<i64>(std::max(slots, 0)) + p);
  return static_cast<int>(std::min<i64>(top, kMaxMmfOrder));
}

std::map<int, double> threePhaseMmfPu(const WindingLayout& layout, int highestOrder) {
  std::map<int, double> out;
  const int q = layout.slots;
  const int p = layout.poles / 2;
  if (!layout.feasible || q < 1 || p < 1 || layout.phase.size() != static_cast<std::size_t>(q) ||
      layout.sign.size() != static_cast<std::size_t>(q)) {
    return out;
  }
  using C = std::complex<double>;
  // Balanced phase currents A, B, C; each slot's current the sum of its sides.
  const C phaseCurrent[3] = {std::polar(1.0, 0.0), std::polar(1.0, -2.0 * kPi / 3.0), std::polar(1.0, 2.0 * kPi / 3.0)};
  const bool single = layout.layers == WindingLayers::single;
  const int pitch = std::max(layout.coilPitch, 1);
  std::vector<C> slotCurrent(static_cast<std::size_t>(q));
  for (int s = 0; s < q; ++s) {
    const auto i = static_cast<std::size_t>(s);
    slotCurrent[i] = static_cast<double>(layout.sign[i]) * phaseCurrent[layout.phase[i] % 3];
    if (!single) {
      const auto back = static_cast<std::size_t>(((s - pitch) % q + q) % q);
      slotCurrent[i] -= static_cast<double>(layout.sign[back]) * phaseCurrent[layout.phase[back] % 3];
    }
  }
  const double sides = single ? q : 2.0 * q;
  // exp(-j 2 pi k / Q) for k = 0..Q-1: the slot angles' powers by index.
  std::vector<C> root(static_cast<std::size_t>(q));
  for (int k = 0; k < q; ++k) root[static_cast<std::size_t>(k)] = std::polar(1.0, -2.0 * kPi * k / q);
  for (int nu = 1; nu <= highestOrder; ++nu) {
    C forward = 0.0, backward = 0.0;
    for (int s = 0; s < q; ++s) {
      const auto k = static_cast<std::size_t>((static_cast<i64>(nu) * s) % q);
      forward += slotCurrent[static_cast<std::size_t>(s)] * root[k];
      backward += slotCurrent[static_cast<std::size_t>(s)] * std::conj(root[k]);
    }
    out.emplace(nu, (std::abs(forward) + std::abs(backward)) / sides * p / nu);
  }
  return out;
}

}  // namespace corvane
