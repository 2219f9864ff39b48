#pragma once
// The winding screen's edits as functions of the stored record: each returns
// the record that replaces the current one. Kept apart from the widgets so
// that their set arithmetic is tested on its own.
#include <vector>

#include "models/design_config.h"

namespace corvane {

// A new layer choice: a single layer takes its own pitch at once (a double
// layer keeps the pitch); a path count the new layers cannot carry drops to
// the largest feasible count below it (or the smallest), and shown paths at or
// above the new count leave the shown set.
WindingConfig windingWithLayers(const WindingConfig& current, WindingLayers layers, int slots, int polePairs);

// A new parallel-path count: shown paths below it stay, newly added paths are
// shown. An empty set means every path.
WindingConfig windingWithPaths(const WindingConfig& current, int count);

// Path chip i tapped with `count` stored paths: i toggled in the shown set
// (an empty stored set counts as every path).
WindingConfig windingWithPathToggled(const WindingConfig& current, int path, int count);

// Phase chip tapped: the phase leaves or joins the shown phases.
WindingConfig windingWithPhaseToggled(const WindingConfig& current, int phase);

// Where a stepper over `options` stands for `value`: its index, else the
// largest index whose option is <= value, else 0.
int listedStepperIndex(const std::vector<int>& options, int value);

// The upper bound of the double-layer pitch stepper: slots div 2 within 1..96.
int doubleLayerPitchMax(int slots);

}  // namespace corvane
