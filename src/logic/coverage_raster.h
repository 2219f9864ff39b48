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
  // `width` of them drawn; it must outlive the raster. Only the rows from
  // rowBegin up to rowEnd (all when negative) are written.
  CoverageRaster(std::uint32_t* pixels, int width, int height, int stride, int rowBegin = 0, int rowEnd = -1);

  // Fills the polygon (canvas pixels, x right, y down, closed implicitly) in
  // the non-premultiplied ARGB colour, source over. `grow` widens the
  // outline by that many pixels on every side (mitred corners, bevelled
  // where sharp): a fill grown by half a stroke width looks like the fill
  // and a stroke of that width in the same colour, and closes the seams
  // that anti-aliasing leaves between faces that share an edge.
  void fill(std::span<const Pt> polygon, std::uint32_t argb, double grow = 0.0);

 private:
  void addEdge(Pt a, Pt b);
  void clipToBuffer();
  void fillClipped(std::uint32_t argb);

  std::uint32_t* pixels_;
  int width_, height_, stride_;
  int rowBegin_, rowEnd_;
  std::vector<float> acc_;  // the current polygon's block, accStride_ per row
  int accX0_ = 0, accY0_ = 0, accStride_ = 0;
  std::vector<int> rowMin_, rowMax_;
  std::vector<Pt> work_, clip_;
};

// One polygon of a list: `count` points from `first`, filled in `color`.
struct RasterFace {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t color = 0;
};

// Fills the faces in order (later ones over earlier ones), each polygon's
// points multiplied by `scale` and grown by `grow`. The buffer is cut into
// up to `threads` horizontal bands filled at the same time, each band going
// through every face in order: the picture is the same for any count.
void fillFaces(std::uint32_t* pixels, int width, int height, int stride, std::span<const Pt> points,
               std::span<const RasterFace> faces, double scale, double grow, int threads);

// The outline moved outward by `by` pixels: each edge shifted along its
// normal, corners mitred up to twice `by` and bevelled beyond. Repeated
// points are dropped; fewer than three distinct points come back unchanged.
std::vector<Pt> grownOutline(std::span<const Pt> polygon, double by);

}  // namespace corvane
