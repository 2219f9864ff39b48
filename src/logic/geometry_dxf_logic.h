#pragma once
// The machine's lamination as a two-dimensional ASCII DXF drawing (release 12
// form) in millimetres: the stator iron as closed outlines with its slot
// openings (STATOR), the slots' conductor regions (COPPER), the rotor iron
// (ROTOR), the magnets (MAGNET_N, MAGNET_S; a skewed rotor's on
// MAGNET_N_SECTOR_k and MAGNET_S_SECTOR_k, k = 1 .. sectors) and the shaft.
#include <exception>
#include <string>

#include "models/geometry.h"

namespace corvane {

// The geometry cannot be drawn; `message` is its validation message.
class GeometryDxfException : public std::exception {
 public:
  explicit GeometryDxfException(std::string why) : message(std::move(why)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// The whole DXF text of `geometry` with the rotor iron turned to skew sector
// `sector` (clamped into the sectors the geometry has); every sector's
// magnets are drawn, each turned by its own sector's angle. Throws
// GeometryDxfException carrying the first validation message when the
// geometry is invalid; nothing is written then.
std::string exportGeometryDxf(const Geometry& geometry, int sector);

}  // namespace corvane
