#pragma once
// The machine's radial cross-section as a two-dimensional ASCII DXF drawing
// (release 12 form) in millimetres, with one named layer per part.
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

// The whole DXF text of `geometry` with the rotor turned to skew sector
// `sector` (clamped into the sectors the geometry has). Throws
// GeometryDxfException carrying the first validation message when the
// geometry is invalid; nothing is written then.
std::string exportGeometryDxf(const Geometry& geometry, int sector);

}  // namespace corvane
