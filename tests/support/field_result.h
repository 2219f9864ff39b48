/*
 * Builds a quarter-annulus mesh, then computes field frames from an analytic potential, so nothing
 * is actually solved. The mesh comes first because the frames are indexed by its nodes and
 * triangles. Optional skew sectors reuse the same mesh with shifted phases, and the waveform
 * angles follow the frame count.
 */
#pragma once
// A small solved result for the field viewer and the results screen: a
// quarter annulus of rotor iron, magnets, air and stator iron meshed in
// quads of two triangles, and frames of a rotating two-pole potential with
// |B| from its gradient.
#include <cmath>
#include <memory>

#include "logic/field_quantities.h"
#include "models/numeric.h"
#include "models/simulation_result.h"

namespace corvane::testing {

struct FieldResultOptions {
  int frames = 8;
  int sectors = 0;  // skew sectors (0: none)
  int rings = 12;
  int spokes = 24;
  bool eddy = false;  // frames carry the solver's eddy-current lists
};

inline MeshData quarterAnnulus(int rings, int spokes) {
  MeshData m;
  for (int i = 0; i <= rings; ++i) {
    for (int j = 0; j <= spokes; ++j) {
      // Radii run from 20 to 50 mm over 0 to 90 degrees; both counts must be positive because they
      // divide here.
      const double r = 20 + 30.0 * i / rings, th = kPi / 2 * j / spokes;
      m.nodesXyMm.push_back(static_cast<float>(r * std::cos(th)));
      m.nodesXyMm.push_back(static_cast<float>(r * std::sin(th)));
    }
  }
  // Matches the push order above: with 24 spokes, node (1, 0) is 25.
  auto id = [&](int i, int j) { return i * (spokes + 1) + j; };
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < spokes; ++j) {
      // Both triangles run counter-clockwise, which keeps the area term in rotatingFrames
      // positive.
      for (int v : {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i, j + 1)})
        m.triangles.push_back(v);
      // Integer division sets the bands: 12 rings give iron for 0-3, magnet for 4-5, air for 6 and
      // stator iron from 7.
      const int region = i < rings / 3       ? kRegionRotorIron
                         : i < rings / 2     ? kRegionMagnet
                         : i < rings / 2 + 1 ? kRegionAir
                                             : kRegionStatorIron;
      m.regions.push_back(region);
      m.regions.push_back(region);
    }
  }
  m.nNodes = (rings + 1) * (spokes + 1);
  m.nElems = 2 * rings * spokes;
  return m;
}

inline std::vector<FieldFrame> rotatingFrames(const MeshData& m, int count, double phase, bool eddy) {
  std::vector<FieldFrame> frames;
  for (int k = 0; k < count; ++k) {
    FieldFrame f;
    f.step = k;
    // Stops one step short of a full turn, so the last frame does not repeat the first.
    f.angleElecRad = 2 * kPi * k / count;
    for (int i = 0; i < m.nNodes; ++i) {
      const double x = m.nodesXyMm[2 * i], y = m.nodesXyMm[2 * i + 1];
      const double r = std::hypot(x, y), th = std::atan2(y, x);
      f.az.push_back(static_cast<float>(0.01 * r / 50 * std::sin(2 * th - f.angleElecRad - phase)));
    }
    // |B| from the gradient of the potential, element by element.
    for (int e = 0; e < m.nElems; ++e) {
      const int* t = &m.triangles[3 * e];
      double x[3], y[3], a[3];
      for (int q = 0; q < 3; ++q) {
        // Millimetres become metres, so the gradient comes out in tesla.
        x[q] = m.nodesXyMm[2 * t[q]] * 1e-3;
        y[q] = m.nodesXyMm[2 * t[q] + 1] * 1e-3;
        a[q] = f.az[t[q]];
      }
      // Twice the signed area of the triangle; the potential is linear inside it, so one |B|
      // serves the whole element.
      const double d = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
      const double bx = ((x[2] - x[1]) * a[0] + (x[0] - x[2]) * a[1] + (x[1] - x[0]) * a[2]) / d;
      const double by = -((y[1] - y[2]) * a[0] + (y[2] - y[0]) * a[1] + (y[0] - y[1]) * a[2]) / d;
      f.bmagT.push_back(static_cast<float>(std::hypot(bx, by)));
    }
    if (eddy) {
      std::vector<float> j(static_cast<std::size_t>(m.nElems), 0.0f);
      for (int e = 0; e < m.nElems; ++e)
        if (m.regions[e] == kRegionMagnet) j[static_cast<std::size_t>(e)] = 1000.0f * static_cast<float>(e % 7 + k);
      f.jeddyAM2 = j;
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

inline std::shared_ptr<const SimulationResult> fieldResult(FieldResultOptions o = {}) {
  auto r = std::make_shared<SimulationResult>();
  r->mesh = quarterAnnulus(o.rings, o.spokes);
  r->fieldFrames = rotatingFrames(r->mesh, o.frames, 0, o.eddy);
  if (o.sectors > 0) {
    std::vector<std::vector<FieldFrame>> sectors;
    // Sector 0 has no shift and equals fieldFrames; each further one lags by 0.3 rad electrical.
    for (int s = 0; s < o.sectors; ++s) sectors.push_back(rotatingFrames(r->mesh, o.frames, 0.3 * s, o.eddy));
    r->sectorFieldFrames = std::move(sectors);
  }
  for (int k = 0; k < o.frames; ++k) {
    // Same formula as the frames' angles, so sample k belongs to frame k.
    r->waveforms.angleElecRad.push_back(2 * kPi * k / o.frames);
    r->waveforms.timeS.push_back(1e-4 * k);
  }
  return r;
}

}  // namespace corvane::testing
