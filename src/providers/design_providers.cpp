#include "providers/design_providers.h"

#include <algorithm>
#include <limits>

#include "logic/winding_logic.h"

namespace corvane {

int derivedCoilPitch(int slots, int polePairs, WindingLayers layers) {
  const long long poles2 = 2LL * polePairs;
  const int poles =
      static_cast<int>(std::clamp<long long>(poles2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  if (layers == WindingLayers::single) return singleLayerPitch(slots, poles);
  // Below 2 slots the range 1 .. Q div 2 is empty: the pitch stays 1.
  const int upper = std::max(slots / 2, 1);
  return std::clamp(fullPitchSlots(slots, poles), 1, upper);
}

void GeometryNotifier::update(const Geometry& g) {
  const Geometry previous = value();
  set(g);
  if (g.slots == previous.slots && g.polePairs == previous.polePairs) return;
  const WindingConfig& config = winding_.value();
  const int pitch = derivedCoilPitch(g.slots, g.polePairs, config.layers);
  if (pitch != config.coilPitch) winding_.set(config.copyWith({.coilPitch = pitch}));
}

}  // namespace corvane
