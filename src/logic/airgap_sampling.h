#pragma once
// The airgap flux density of one solved field, read on the circle through the
// middle of the mechanical gap.
//
// Taking every air element's own value at its centroid mixes elements of
// several radii (each layer across the gap, the slot openings, the air beside
// the magnets): sorted by angle they give pairs of near-equal angles and jumps
// of the size of the field's radial change at each slot opening. One circle
// and one sample per angle give a curve that converges as the mesh is refined.
#include <cstdint>
#include <vector>

#include "logic/waveform_logic.h"
#include "solver/mesh/airgap_band.h"  // airgapMidRadius, the circle sampled

namespace corvane {

// The triangles of a solved field: node coordinates (x0, y0, x1, ...; any
// length unit), three node indices per element, and the element's flux
// density components (T). Nothing is owned.
struct FieldTriangles {
  const std::vector<double>& nodesXy;
  const std::vector<std::int32_t>& triangles;
  const std::vector<double>& bx;
  const std::vector<double>& by;
};

// Br and Bt on the circle of `radius` at each of `anglesDeg` (mechanical
// degrees), in the order given. At each angle the flux density is that of the
// element holding the point, or the mean of the elements it lies between when
// it falls on an edge or a node (the field is constant in each element). An
// angle that no element holds is left out, and so is every angle for a radius
// that is not positive and finite; an element with a node index out of range
// is passed over.
AirgapSamples sampleAirgapCircle(const FieldTriangles& field, double radius, const std::vector<double>& anglesDeg);

// The airgap field over one electrical period from a mesh of one periodic
// sector (mechanical angles 0 .. 360/gcd(slots, 2 pole pairs)): electrical
// angles 0, step, 2 step, ... below 360, each read in the sector at its
// mechanical angle taken back into the sector, with the sign of the sector it
// lies in (anti-periodic sectors alternate; components are never mixed).
// Pole pairs below 1 count as 1; nothing for a step that is not positive or
// that gives more than 2^20 samples.
AirgapSamples airgapOverElecPeriod(const FieldTriangles& field, double radius, int polePairs, int slots,
                                   double stepElecDeg);

}  // namespace corvane
