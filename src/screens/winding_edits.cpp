/*
 * Computes new winding records from a current one without changing it. The shown paths are
 * zero-based indices, and an empty stored set is first written out as all paths, so that adding or
 * removing one member has a definite starting point.
 */
#include "screens/winding_edits.h"

#include <algorithm>

#include "logic/design_calculations.h"
#include "logic/winding_logic.h"
#include "models/field_limits.h"

namespace corvane {

namespace {

// Capped at the largest path count a form accepts, so a huge stored count cannot build a huge set;
// zero or less gives an empty set.
OrderedIntSet allPaths(int count) {
  OrderedIntSet all;
  const int n = std::min(count, static_cast<int>(field_limits::kParallelPaths.max));
  for (int i = 0; i < n; ++i) all.push_back(i);
  return all;
}

OrderedIntSet shownOrAll(const WindingConfig& c, int count) {
  return c.visibleParallelPaths.empty() ? allPaths(count) : c.visibleParallelPaths;
}

OrderedIntSet below(const OrderedIntSet& set, int n) {
  OrderedIntSet kept;
  for (int p : set)
    if (p < n) kept.push_back(p);
  return kept;
}

OrderedIntSet toggled(OrderedIntSet set, int member) {
  const auto it = std::find(set.begin(), set.end(), member);
  if (it != set.end()) {
    set.erase(it);
  } else {
    set.push_back(member);
  }
  return orderedSetFrom(set);
}

}  // namespace

WindingConfig windingWithLayers(const WindingConfig& current, WindingLayers layers, int slots, int polePairs) {
  WindingConfig c = current.copyWith({.layers = layers});
  if (layers == WindingLayers::single)
    c = c.copyWith({.coilPitch = derivedCoilPitch(slots, polePairs, WindingLayers::single)});
  // The search keeps the last option not above the current count, so it relies on the options
  // rising. With options 1, 2, 4 and a count of 3 it picks 2, and shown paths {0, 2} become {0}.
  // With no options the count stays.
  const std::vector<int> options = feasibleParallelPaths(slots, polePairs, layers);
  if (!options.empty() && std::find(options.begin(), options.end(), c.parallelPaths) == options.end()) {
    int n = options.front();
    for (int o : options)
      if (o <= current.parallelPaths) n = o;
    c = c.copyWith({.parallelPaths = n, .visibleParallelPaths = below(shownOrAll(current, current.parallelPaths), n)});
  }
  return c;
}

WindingConfig windingWithPaths(const WindingConfig& current, int count) {
  const int old = current.parallelPaths;
  // Going from 2 paths to 4 with {1} shown gives {1, 2, 3}; going from 4 to 2 with {0, 3} shown
  // gives {0}.
  OrderedIntSet visible = below(shownOrAll(current, old), count);
  const int n = std::min(count, static_cast<int>(field_limits::kParallelPaths.max));
  for (int p = std::max(old, 0); p < n; ++p) visible.push_back(p);
  return current.copyWith({.parallelPaths = count, .visibleParallelPaths = orderedSetFrom(visible)});
}

WindingConfig windingWithPathToggled(const WindingConfig& current, int path, int count) {
  return current.copyWith({.visibleParallelPaths = toggled(shownOrAll(current, count), path)});
}

WindingConfig windingWithPhaseToggled(const WindingConfig& current, int phase) {
  return current.copyWith({.visiblePhases = toggled(current.visiblePhases, phase)});
}

int listedStepperIndex(const std::vector<int>& options, int value) {
  // With options 1, 2, 4 a value of 3 gives index 1.
  int index = 0;
  for (int i = 0; i < static_cast<int>(options.size()); ++i) {
    if (options[i] == value) return i;
    if (options[i] <= value) index = i;
  }
  return index;
}

int doubleLayerPitchMax(int slots) { return std::clamp(slots / 2, 1, 96); }

}  // namespace corvane
