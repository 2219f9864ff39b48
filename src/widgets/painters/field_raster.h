#pragma once
// The pieces of the flux-density picture, each usable on its own so that the
// field viewer can keep what does not change between two paints:
//  - nodal averages of the element values and their Turbo colours;
//  - a rasteriser of the shaded elements (four flat sub-triangles each, or one
//    grey triangle) straight into a 32-bit image, without anti-aliasing, so
//    neighbouring sub-triangles meet without seams and every covered pixel
//    holds exactly the sub-triangle's colour;
//  - the flux-line segments (iso-lines of the nodal potential) of a frame.
#include <cstdint>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QRgb>

#include "models/simulation_result.h"

namespace corvane {

// The mean |value| of the elements around each node, summed in 32-bit floats;
// with `greyNonMagnet` only magnet elements count. Nodes no counted element
// touches hold 0.
std::vector<float> nodalAverages(const MeshData& mesh, const std::vector<float>& values, bool greyNonMagnet);

// turbo(average × u) of each node.
std::vector<QRgb> nodalColours(const std::vector<float>& averages, double u);

// An affine map from millimetres to the pixels of the target image:
// X = ax·x + bx, Y = ay·y + by.
struct MeshToPixels {
  double ax = 1, bx = 0, ay = -1, by = 0;
};

// Fills every element of `mesh` into `image` (Format_ARGB32_Premultiplied or
// Format_RGB32): grey elements (region code not 2, when `greyNonMagnet`) in
// 0xFF2A2A2A, the others as four flat sub-triangles whose colours come from
// `colours` (one per node) by the per-channel integer means. A pixel is
// painted when its centre lies inside a sub-triangle; on a shared edge exactly
// one of the two neighbours paints it. Pixels outside the mesh are left as
// they were.
void rasteriseField(QImage& image, const MeshData& mesh, const std::vector<QRgb>& colours, bool greyNonMagnet,
                    const MeshToPixels& map);

// The per-channel integer mean floor((a + b) / 2) of two ARGB colours.
QRgb midColour(QRgb a, QRgb b);
// The flat colour of a sub-triangle with corner colours (a, b, c).
QRgb flatColour(QRgb a, QRgb b, QRgb c);

// Flux-line segments in millimetres: for each of the 39 levels between the
// smallest and the largest potential (the extremes excluded), the segment
// between the first two edge crossings of every element the level crosses.
// Empty when the potentials span less than 1e-12 (or there are none).
std::vector<QLineF> fluxLineSegments(const MeshData& mesh, const std::vector<float>& az);

}  // namespace corvane
