#pragma once
// The numbers behind the performance contour map: scattered map points
// interpolated onto a regular 100 x 100 grid by inverse-distance weighting
// within a data-driven radius, and the marching-squares cases of the
// iso-lines. No drawing here (see widgets/contour_map).
//
// Distances are normalised: the speed and torque differences are divided by
// the axis ranges, so both axes count alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logic/performance_logic.h"
#include "models/performance_config.h"

namespace corvane {

inline constexpr int kContourGridNodes = 100;

struct ContourGrid {
  int n = kContourGridNodes;
  // Row j (torque node j, lowest first), column i (speed node i, lowest
  // first) at values[j * n + i]; NaN marks a node without data.
  std::vector<double> values;
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;  // axis ranges
  double vMin = 0, vMax = 1;                      // value range, 0..1 when no node differs
  // Per node as `values` (empty for an empty grid): the limit of the solved
  // points past a limit that lie there, where the map has no value;
  // SweepLimit::none elsewhere.
  std::vector<SweepLimit> pastLimit;

  double at(int i, int j) const { return values[static_cast<std::size_t>(j) * n + i]; }
  double xNode(int i) const { return xMin + i * (xMax - xMin) / (n - 1); }
  double yNode(int j) const { return yMin + j * (yMax - yMin) / (n - 1); }
  friend bool operator==(const ContourGrid&, const ContourGrid&) = default;
};

// The axis ranges of the points: smallest to largest speed and torque, a
// single speed widened by 100 rpm and a single torque by 10 N·m each way.
// Empty points give 0..1 on both axes. The points past a limit, when given,
// widen the ranges as the map's own, so that the speeds and torques the map
// leaves out stay on its axes.
struct ContourRanges {
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};
ContourRanges contourRanges(const std::vector<PerformanceMapPoint>& points,
                            const std::vector<PastLimitPoint>& pastLimit = {});

// The search radius: 2.8 times the median (the upper middle for an even
// count) of the finite distances from each point to its nearest other point;
// 0.6 with fewer than two points or without a finite distance.
double contourInterpRadius(const std::vector<PerformanceMapPoint>& points, const ContourRanges& ranges);

// What becomes of the nodes the search radius leaves without a value.
enum class ContourFill {
  // They stay NaN ("no data"): the radius alone decides.
  radiusOnly,
  // Those inside the solved region get a value too: a node whose torque lies
  // within the torque span of the nearest solved speed at or below its speed
  // and within that of the nearest at or above it takes the 1/d^3 weighted
  // mean of the points of those one or two speeds (points with a speed,
  // torque or value that is not finite count for nothing). Where the points
  // bunch along torque (several phase advances at each speed) the radius is
  // shorter than half the gap between speeds, and the map would otherwise
  // fall apart into islands. A grid the radius already covers is unchanged.
  solvedRegion,
};

// The grid of `field` over the points. A node that lies on a point (distance
// below 1e-10) takes the first such point's value; otherwise the 1/d^3
// weighted mean of the points within the radius, in list order, when the
// nearest lies within 0.95 radius; else NaN, unless `fill` gives it a value.
// Uses a bucket index so that each node visits only the points near it; the
// values are exactly those of buildContourGridLiteral.
//
// Points of a single speed (a sweep cancelled within its first speed) are no
// area: the grid holds a strip of them, the nodes within 6 % of the speed
// range of their speed and within their torque span, each with the value
// interpolated linearly in torque between the two solved torques around it.
//
// With points past a limit, a node that lies within what the solved speeds
// around it solved (from the lower of their lowest torques to the higher of
// their highest, over the map's points and those past a limit together) but
// outside the map's own solved region (as `solvedRegion` takes it), and whose
// nearest solved point is one past a limit, is marked with that point's
// limit in `pastLimit` and has no value: the search radius no longer carries
// the map's values into a region the machine cannot reach. Beyond what the
// speeds around a node solved, a value the radius carried there is taken
// away (left as no data, unmarked) where the nearest solved point of all is
// past a limit. Without points past a limit the grid is as before.
ContourGrid buildContourGrid(const std::vector<PerformanceMapPoint>& points, PerformanceMapField field,
                             ContourFill fill = ContourFill::solvedRegion,
                             const std::vector<PastLimitPoint>& pastLimit = {});
// The same grid by walking every point for every node; kept as the reference
// the fast route is measured and tested against.
ContourGrid buildContourGridLiteral(const std::vector<PerformanceMapPoint>& points, PerformanceMapField field,
                                    ContourFill fill = ContourFill::solvedRegion,
                                    const std::vector<PastLimitPoint>& pastLimit = {});

// Round tick values within [lo, hi]: the multiples of the smallest step of
// 1, 2, 2.5 or 5 times a power of ten that gives at most `most` ticks (at
// least 2); none when the range is not finite or hi < lo; the one value when
// they are equal.
struct AxisTicks {
  std::vector<double> values;
  double step = 0;
  int decimals = 0;  // digits after the point that show every tick exactly
};
AxisTicks roundAxisTicks(double lo, double hi, int most = 7);

// Marching squares over one cell whose corners are a = (x_i, y_j),
// b = (x_i+1, y_j), c = (x_i+1, y_j+1), d = (x_i, y_j+1). Edges: 0 lower a-b,
// 1 right b-c, 2 upper d-c, 3 left a-d.
//
// The case index: 1 if a >= level, + 2 for b, + 4 for c, + 8 for d (a corner
// at the level counts as above it); the saddles 5 and 10 are resolved by the
// centre value m = (a + b + c + d) / 4: 5 becomes 16 when m >= level, else
// 18; 10 becomes 19 when m >= level, else 17.
int marchingSquaresCase(double a, double b, double c, double d, double level);

struct EdgePair {
  int from = -1;
  int to = -1;
  friend bool operator==(const EdgePair&, const EdgePair&) = default;
};
// The segments of a case (0..19) as edge pairs, each from the crossing on its
// first edge to the crossing on its second; none for 0, 5, 10, 15 and any
// other number.
std::vector<EdgePair> marchingSquaresEdges(int caseIndex);

// Where `level` lies between p and q, 0..1; 0.5 when they (nearly) coincide.
double contourLerpT(double level, double p, double q);

}  // namespace corvane
