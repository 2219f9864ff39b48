/*
 * Carries a changed slot or pole-pair count over into the winding's coil pitch.
 */
#include "providers/design_providers.h"

#include "logic/design_calculations.h"

namespace corvane {

void GeometryNotifier::update(const Geometry& g) {
  // A copy, because the old counts are still compared after set() has replaced the value.
  const Geometry previous = value();
  set(g);
  if (g.slots == previous.slots && g.polePairs == previous.polePairs) return;
  const WindingConfig& config = winding_.value();
  const int pitch = derivedCoilPitch(g.slots, g.polePairs, config.layers);
  if (pitch != config.coilPitch) winding_.set(config.copyWith({.coilPitch = pitch}));
}

}  // namespace corvane
