#pragma once
// Whether the figures of a design can be read. A design whose geometry fails
// validation, whose coil does not fit its slot or breaks a floor of its slot
// (field_limits.h) has no masses, resistance or fills: computed anyway they
// read negative (a stator core of -1.5 kg) or past any meaning (a copper
// fill of 1.56e9 %), so every read-out of them shows a dash instead.
#include <optional>
#include <string>

#include "logic/coil_logic.h"
#include "models/design_config.h"
#include "models/geometry.h"

namespace corvane {

// Why the design's figures are withheld: the geometry's validation message,
// the floor that is broken (its field's text: a winding colder than its
// conductor allows, reached by changing the conductor; a coil that leaves
// its slot no room), "Coil does not fit the slot" (a conductor that the
// packing does not place, or a fill past 100 %), or nothing when every
// figure stands.
std::optional<std::string> figuresWithheldReason(const Geometry& geometry, const WindingConfig& winding,
                                                 const CoilConfig& coilConfig, const MachineMaterials& materials,
                                                 const OperatingPoint& op, const CoilResult& coil);

}  // namespace corvane
