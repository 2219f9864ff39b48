/*
 * Turns a machine geometry into flat coloured faces and composes them, for a given camera, into
 * canvas polygons ordered far to near; it also maps a small orientation cube. MachineModel::build
 * has SolidBuilder append the solids to a FaceList, then stores a normal, centroid and degenerate
 * flag per face, and the model's radius. composeFrame reads that model without changing it: it
 * culls, projects, shades and sorts. The current part and the axial slice count persist between
 * calls, so both must be set before the solid they apply to. The viewer looks along +z: smaller z
 * is nearer, and a face turned to the viewer has a normal with negative z.
 */
#include "logic/machine_faces.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "logic/slot_outline.h"
#include "models/numeric.h"

namespace corvane::geo3d {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& u, const Vec3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Cylindrical to Cartesian coordinates, theta in radians.
Vec3 polar(double r, double theta, double z) { return {r * std::cos(theta), r * std::sin(theta), z}; }

std::uint8_t channel(std::uint32_t argb, int shift) { return static_cast<std::uint8_t>((argb >> shift) & 0xFF); }

// round(c * f) clamped to 0..255 for a channel c in 0..255; f is finite.
std::uint32_t scaled(std::uint8_t c, double f) {
  const double v = std::round(c * f);
  return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0));
}

// Canvas coordinates handed to the painter stay finite and within this many
// pixels; a face reaching beyond lies far outside any canvas.
constexpr double kCanvasLimit = 1e6;

// The local angle from the nearest pole centre: (theta - mu) mod gamma, less
// gamma beyond half a pitch. Non-negative remainder for any sign of theta - mu.
double localPoleAngle(double theta, double mu, double gamma) {
  double psi = std::fmod(theta - mu, gamma);
  if (psi < 0) psi += gamma;
  if (psi > gamma / 2.0) psi -= gamma;
  return psi;
}

// Outline points of one magnet for `seg` segments per curved edge.
long long outlinePoints(MagnetType type, int seg) {
  switch (type) {
    case MagnetType::flat:
      return 4;
    case MagnetType::breadloaf:
      return seg + 3;
    default:
      return 2LL * (seg + 1);
  }
}

}  // namespace

// Holds the four sines and cosines, so that turning many points by one camera evaluates them once.
Rotation::Rotation(double yaw, double pitch)
    : cy(std::cos(yaw)), sy(std::sin(yaw)), cp(std::cos(pitch)), sp(std::sin(pitch)) {}

Vec3 rotate(const Vec3& p, double yaw, double pitch) { return Rotation(yaw, pitch)(p); }

// Unit vector of v. A length below 1e-9, infinite or NaN yields (0, 0, 1) instead of a division by
// almost nothing; the negated comparison is what catches NaN.
Vec3 norm(const Vec3& v) {
  const double len = std::sqrt(dot(v, v));
  if (!(len >= 1e-9) || !std::isfinite(len)) return {0.0, 0.0, 1.0};
  return {v.x / len, v.y / len, v.z / len};
}

// Taken from the first three points alone, so a polygon whose first corners lie on one line gets
// the fallback (0, 0, 1) even if the rest spans an area.
Vec3 faceNormal(std::span<const Vec3> points) {
  if (points.size() < 3) return {0.0, 0.0, 1.0};
  return norm(cross(sub(points[1], points[0]), sub(points[2], points[0])));
}

// Distance of the eye from the model's centre, at least twice the model's radius so that turning
// cannot bring a point up to the eye: radius 300 gives 980, radius 600 gives 1200. When doubling
// overflows, the largest double stands in for infinity, which would make the ratio in project NaN.
double perspectiveDistance(double modelRadius) {
  if (std::isnan(modelRadius)) return 980.0;
  const double twice = 2.0 * modelRadius;
  return std::isfinite(twice) ? std::max(980.0, twice) : std::numeric_limits<double>::max();
}

// Canvas y grows downwards, hence the minus. In perspective the factor k is 800/980, about 0.816,
// at z = 0, whatever c is, and grows as z falls towards the eye at z = -c. The caller must make
// sure that r.z + c is positive.
Pt project(const Vec3& r, double w, double h, double s, ProjectionMode mode, double c) {
  double k = 1.0;
  if (mode == ProjectionMode::perspective) k = 800.0 / 980.0 * c / (r.z + c);
  return {w / 2.0 + r.x * s * k, h / 2.0 - r.y * s * k};
}

// Lights a face by the direction of its turned normal and leaves the alpha channel alone. A face
// looking straight at the viewer, n = (0, 0, -1), has l = 0.83 and f = 0.915, so a channel of 200
// becomes 183; one turned away from the light keeps half its brightness.
std::uint32_t shade(std::uint32_t argb, const Vec3& n) {
  const double l = 0.32 * n.x + 0.45 * n.y - 0.83 * n.z;
  // A non-finite normal lights like an edge-on face (l = 0).
  const double lit = std::isfinite(l) ? std::max(l, 0.0) : 0.0;
  const double f = std::clamp(0.5 * lit + 0.5, 0.35, 1.0);
  return (static_cast<std::uint32_t>(channel(argb, 24)) << 24) | (scaled(channel(argb, 16), f) << 16) |
         (scaled(channel(argb, 8), f) << 8) | scaled(channel(argb, 0), f);
}

// --- Face list ----------------------------------------------------------------------

void FaceList::reserve(std::size_t faces, std::size_t points) {
  faces_.reserve(faces);
  points_.reserve(points);
}

// Stores the points in the order whose normal agrees with `wanted`, reversing them otherwise, so
// callers need not care about winding; a normal at right angles to it keeps the given order. The
// face is tagged with the part set last. `points` must not view points_ itself, as the insertion
// can reallocate it.
void FaceList::addPoly(std::span<const Vec3> points, std::uint32_t color, const Vec3& wanted) {
  const auto first = static_cast<std::uint32_t>(points_.size());
  if (dot(faceNormal(points), wanted) < 0) {
    points_.insert(points_.end(), points.rbegin(), points.rend());
  } else {
    points_.insert(points_.end(), points.begin(), points.end());
  }
  faces_.push_back({first, static_cast<std::uint32_t>(points.size()), color, part_});
}

void FaceList::addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, std::uint32_t color,
                       const Vec3& wanted) {
  const Vec3 quad[4] = {a, b, c, d};
  addPoly(quad, color, wanted);
}

// --- Solids -------------------------------------------------------------------------

void SolidBuilder::addWallQuads(Pt a, Pt b, double z0, double z1, std::uint32_t color, const Vec3& wanted) {
  for (int k = 0; k < slices_; ++k) {
    const double za = slices_ == 1 ? z0 : z0 + k * (z1 - z0) / slices_;
    const double zb = slices_ == 1 ? z1 : z0 + (k + 1) * (z1 - z0) / slices_;
    faces_.addQuad({a.x, a.y, za}, {b.x, b.y, za}, {b.x, b.y, zb}, {a.x, a.y, zb}, color, wanted);
  }
}

// n_ flat facets, each oriented by the radial direction at its middle angle. `inward` flips that
// direction for a hole's wall, which is seen from the axis.
void SolidBuilder::addCylinderWall(std::uint32_t color, double r, double z0, double z1, bool inward) {
  const double sign = inward ? -1.0 : 1.0;
  for (int i = 0; i < n_; ++i) {
    const double t0 = i * 2.0 * kPi / n_;
    const double t1 = (i + 1) * 2.0 * kPi / n_;
    const double tm = (t0 + t1) / 2.0;
    addWallQuads({r * std::cos(t0), r * std::sin(t0)}, {r * std::cos(t1), r * std::sin(t1)}, z0, z1, color,
                 {std::cos(tm) * sign, std::sin(tm) * sign, 0.0});
  }
}

void SolidBuilder::addAnnulusCap(std::uint32_t color, double rIn, double rOut, double z, double nz) {
  for (int i = 0; i < n_; ++i) {
    const double t0 = i * 2.0 * kPi / n_;
    const double t1 = (i + 1) * 2.0 * kPi / n_;
    faces_.addQuad(polar(rIn, t0, z), polar(rOut, t0, z), polar(rOut, t1, z), polar(rIn, t1, z), color, {0.0, 0.0, nz});
  }
}

// Triangles from the axis to the rim, in the shaft's colour.
void SolidBuilder::addDiscCap(double r, double z, double nz) {
  for (int i = 0; i < n_; ++i) {
    const double t0 = i * 2.0 * kPi / n_;
    const double t1 = (i + 1) * 2.0 * kPi / n_;
    const Vec3 tri[3] = {{0.0, 0.0, z}, polar(r, t0, z), polar(r, t1, z)};
    faces_.addPoly(tri, kShaftColor, {0.0, 0.0, nz});
  }
}

// A closed hollow cylinder: the inner wall faces the axis, and the two ring caps face away from
// each other.
void SolidBuilder::addShell(std::uint32_t color, double rIn, double rOut, double z0, double z1) {
  addCylinderWall(color, rOut, z0, z1);
  addCylinderWall(color, rIn, z0, z1, true);
  addAnnulusCap(color, rIn, rOut, z0, -1.0);
  addAnnulusCap(color, rIn, rOut, z1, 1.0);
}

void SolidBuilder::addTube(double rIn, double rOut, double z0, double z1) { addShell(kStatorColor, rIn, rOut, z0, z1); }

void SolidBuilder::addCylShell(double rIn, double rOut, double z0, double z1) {
  addShell(kRotorColor, rIn, rOut, z0, z1);
}

// The rotor body of an inner rotor, whose outer wall follows the surface under the magnets. The
// factor 0.997 keeps it 0.3 % inside that surface: 50 mm is drawn at 49.85 mm. The pole centre mu
// and pitch gamma match the angles at which build places unskewed magnets; changing one alone
// would shift the seats against the magnets.
void SolidBuilder::addRotorShell(double z0, double z1) {
  const int p = g_.polePairs;
  // Without a pole the body is round: no magnet seats to follow.
  auto rho = [&](double theta) {
    if (p < 1) return 0.997 * g_.rRotorOuter();
    const double gamma = kPi / p;
    const double mu = -(kPi / 2.0) / p;
    return 0.997 * g_.rotorSurfaceAt(localPoleAngle(theta, mu, gamma));
  };
  // One radius per facet boundary, shared by the walls and both caps so that their edges meet. The
  // extra entry closes the circle at 2 pi.
  std::vector<double> radius(static_cast<std::size_t>(n_) + 1);
  for (int i = 0; i <= n_; ++i) radius[i] = rho(i * 2.0 * kPi / n_);
  for (int i = 0; i < n_; ++i) {
    const double t0 = i * 2.0 * kPi / n_;
    const double t1 = (i + 1) * 2.0 * kPi / n_;
    const double tm = (t0 + t1) / 2.0;
    addWallQuads({radius[i] * std::cos(t0), radius[i] * std::sin(t0)},
                 {radius[i + 1] * std::cos(t1), radius[i + 1] * std::sin(t1)}, z0, z1, kRotorColor,
                 {std::cos(tm), std::sin(tm), 0.0});
  }
  // The caps run from the iron's inner radius to the same boundary radii as the wall; the inner
  // radius itself gets no wall here.
  const double r = g_.rRotorIronIn();
  for (const auto& [z, nz] : {std::pair{z0, -1.0}, std::pair{z1, 1.0}}) {
    for (int k = 0; k < n_; ++k) {
      const double t0 = k * 2.0 * kPi / n_;
      const double t1 = (k + 1) * 2.0 * kPi / n_;
      faces_.addQuad(polar(r, t0, z), polar(radius[k], t0, z), polar(radius[k + 1], t1, z), polar(r, t1, z),
                     kRotorColor, {0.0, 0.0, nz});
    }
  }
}

// Yoke tube first, then the teeth. The cached tooth is dropped here because addStatorTooth
// rebuilds it only when it is empty; without this, a second call would reuse the previous outline.
// With no slots the yoke stands alone.
void SolidBuilder::addStator(double z0, double z1) {
  toothOutline_.clear();
  if (g_.isOuterRotor()) {
    addTube(g_.rStatorIronIn(), g_.rStatorYokeIn(), z0, z1);
  } else {
    addTube(g_.rStatorYokeIn(), g_.effectiveStatorOuterDmm() / 2.0, z0, z1);
  }
  if (g_.slots < 1) return;
  if (g_.slots > kMaxTeeth) {
    // Teeth this fine cannot be told apart on any screen: the tooth ring as one tube.
    const double a = g_.isOuterRotor() ? g_.rStatorYokeIn() : g_.rBore();
    const double b = g_.isOuterRotor() ? g_.rBore() : g_.rStatorYokeIn();
    addTube(a, b, z0, z1);
    return;
  }
  for (int i = 0; i < g_.slots; ++i) addStatorTooth(i, z0, z1);
}

void SolidBuilder::addStatorTooth(int i, double z0, double z1) {
  // The tooth between slot i and slot i + 1, from their slot outlines: the
  // trailing side of one and the leading side of the next (opening, tip,
  // chamfer, fillet, body), closed by arcs of the bore and of the slot
  // bottoms' circle. Built for the first tooth and turned.
  const double pitch = 2.0 * kPi / g_.slots;
  // Built from slots centred at half and one and a half pitches: with 12 slots at 15 and 45
  // degrees, leaving the tooth around 30. The result does not depend on i, so whichever tooth
  // comes first can fill the cache.
  if (toothOutline_.empty()) {
    const SlotOutline slot = slotOutline(g_);
    const std::vector<Pt> a = slot.holePolygon(0.5 * pitch);
    const std::vector<Pt> b = slot.holePolygon(1.5 * pitch);
    // Signed angle of a point from its slot's centre line. The remainder wraps it into -pi to pi,
    // so a slot lying across the jump of atan2 is still split correctly.
    auto offset = [](const Pt& p, double centre) { return std::remainder(std::atan2(p.y, p.x) - centre, 2.0 * kPi); };
    std::vector<Pt>& out = toothOutline_;
    // Keeps the counter-clockwise half of the first slot, then the clockwise half of the next.
    // Points on a centre line belong to neither half. Both polygons must run from one bore edge
    // round the slot bottom to the other, so that the two halves join at the bore.
    for (const Pt& p : a) {
      if (offset(p, 0.5 * pitch) > 0) out.push_back(p);
    }
    for (const Pt& p : b) {
      if (offset(p, 1.5 * pitch) < 0) out.push_back(p);
    }
    // Close along the slot bottoms' circle, from the next slot back to this one.
    if (out.size() >= 2) {
      const double from = std::atan2(out.back().y, out.back().x);
      const double to = std::atan2(out.front().y, out.front().x);
      const double span = std::remainder(to - from, 2.0 * kPi);
      // Three points between the ends split the closing arc into four chords: a span of -20
      // degrees adds points at -5, -10 and -15. The ends are already in the outline and are not
      // repeated.
      for (int k = 1; k < 4; ++k) {
        const double t = from + span * k / 4.0;
        out.push_back({slot.rYoke * std::cos(t), slot.rYoke * std::sin(t)});
      }
    }
    // Triangles hold corner indices, not positions, so turning the tooth leaves them valid for the
    // other teeth.
    toothCaps_ = capTriangles(out);
  }
  // The walls in axial pieces like every wall along the stack (they sort
  // against the magnet slices), each facing out across its own edge; the
  // caps as the outline's triangles.
  const double alpha = i * pitch;
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const std::size_t m = toothOutline_.size();
  std::vector<Pt> p(m);
  double twiceArea = 0.0;
  for (std::size_t k = 0; k < m; ++k) {
    p[k] = {toothOutline_[k].x * ca - toothOutline_[k].y * sa, toothOutline_[k].x * sa + toothOutline_[k].y * ca};
  }
  for (std::size_t k = 0; k < m; ++k) twiceArea += p[k].x * p[(k + 1) % m].y - p[(k + 1) % m].x * p[k].y;
  // The outline's signed area tells its direction of travel. For a counter-clockwise outline (dy,
  // -dx) points out of the edge: an edge from (0,0) to (1,0) gives (0, -1), away from the area
  // above it. The factor flips this for a clockwise one.
  const double winding = twiceArea >= 0 ? 1.0 : -1.0;
  for (std::size_t k = 0; k < m; ++k) {
    const Pt& a = p[k];
    const Pt& b = p[(k + 1) % m];
    addWallQuads(a, b, z0, z1, kStatorColor, {(b.y - a.y) * winding, (a.x - b.x) * winding, 0.0});
  }
  // Mean of the corners, needed only for the fan of caps when there are no triangles.
  Pt g{0.0, 0.0};
  for (const Pt& q : p) g = {g.x + q.x / static_cast<double>(m), g.y + q.y / static_cast<double>(m)};
  for (const auto& [z, nz] : {std::pair{z0, -1.0}, std::pair{z1, 1.0}}) {
    if (toothCaps_.empty()) {
      for (std::size_t k = 0; k < m; ++k) {
        const Vec3 tri[3] = {{g.x, g.y, z}, {p[k].x, p[k].y, z}, {p[(k + 1) % m].x, p[(k + 1) % m].y, z}};
        faces_.addPoly(tri, kStatorColor, {0.0, 0.0, nz});
      }
      continue;
    }
    for (const CapTriangle& t : toothCaps_) {
      const Vec3 tri[3] = {{p[t[0]].x, p[t[0]].y, z}, {p[t[1]].x, p[t[1]].y, z}, {p[t[2]].x, p[t[2]].y, z}};
      faces_.addPoly(tri, kStatorColor, {0.0, 0.0, nz});
    }
  }
}

// `profile` holds polar points, x the angle in radians and y the radius. Walls are oriented from
// the centroid to the edge's midpoint and each cap is a single polygon oriented by its first three
// points, so the profile should be convex. An empty one adds nothing.
void SolidBuilder::addExtrudedProfile(std::span<const Pt> profile, double z0, double z1) {
  const std::size_t m = profile.size();
  if (m == 0) return;
  std::vector<Pt> p(m);
  Pt g{0.0, 0.0};
  for (std::size_t k = 0; k < m; ++k) {
    p[k] = {profile[k].y * std::cos(profile[k].x), profile[k].y * std::sin(profile[k].x)};
    g.x += p[k].x;
    g.y += p[k].y;
  }
  g.x /= static_cast<double>(m);
  g.y /= static_cast<double>(m);
  for (std::size_t k = 0; k < m; ++k) {
    const Pt& a = p[k];
    const Pt& b = p[(k + 1) % m];
    addWallQuads(a, b, z0, z1, kStatorColor, {(a.x + b.x) / 2.0 - g.x, (a.y + b.y) / 2.0 - g.y, 0.0});
  }
  std::vector<Vec3> cap(m);
  for (std::size_t k = 0; k < m; ++k) cap[k] = {p[k].x, p[k].y, z1};
  faces_.addPoly(cap, kStatorColor, {0.0, 0.0, 1.0});
  // The same buffer moved to the other end; addPoly has already copied the first cap.
  for (std::size_t k = 0; k < m; ++k) cap[k].z = z0;
  faces_.addPoly(cap, kStatorColor, {0.0, 0.0, -1.0});
}

// Turns the outline by alpha about the axis and extrudes it from z0 to z1, with one uncut quad per
// edge since the magnets arrive already sliced. `caps` lets many prisms of one outline share its
// triangles. A null pointer has them computed here, whereas a vector that is empty means that a
// fan from the centroid will do.
void SolidBuilder::addPrism(std::span<const Pt> outline, std::uint32_t color, double alpha, double z0, double z1,
                            const std::vector<CapTriangle>* caps) {
  const std::size_t m = outline.size();
  if (m == 0) return;
  const double ca = std::cos(alpha);
  const double sa = std::sin(alpha);
  std::vector<Pt> p(m);
  Pt g{0.0, 0.0};
  for (std::size_t k = 0; k < m; ++k) {
    p[k] = {outline[k].x * ca - outline[k].y * sa, outline[k].x * sa + outline[k].y * ca};
    g.x += p[k].x;
    g.y += p[k].y;
  }
  g.x /= static_cast<double>(m);
  g.y /= static_cast<double>(m);
  // Each side faces away from the magnet across its own edge. The direction
  // from the centroid to the edge's midpoint says the same for a convex
  // outline, but points into the magnet along much of the inner arc of an arc
  // magnet; those sides would be culled where they face the viewer.
  double twiceArea = 0.0;
  for (std::size_t k = 0; k < m; ++k) twiceArea += p[k].x * p[(k + 1) % m].y - p[(k + 1) % m].x * p[k].y;
  // Zero for an outline without area or with a NaN in it; the sides then fall back to the
  // direction from the centroid.
  const double winding = twiceArea > 0 ? 1.0 : (twiceArea < 0 ? -1.0 : 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    const Pt& a = p[k];
    const Pt& b = p[(k + 1) % m];
    const Vec3 across = winding != 0.0 ? Vec3{(b.y - a.y) * winding, (a.x - b.x) * winding, 0.0}
                                       : Vec3{(a.x + b.x) / 2.0 - g.x, (a.y + b.y) / 2.0 - g.y, 0.0};
    faces_.addQuad({a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}, color, across);
  }
  const std::vector<CapTriangle> own = caps ? std::vector<CapTriangle>{} : capTriangles(outline);
  const std::vector<CapTriangle>& tris = caps ? *caps : own;
  for (const auto& [z, nz] : {std::pair{z0, -1.0}, std::pair{z1, 1.0}}) {
    // The fan takes one triangle per edge and end, two more per cap than ear clipping would need.
    if (tris.empty()) {
      for (std::size_t k = 0; k < m; ++k) {
        const Pt& a = p[k];
        const Pt& b = p[(k + 1) % m];
        const Vec3 tri[3] = {{g.x, g.y, z}, {a.x, a.y, z}, {b.x, b.y, z}};
        faces_.addPoly(tri, color, {0.0, 0.0, nz});
      }
      continue;
    }
    for (const CapTriangle& t : tris) {
      const Vec3 tri[3] = {{p[t[0]].x, p[t[0]].y, z}, {p[t[1]].x, p[t[1]].y, z}, {p[t[2]].x, p[t[2]].y, z}};
      faces_.addPoly(tri, color, {0.0, 0.0, nz});
    }
  }
}

namespace {

// Twice the signed area of the triangle o, a, b: positive when it runs counter-clockwise.
double cross2(const Pt& o, const Pt& a, const Pt& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

// Splits a cap into index triangles, or returns none when the caller should fan from the mean of
// the corners. The centre tested here must stay the same mean that addPrism and addStatorTooth use
// for their fans, or the test would vouch for a different point.
std::vector<CapTriangle> capTriangles(std::span<const Pt> outline) {
  const std::size_t m = outline.size();
  if (m < 3) return {};
  Pt g{0.0, 0.0};
  double twiceArea = 0.0;
  for (std::size_t k = 0; k < m; ++k) {
    g.x += outline[k].x;
    g.y += outline[k].y;
    twiceArea += outline[k].x * outline[(k + 1) % m].y - outline[(k + 1) % m].x * outline[k].y;
  }
  g.x /= static_cast<double>(m);
  g.y /= static_cast<double>(m);
  if (!std::isfinite(twiceArea) || twiceArea == 0.0) return {};
  const double sign = twiceArea > 0 ? 1.0 : -1.0;
  bool star = true;
  // The fan covers the outline without overlap if the centre sees every edge from the inside, that
  // is, each triangle turns the same way as the outline. For the square (0,0), (4,0), (4,4), (0,4)
  // the centre is (2,2) and the first edge gives 8 > 0.
  for (std::size_t k = 0; k < m && star; ++k) star = cross2(g, outline[k], outline[(k + 1) % m]) * sign > 0;
  if (star) return {};

  // Ear clipping: cut off a convex corner whose triangle holds no other
  // corner, until one triangle is left. Bounded by m passes over m corners.
  std::vector<std::uint32_t> left(m);
  for (std::size_t k = 0; k < m; ++k) left[k] = static_cast<std::uint32_t>(k);
  std::vector<CapTriangle> out;
  out.reserve(m - 2);
  // `left` holds the corners not yet cut off, in outline order. Each cut removes one and adds one
  // triangle, so m corners end as m - 2 triangles.
  while (left.size() > 3) {
    const std::size_t n = left.size();
    bool cut = false;
    for (std::size_t k = 0; k < n && !cut; ++k) {
      const std::uint32_t ia = left[(k + n - 1) % n], ib = left[k], ic = left[(k + 1) % n];
      const Pt &a = outline[ia], &b = outline[ib], &c = outline[ic];
      // Reflex and straight corners are no ears; multiplying by sign makes the test work for
      // either direction of travel.
      if (!(cross2(a, b, c) * sign > 0)) continue;
      bool empty = true;
      for (std::size_t j = 0; j < n && empty; ++j) {
        const std::uint32_t id = left[j];
        if (id == ia || id == ib || id == ic) continue;
        const Pt& d = outline[id];
        // A corner inside the triangle or on its border blocks the ear, since cutting there could
        // cross the outline.
        empty = !(cross2(a, b, d) * sign >= 0 && cross2(b, c, d) * sign >= 0 && cross2(c, a, d) * sign >= 0);
      }
      if (!empty) continue;
      out.push_back({ia, ib, ic});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
      cut = true;
    }
    // Not a simple polygon: the fan from the centroid is as good as any.
    if (!cut) return {};
  }
  out.push_back({left[0], left[1], left[2]});
  return out;
}

// --- The machine --------------------------------------------------------------------

int segmentCount(const Geometry& g) {
  const long long n = std::max(8LL * g.slots, 144LL);
  return static_cast<int>(std::min<long long>(n, kMaxSegments));
}

// Builds the faces centred on z = 0, so that the camera turns the machine about its middle. Face
// counts are estimated first because they decide the magnets' detail and the walls' slicing.
MachineModel MachineModel::build(const Geometry& g) {
  MachineModel model;
  model.segments = segmentCount(g);
  const int n = model.segments;
  const double L = g.stackLengthMm;
  const double z0 = -L / 2.0;
  const double z1 = L / 2.0;
  FaceList& faces = model.faces;
  SolidBuilder solid(g, n, faces);
  const bool outer = g.isOuterRotor();

  // Magnet slices and their outline: the full outline while the face count
  // stays within the limit, fewer edge segments beyond, none at all when even
  // the coarsest outline would exceed it.
  const long long poles = g.polePairs >= 1 ? 2LL * g.polePairs : 0;
  const long long slices = g.skewSectors >= 2 ? g.skewSectors : 1;
  const long long prisms = poles * slices;
  // Counted in double: the product of two absurd counts overflows 64 bits.
  auto magnetFaceCount = [&](int seg) {
    return static_cast<double>(prisms) * 3.0 * static_cast<double>(outlinePoints(g.magnetType, seg));
  };
  int seg = kMagnetSegments;
  while (seg > 1 && magnetFaceCount(seg) > kMaxMagnetFaces) --seg;
  // Tested again because the loop stops at one segment even if that is still too many. Flat
  // magnets do not get cheaper with fewer segments.
  const bool magnets = prisms > 0 && magnetFaceCount(seg) <= kMaxMagnetFaces;
  model.magnetSegments = magnets ? seg : 0;

  const long long teeth = g.slots < 1 ? 0 : (g.slots > kMaxTeeth ? 0 : g.slots);
  const long long teethTube = g.slots > kMaxTeeth ? 4LL * n : 0;
  const long long magnetFaces = magnets ? static_cast<long long>(magnetFaceCount(seg)) : 0;
  // Walls are cut where the magnet slices end, for as many slices as a form
  // can set and some, while their faces stay within the limit.
  const long long walls = 4LL * n + 6 * teeth + (teethTube > 0 ? 2LL * n : 0);  // rotor at most 2N, stator the rest
  const long long fitting = std::max(1LL, kMaxWallFaces / std::max(1LL, walls));
  // A face is sorted by the depth of its centroid alone, so a wall as long as the stack would sort
  // badly against short magnet slices. Cutting stops at the smallest of the three limits; without
  // magnets one piece is enough.
  const int wallSlices =
      magnets ? static_cast<int>(std::min({slices, fitting, static_cast<long long>(kMaxWallSlices)})) : 1;
  solid.setAxialSlices(wallSlices);
  const long long total = walls * wallSlices + 4LL * n + 3LL * n + 2 * teeth + teethTube + magnetFaces;
  // A reservation only, at four points per face: it sets no limit and has no effect on the result.
  faces.reserve(static_cast<std::size_t>(total), static_cast<std::size_t>(total) * 4);
  faces.setPart(MachinePart::rotor);
  if (outer) {
    solid.addCylShell(g.rRotorIronIn(), g.rRotorOuter(), z0, z1);
  } else {
    solid.addRotorShell(z0, z1);
  }

  faces.setPart(MachinePart::magnets);
  if (magnets) {
    // One outline and one set of cap triangles serve every pole and slice; only the angle and the
    // height differ.
    const std::vector<Pt> outline = g.magnetSection(seg);
    const std::vector<CapTriangle> caps = capTriangles(outline);
    const int p = g.polePairs;
    const int sliceCount = static_cast<int>(slices);
    for (long long i = 0; i < poles; ++i) {
      const std::uint32_t color = i % 2 == 0 ? kMagnetEvenColor : kMagnetOddColor;
      for (int j = 0; j < sliceCount; ++j) {
        // The pole's centre plus the skew of its slice. With two pole pairs the centres lie at
        // -45, 45, 135 and 225 degrees, and the colours alternate with i.
        const double alpha = static_cast<double>(i) * 2.0 * kPi / static_cast<double>(poles) - (kPi / 2.0) / p +
                             g.skewAngleMechDeg(j) * kPi / 180.0;
        solid.addPrism(outline, color, alpha, z0 + j * L / sliceCount, z0 + (j + 1) * L / sliceCount, &caps);
      }
    }
  }

  faces.setPart(MachinePart::stator);
  solid.addStator(z0, z1);

  faces.setPart(MachinePart::shaft);
  const double rs = g.rShaft();
  if (rs > 0) {
    // Inside the rotor: only its discs ever show.
    solid.setAxialSlices(1);
    solid.addCylinderWall(kShaftColor, rs, z0, z1);
    solid.addDiscCap(rs, z0, -1.0);
    solid.addDiscCap(rs, z1, 1.0);
  }

  // info[i] belongs to face i, so this runs after the last solid has been added; a face appended
  // later would have no entry.
  model.info.resize(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const auto pts = faces.points(i);
    FaceInfo& fi = model.info[i];
    const Vec3 c = pts.size() >= 3 ? cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])) : Vec3{};
    const double len = std::sqrt(dot(c, c));
    // The same limits as in norm. The flag is needed because the fallback normal (0, 0, 1) cannot
    // be told from that of a real cap at z1.
    fi.degenerate = !(len >= 1e-9) || !std::isfinite(len);
    fi.normal = faceNormal(pts);
    Vec3 sum;
    for (const Vec3& q : pts) {
      sum = {sum.x + q.x, sum.y + q.y, sum.z + q.z};
      // Farthest finite point from the origin. Turning does not change this distance, so it can be
      // found once and fix the eye's distance for any camera.
      if (finite(q)) model.radius = std::max(model.radius, std::sqrt(dot(q, q)));
    }
    const double k = static_cast<double>(pts.size());
    fi.centroid = {sum.x / k, sum.y / k, sum.z / k};
  }
  model.fitDiameter = outer ? g.rotorOuterDmm : g.statorOuterDmm;
  return model;
}

std::size_t MachineModel::count(MachinePart part) const {
  std::size_t c = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) c += faces.face(i).part == part ? 1 : 0;
  return c;
}

// --- One paint ----------------------------------------------------------------------

double fitScale(const MachineModel& model, double w, double h, double zoom) {
  return std::min(w, h) / (model.fitDiameter * 1.12) * zoom;
}

// Faces pass through visibility, culling, projection and a minimum area before they are shaded and
// sorted. A scale, canvas size or angle that is not finite returns an empty frame.
Frame composeFrame(const MachineModel& model, const Camera& camera, double w, double h) {
  Frame frame;
  const double s = fitScale(model, w, h, camera.zoom);
  if (!std::isfinite(s) || !std::isfinite(w) || !std::isfinite(h)) return frame;
  const Rotation rot(camera.yaw, camera.pitch);
  if (!std::isfinite(rot.cy + rot.sy + rot.cp + rot.sp)) return frame;
  const double c = perspectiveDistance(model.radius);
  auto shown = [&](MachinePart part) {
    switch (part) {
      case MachinePart::rotor:
      // The shaft has no switch of its own and is shown and hidden with the rotor.
      case MachinePart::shaft:
        return camera.visible.rotor;
      case MachinePart::magnets:
        return camera.visible.magnets;
      case MachinePart::stator:
        return camera.visible.stator;
    }
    return false;
  };

  // About half the faces of closed solids look away from the viewer, so half is a fair first
  // guess.
  frame.points.reserve(model.faces.allPoints().size() / 2);
  frame.faces.reserve(model.faces.size() / 2);
  for (std::size_t i = 0; i < model.faces.size(); ++i) {
    const FaceList::Face& face = model.faces.face(i);
    if (!shown(face.part)) continue;
    // Counts the faces of visible parts, including those dropped further down.
    ++frame.considered;
    const MachineModel::FaceInfo& fi = model.info[i];
    // A degenerate face keeps the normal (0, 0, 1) after turning: it looks away.
    if (fi.degenerate) continue;
    const Vec3 n = rot(fi.normal);
    // Positive z looks away from the viewer. The small tolerance lets faces seen edge-on through
    // to the area test below.
    if (n.z > 1e-6 || !finite(n)) continue;
    const double depth = rot(fi.centroid).z;
    if (!std::isfinite(depth)) continue;

    // Points are appended as they are projected, so a face rejected halfway or found too small is
    // undone by shrinking the list back to `first`.
    const auto first = static_cast<std::uint32_t>(frame.points.size());
    bool ok = true;
    for (const Vec3& q : model.faces.points(i)) {
      const Vec3 r = rot(q);
      // Only a model beyond the range of doubles can come this close to the eye.
      if (camera.projection == ProjectionMode::perspective && !(r.z + c > 0)) {
        ok = false;
        break;
      }
      const Pt pt = project(r, w, h, s, camera.projection, c);
      // Written as a negated comparison so that NaN fails too.
      if (!(std::fabs(pt.x) <= kCanvasLimit) || !(std::fabs(pt.y) <= kCanvasLimit)) {
        ok = false;
        break;
      }
      frame.points.push_back(pt);
    }
    const std::size_t m = frame.points.size() - first;
    double twiceArea = 0.0;
    if (ok) {
      for (std::size_t k = 0; k < m; ++k) {
        const Pt& a = frame.points[first + k];
        const Pt& b = frame.points[first + (k + 1) % m];
        twiceArea += a.x * b.y - b.x * a.y;
      }
    }
    // Drops faces under 0.6 square pixels: a quad of 1 by 0.5 pixels has a doubled area of 1 and
    // goes, one of 1 by 1 has 2 and stays.
    if (!ok || !(std::fabs(twiceArea) >= 1.2)) {
      frame.points.resize(first);
      continue;
    }
    frame.faces.push_back({depth, first, static_cast<std::uint32_t>(m), shade(face.color, n)});
  }
  // Largest z first, so nearer faces are painted over farther ones. Faces of equal depth keep the
  // model's order, which stops them from swapping between paints. Only the records move; `first`
  // still finds each face's points.
  std::stable_sort(frame.faces.begin(), frame.faces.end(),
                   [](const Frame::DrawnFace& a, const Frame::DrawnFace& b) { return a.depth > b.depth; });
  return frame;
}

// --- Orientation cube ---------------------------------------------------------------

namespace {

// Parallel projection with y flipped as in project, scaled to the canvas's shorter side and
// independent of the zoom.
Pt cubeMap(const Vec3& r, double w, double h) {
  const double u = kCubeScale * std::min(w, h);
  return {w / 2.0 + r.x * u, h / 2.0 - r.y * u};
}

}  // namespace

// The cube's faces not turned away from the viewer, far to near, under the same culling threshold
// and order as the machine. The outward directions are written out per side, so the order of the
// corner indices need only go round the face.
std::vector<CubeFace> orientationCubeFaces(double yaw, double pitch, double w, double h) {
  constexpr double e = 0.42;
  const Vec3 v[8] = {{-e, -e, -e}, {e, -e, -e}, {e, e, -e}, {-e, e, -e},
                     {-e, -e, e},  {e, -e, e},  {e, e, e},  {-e, e, e}};
  struct Side {
    int idx[4];
    Vec3 outward;
    std::uint32_t color;
  };
  const Side sides[6] = {{{0, 1, 2, 3}, {0, 0, -1}, 0xFF4A5A78}, {{4, 5, 6, 7}, {0, 0, 1}, 0xFF5C6E90},
                         {{0, 1, 5, 4}, {0, -1, 0}, 0xFF3D4D68}, {{2, 3, 7, 6}, {0, 1, 0}, 0xFF6A7EA8},
                         {{1, 2, 6, 5}, {1, 0, 0}, 0xFF556888},  {{0, 3, 7, 4}, {-1, 0, 0}, 0xFF485A78}};
  const Rotation rot(yaw, pitch);
  std::vector<CubeFace> out;
  if (!std::isfinite(rot.cy + rot.sy + rot.cp + rot.sp) || !std::isfinite(w) || !std::isfinite(h)) return out;
  for (const Side& side : sides) {
    if (rot(side.outward).z > 1e-6) continue;
    CubeFace f;
    f.color = side.color;
    for (int k = 0; k < 4; ++k) {
      const Vec3 r = rot(v[side.idx[k]]);
      f.corners[k] = cubeMap(r, w, h);
      // Adds up to the mean z of the four corners, the key for the sort below.
      f.depth += r.z / 4.0;
    }
    out.push_back(f);
  }
  std::stable_sort(out.begin(), out.end(), [](const CubeFace& a, const CubeFace& b) { return a.depth > b.depth; });
  return out;
}

// At 0.65 against the cube's half edge of 0.42, the tip of a unit axis stands 0.23 clear of the
// face it passes through.
Pt orientationAxisTip(const Vec3& axis, double yaw, double pitch, double w, double h) {
  return cubeMap(rotate({0.65 * axis.x, 0.65 * axis.y, 0.65 * axis.z}, yaw, pitch), w, h);
}

}  // namespace corvane::geo3d
