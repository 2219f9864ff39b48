#pragma once
// Anti-aliased polygon filling into a 32-bit premultiplied ARGB pixel buffer
// (the layout of QImage::Format_ARGB32_Premultiplied), for pictures made of
// many thousands of small faces, where a general painting library spends
// most of its time setting up each polygon.
//
// Coverage is exact area: each edge adds its signed area to an accumulation
// row, and a running sum over the row gives every pixel's covered fraction
// (non-zero winding). A polygon is first clipped to the buffer, so any finite
// coordinates cost no more than the part that shows; one with a coordinate
// that is not finite is skipped.
#include <cstdint>
#include <span>
#include <vector>

#include "models/point.h"

namespace corvane {

class CoverageRaster {
 public:
  // `pixels` is not owned and must hold `height` rows of `stride` pixels,
  // `width` of them drawn; it must outlive the raster.
  CoverageRaster(std::uint32_t* pixels, int width, int height, int stride);

  // Fills the polygon (canvas pixels, x right, y down, closed implicitly) in
  // the non-premultiplied ARGB colour, source over. `grow` widens the
  // outline by that many pixels on every side (mitred corners, bevelled
  // where sharp): a fill grown by half a stroke width looks like the fill
  // and a stroke of that width in the same colour, and closes the seams
  // that anti-aliasing leaves between faces that share an edge.
  void fill(std::span<const Pt> polygon, std::uint32_t argb, double grow = 0.0);

 private:
  void addEdge(Pt a, Pt b);

  std::uint32_t* pixels_;
  int width_, height_, stride_;
  std::vector<float> acc_;  // (width + 2) per row
  std::vector<int> rowMin_, rowMax_;
  std::vector<Pt> work_, clip_;
};

// The outline moved outward by `by` pixels: each edge shifted along its
// normal, corners mitred up to twice `by` and bevelled beyond. Repeated
// points are dropped; fewer than three distinct points come back unchanged.
std::vector<Pt> grownOutline(std::span<const Pt> polygon, double by);

}  // namespace corvane
