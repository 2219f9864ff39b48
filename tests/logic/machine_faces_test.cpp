#include "logic/machine_faces.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "models/numeric.h"

namespace corvane::geo3d {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectVec(const Vec3& got, const Vec3& want, double tol = 1e-12) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Geo3DTransform, RotateTurnsYawThenPitch) {
  const double h = kPi / 2;
  struct Case {
    Vec3 p;
    double yaw, pitch;
    Vec3 want;
  };
  const Case cases[] = {
      {.p = {1, 2, 3}, .yaw = 0, .pitch = 0, .want = {1, 2, 3}},
      // Yaw about y: +x goes to the viewer (z' = -1), +z to the right.
      {.p = {1, 0, 0}, .yaw = h, .pitch = 0, .want = {0, 0, -1}},
      {.p = {0, 0, 1}, .yaw = h, .pitch = 0, .want = {1, 0, 0}},
      {.p = {0, 5, 0}, .yaw = h, .pitch = 0, .want = {0, 5, 0}},
      // Pitch about x: +y goes away from the viewer, +z downwards.
      {.p = {0, 1, 0}, .yaw = 0, .pitch = h, .want = {0, 0, 1}},
      {.p = {0, 0, 1}, .yaw = 0, .pitch = h, .want = {0, -1, 0}},
      // Yaw first, then pitch: +x turns to -z by the yaw, then to +y by the pitch.
      {.p = {1, 0, 0}, .yaw = h, .pitch = h, .want = {0, 1, 0}},
      {.p = {1, 0, 0}, .yaw = h, .pitch = -h, .want = {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.yaw << " " << c.pitch);
    expectVec(rotate(c.p, c.yaw, c.pitch), c.want);
  }
  // A rotation keeps lengths at any angle.
  const Vec3 r = rotate({3, -4, 12}, 0.7, 0.45);
  EXPECT_NEAR(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), 13.0, 1e-12);
}

TEST(Geo3DTransform, FaceNormalAndItsFallbacks) {
  const Vec3 fallback{0, 0, 1};
  const std::vector<Vec3> none;
  const std::vector<Vec3> two{{0, 0, 0}, {1, 0, 0}};
  const std::vector<Vec3> collinear{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  const std::vector<Vec3> same{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  const std::vector<Vec3> tiny{{0, 0, 0}, {1e-5, 0, 0}, {0, 1e-5, 0}};  // |u x v| = 1e-10
  const std::vector<Vec3> nan{{0, 0, 0}, {kNaN, 0, 0}, {0, 1, 0}};
  const std::vector<Vec3> inf{{0, 0, 0}, {kInf, 0, 0}, {0, 1, 0}};
  for (const auto* pts : {&none, &two, &collinear, &same, &tiny, &nan, &inf}) {
    expectVec(faceNormal(*pts), fallback);
  }
  // Anticlockwise seen from +z gives +z; only the first three points count.
  expectVec(faceNormal(std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {9, -9, 9}}), {0, 0, 1});
  expectVec(faceNormal(std::vector<Vec3>{{0, 0, 0}, {0, 3, 0}, {2, 0, 0}}), {0, 0, -1});
  expectVec(faceNormal(std::vector<Vec3>{{5, 0, 0}, {5, 1, 0}, {5, 0, 1}}), {1, 0, 0});
  expectVec(norm({3, 0, 4}), {0.6, 0, 0.8});
  expectVec(norm({0, 0, 0}), fallback);
}

TEST(Geo3DTransform, ProjectBothModesShareTheCentre) {
  const double w = 800, h = 600, s = 2;
  struct Case {
    Vec3 r;
    ProjectionMode mode;
    double c;
    Pt want;
  };
  const Case cases[] = {
      {.r = {0, 0, 0}, .mode = ProjectionMode::orthographic, .c = 980, .want = {400, 300}},
      {.r = {0, 0, -500}, .mode = ProjectionMode::perspective, .c = 980, .want = {400, 300}},
      {.r = {10, 20, 99}, .mode = ProjectionMode::orthographic, .c = 980, .want = {420, 260}},
      // y' up on the canvas; k = 800/(z' + 980) at c = 980.
      {.r = {10, 20, 0},
       .mode = ProjectionMode::perspective,
       .c = 980,
       .want = {400 + 20 * 800.0 / 980, 300 - 40 * 800.0 / 980}},
      {.r = {10, 0, 20}, .mode = ProjectionMode::perspective, .c = 980, .want = {400 + 20 * 0.8, 300}},
      {.r = {10, 0, -180}, .mode = ProjectionMode::perspective, .c = 980, .want = {400 + 20 * 1.0, 300}},
      // A larger reference distance: 800/980 * c/(z' + c).
      {.r = {10, 0, 1000},
       .mode = ProjectionMode::perspective,
       .c = 3000,
       .want = {400 + 20 * 800.0 / 980 * 0.75, 300}},
  };
  for (const Case& c : cases) {
    const Pt p = project(c.r, w, h, s, c.mode, c.c);
    EXPECT_NEAR(p.x, c.want.x, 1e-9);
    EXPECT_NEAR(p.y, c.want.y, 1e-9);
  }
  EXPECT_EQ(perspectiveDistance(0), 980.0);
  EXPECT_EQ(perspectiveDistance(400), 980.0);
  EXPECT_EQ(perspectiveDistance(1000), 2000.0);
  EXPECT_EQ(perspectiveDistance(kInf), std::numeric_limits<double>::max());
  EXPECT_EQ(perspectiveDistance(1e308), std::numeric_limits<double>::max());
  EXPECT_EQ(perspectiveDistance(kNaN), 980.0);
}

TEST(Geo3DTransform, ShadeScalesTheColourChannels) {
  struct Case {
    std::uint32_t in;
    Vec3 n;
    std::uint32_t want;
  };
  const Case cases[] = {
      // Facing the viewer: l = 0.83, f = 0.915: 0x3B*f = 53.985, 0x47*f = 64.965, 0x63*f = 90.585.
      {0xFF3B4763, {0, 0, -1}, 0xFF36415B},
      // Edge-on and looking away: l <= 0 gives f = 0.5 (rounded half away from zero).
      {0xFF3B4763, {1, 0, 0} /* l = 0.32: f = 0.66 */, 0xFF272F41},
      {0xFF3B4763, {0, -1, 0}, 0xFF1E2432},
      {0xFF3B4763, {0, 0, 1}, 0xFF1E2432},
      // Towards the light: f = 0.5 * 0.9968 + 0.5, alpha kept.
      {0x80FFFFFF, norm({0.32, 0.45, -0.83}), 0x80FFFFFF},
      {0xFF6450C8, norm({0.32, 0.45, -0.83}), 0xFF6450C8},
      {0xFF0B0E13, {0, 0, -1}, 0xFF0A0D11},
      {0x00000000, {0, 0, -1}, 0x00000000},
      // A normal that is not a number lights like an edge-on face.
      {0xFF3B4763, {kNaN, 0, 0}, 0xFF1E2432},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shade(c.in, c.n), c.want) << std::hex << c.in;
  }
}

// --- Faces of the machine ------------------------------------------------------------

double shoelace(const std::vector<Pt>& pts) {
  double a = 0;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const Pt& p = pts[k];
    const Pt& q = pts[(k + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

struct CountCase {
  const char* name;
  GeometryChanges changes;
  int segments;
  std::size_t rotor, magnets, stator, shaft;
};

// Magnet faces of `prisms` slices with outlines of m points: a side per edge
// and two caps, each a triangle per edge from the centroid (star-shaped
// outlines) or m - 2 triangles that tile it.
constexpr std::size_t magnetFaces(std::size_t prisms, std::size_t m, bool fan) {
  return prisms * (m + 2 * (fan ? m : m - 2));
}

TEST(Geo3DFaces, CountsFollowTheSegmentAndOutlineCounts) {
  // N = max(8 Q, 144); without skew rotor 3N (a tube of 4N for an outer
  // rotor), shaft 3N, stator 4N + Q teeth (each its slot outlines' 23 points
  // with the default fillets: a side per edge and 21 cap triangles a cap), magnets per slice of every pole 3m when the fan from the
  // centroid covers the outline (arc 98, breadloaf 51, flat 4 points at 48
  // segments). The default's wide arc magnet (75 degrees) bends round its
  // centroid and is tiled instead.
  const std::size_t arc = magnetFaces(4, 98, false);
  const std::size_t kTooth = 23 + 2 * 21;
  const CountCase cases[] = {
      {.name = "default",
       .changes = {},
       .segments = 192,
       .rotor = 576,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "breadloaf 12 slots",
       .changes = {.slots = 12, .magnetType = MagnetType::breadloaf},
       .segments = 144,
       .rotor = 432,
       .magnets = magnetFaces(4, 51, true),
       .stator = 576 + 12 * kTooth,
       .shaft = 432},
      // Skewed: every wall along the stack in one piece per magnet slice,
      // rotor (n + 2)N, stator (2n + 2)N and n pieces of every tooth wall.
      {.name = "flat, 4 pole pairs, 3 sectors",
       .changes = {.polePairs = 4, .magnetType = MagnetType::flat, .skewSectors = 3},
       .segments = 192,
       .rotor = 5 * 192,
       .magnets = magnetFaces(8 * 3, 4, true),
       .stator = 8 * 192 + 24 * (23 * 3 + 2 * 21),
       .shaft = 576},
      {.name = "arc, 8 pole pairs",
       .changes = {.polePairs = 8},
       .segments = 192,
       .rotor = 576,
       .magnets = magnetFaces(16, 98, true),
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "one sector",
       .changes = {.skewSectors = 1},
       .segments = 192,
       .rotor = 576,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "no sector",
       .changes = {.skewSectors = 0},
       .segments = 192,
       .rotor = 576,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "negative sectors",
       .changes = {.skewSectors = -4},
       .segments = 192,
       .rotor = 576,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "outer rotor",
       .changes = {.topology = MotorTopology::outerRotor},
       .segments = 192,
       .rotor = 768,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "largest arc",
       .changes = {.slots = 96, .polePairs = 50, .skewSectors = 12},
       .segments = 768,
       .rotor = 14 * 768,
       .magnets = 352800,
       .stator = 26 * 768 + 96 * (20 * 12 + 2 * 18),  // slots at their 0.2 mm floor: no chamfer corners
       .shaft = 2304},
      {.name = "largest breadloaf",
       .changes = {.slots = 96, .polePairs = 50, .magnetType = MagnetType::breadloaf, .skewSectors = 12},
       .segments = 768,
       .rotor = 14 * 768,
       .magnets = 183600,
       .stator = 26 * 768 + 96 * (20 * 12 + 2 * 18),  // slots at their 0.2 mm floor: no chamfer corners
       .shaft = 2304},
      {.name = "outer rotor, 2 sectors",
       .changes = {.topology = MotorTopology::outerRotor, .skewSectors = 2},
       .segments = 192,
       .rotor = 6 * 192,
       .magnets = magnetFaces(8, 98, false),
       .stator = 6 * 192 + 24 * (23 * 2 + 2 * 21),
       .shaft = 576},
      // Sectors without magnets leave the walls whole.
      {.name = "2 sectors, no poles",
       .changes = {.polePairs = 0, .skewSectors = 2},
       .segments = 192,
       .rotor = 576,
       .magnets = 0,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "no slots",
       .changes = {.slots = 0},
       .segments = 144,
       .rotor = 432,
       .magnets = arc,
       .stator = 576,
       .shaft = 432},
      {.name = "negative slots",
       .changes = {.slots = -6},
       .segments = 144,
       .rotor = 432,
       .magnets = arc,
       .stator = 576,
       .shaft = 432},
      {.name = "no pole pairs",
       .changes = {.polePairs = 0},
       .segments = 192,
       .rotor = 576,
       .magnets = 0,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "negative pole pairs",
       .changes = {.polePairs = -3},
       .segments = 192,
       .rotor = 576,
       .magnets = 0,
       .stator = 768 + 24 * kTooth,
       .shaft = 576},
      {.name = "no shaft",
       .changes = {.rotorInnerDmm = 0},
       .segments = 192,
       .rotor = 576,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 0},
      {.name = "outer rotor, no shaft",
       .changes = {.topology = MotorTopology::outerRotor, .rotorInnerDmm = 0},
       .segments = 192,
       .rotor = 768,
       .magnets = arc,
       .stator = 768 + 24 * kTooth,
       .shaft = 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MachineModel m = MachineModel::build(Geometry{}.copyWith(c.changes));
    EXPECT_EQ(m.segments, c.segments);
    EXPECT_EQ(m.count(MachinePart::rotor), c.rotor);
    EXPECT_EQ(m.count(MachinePart::magnets), c.magnets);
    EXPECT_EQ(m.count(MachinePart::stator), c.stator);
    EXPECT_EQ(m.count(MachinePart::shaft), c.shaft);
    EXPECT_EQ(m.faces.size(), c.rotor + c.magnets + c.stator + c.shaft);
  }
}

TEST(Geo3DFaces, CapTrianglesTileTheOutline) {
  // The fan from the centroid where it covers the outline; else m - 2
  // triangles of the outline's own corners with the same total area.
  const std::vector<Pt> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_TRUE(capTriangles(square).empty());
  EXPECT_TRUE(capTriangles(std::vector<Pt>{{0, 0}, {1, 1}}).empty());
  EXPECT_TRUE(capTriangles(std::vector<Pt>{{0, 0}, {1, 1}, {2, 2}}).empty());  // no area
  EXPECT_TRUE(capTriangles(std::vector<Pt>{{0, 0}, {kNaN, 1}, {2, 0}}).empty());
  for (const Geometry& g : {Geometry{}, Geometry{}.copyWith({.polePairs = 1, .magnetArcDeg = 180}),
                            Geometry{}.copyWith({.topology = MotorTopology::outerRotor, .polePairs = 1})}) {
    const std::vector<Pt> outline = g.magnetSection(48);
    const auto tris = capTriangles(outline);
    ASSERT_EQ(tris.size(), outline.size() - 2);
    double area = 0;
    for (const auto& t : tris) {
      const Pt &a = outline[t[0]], &b = outline[t[1]], &c = outline[t[2]];
      const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      EXPECT_GT(twice, 0);  // every triangle turns the outline's way: none overlaps another
      area += twice / 2;
    }
    EXPECT_NEAR(area, shoelace(outline), 1e-9);
  }
}

// Volume enclosed by the faces of one part (divergence theorem): positive and
// equal to the solid's volume only when every face points outwards and the
// faces close the solid.
double enclosedVolume(const MachineModel& m, MachinePart part) {
  double v = 0;
  for (std::size_t i = 0; i < m.faces.size(); ++i) {
    if (m.faces.face(i).part != part) continue;
    const auto p = m.faces.points(i);
    for (std::size_t k = 1; k + 1 < p.size(); ++k) {
      const Vec3 &a = p[0], &b = p[k], &c = p[k + 1];
      v += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
  }
  return v;
}

TEST(Geo3DFaces, ClosedPartsPointOutwardsAndFillTheirVolume) {
  for (const GeometryChanges& ch :
       {GeometryChanges{},
        GeometryChanges{.magnetType = MagnetType::breadloaf, .skewSectors = 3, .skewInterSectorAngleDeg = 15},
        GeometryChanges{.topology = MotorTopology::outerRotor, .magnetType = MagnetType::flat}}) {
    const Geometry g = Geometry{}.copyWith(ch);
    SCOPED_TRACE(magnetTypeName(g.magnetType));
    const MachineModel m = MachineModel::build(g);
    const double n = m.segments;
    const double L = g.stackLengthMm;
    const double ngon = n / 2 * std::sin(2 * kPi / n);  // area of the unit-radius N-gon
    const double rs = g.rotorInnerDmm / 2;              // the shaft of either rotor
    EXPECT_NEAR(enclosedVolume(m, MachinePart::shaft), ngon * rs * rs * L, 1e-6);
    // Every slice of every pole holds the whole magnet section over its share of the stack.
    EXPECT_NEAR(enclosedVolume(m, MachinePart::magnets), 2 * g.polePairs * shoelace(g.magnetSection(48)) * L, 1e-6);
    const double rIn = g.isOuterRotor() ? g.rotorInnerDmm / 2 : g.rStatorYokeIn();  // down to the shaft
    const double rOut = g.isOuterRotor() ? g.rStatorYokeIn() : g.effectiveStatorOuterDmm() / 2;
    EXPECT_GT(enclosedVolume(m, MachinePart::stator), ngon * (rOut * rOut - rIn * rIn) * L);
    if (g.isOuterRotor()) {
      const double a = g.rRotorIronIn(), b = g.rRotorOuter();
      EXPECT_NEAR(enclosedVolume(m, MachinePart::rotor), ngon * (b * b - a * a) * L, 1e-6);
    }
  }
}

TEST(Geo3DFaces, MagnetSlicesFollowTheSkewSectors) {
  const Geometry g = Geometry{}.copyWith({.skewSectors = 3, .skewInterSectorAngleDeg = 20});
  const MachineModel m = MachineModel::build(g);
  // The cap of each slice lies on its own share of the stack, and its first
  // side face starts at the pole's outline corner turned by the sector's angle.
  const std::vector<Pt> outline = g.magnetSection(48);
  const std::size_t perPrism = m.count(MachinePart::magnets) / (4 * 3);  // 4 poles of 3 slices
  std::size_t first = m.count(MachinePart::rotor);
  for (int j = 0; j < 3; ++j) {
    const auto side = m.faces.points(first + j * perPrism);
    double zmin = 1e9, zmax = -1e9;
    for (const Vec3& p : side) {
      zmin = std::min(zmin, p.z);
      zmax = std::max(zmax, p.z);
    }
    EXPECT_NEAR(zmin, -25 + j * 50.0 / 3, 1e-12);
    EXPECT_NEAR(zmax, -25 + (j + 1) * 50.0 / 3, 1e-12);
    const double alpha = -(kPi / 2) / 2 + (j - 1) * 20.0 / 2 * kPi / 180;
    const double ax = outline[0].x * std::cos(alpha) - outline[0].y * std::sin(alpha);
    const double ay = outline[0].x * std::sin(alpha) + outline[0].y * std::cos(alpha);
    bool found = false;
    for (const Vec3& p : side) found = found || (std::fabs(p.x - ax) < 1e-12 && std::fabs(p.y - ay) < 1e-12);
    EXPECT_TRUE(found) << "slice " << j;
  }
}

TEST(Geo3DFaces, WideTeethNarrowToTheMinimumSlot) {
  // Tooth width beyond the slot pitch: each slot keeps 0.2 mm, so neighbouring
  // teeth never overlap: the first tooth meets the bore from half a slot of
  // 0.2 mm past its slot's centre line to half a slot before the next one's.
  const Geometry g = Geometry{}.copyWith({.slots = 24, .toothWidthMm = 40});
  const MachineModel m = MachineModel::build(g);
  const std::size_t firstTooth = m.count(MachinePart::rotor) + m.count(MachinePart::magnets) + 4 * m.segments;
  const double r1 = g.rBore();
  const double pitch = 2 * kPi / 24;
  double lo = 1e9, hi = -1e9;
  const std::size_t perTooth = (m.count(MachinePart::stator) - 4 * m.segments) / 24;
  for (std::size_t f = firstTooth; f < firstTooth + perTooth; ++f) {
    for (const Vec3& p : m.faces.points(f)) {
      if (std::fabs(std::hypot(p.x, p.y) - r1) > 1e-9) continue;
      const double a = std::atan2(p.y, p.x);
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  }
  EXPECT_NEAR(lo, 0.5 * pitch + 0.1 / r1, 1e-12);
  EXPECT_NEAR(hi, 1.5 * pitch - 0.1 / r1, 1e-12);
}

// --- One paint -----------------------------------------------------------------------

Camera front(ProjectionMode mode = ProjectionMode::orthographic) { return {0.0, 0.0, 1.0, mode, Visible{}}; }

TEST(Geo3DFrame, CullsSortsFarToNearAndKeepsBuildOrderForEqualDepths) {
  const MachineModel m = MachineModel::build(Geometry{});
  for (const Camera& cam : {front(), Camera{}, Camera{0.3, -1.2, 1.4, ProjectionMode::orthographic, Visible{}}}) {
    const Frame f = composeFrame(m, cam, 800, 600);
    ASSERT_FALSE(f.faces.empty());
    EXPECT_EQ(f.considered, m.faces.size());
    EXPECT_LT(f.faces.size(), m.faces.size() * 3 / 4);  // about half the faces look away
    for (std::size_t i = 1; i < f.faces.size(); ++i) ASSERT_GE(f.faces[i - 1].depth, f.faces[i].depth);
  }
  // Seen from the front every cap at the near end has depth -L/2: rotor,
  // magnets, stator and shaft caps must keep that build order.
  const Frame f = composeFrame(m, front(), 800, 600);
  const std::uint32_t order[] = {shade(kRotorColor, {0, 0, -1}), shade(kMagnetEvenColor, {0, 0, -1}),
                                 shade(kMagnetOddColor, {0, 0, -1}), shade(kStatorColor, {0, 0, -1}),
                                 shade(kShaftColor, {0, 0, -1})};
  int rank = 0;
  std::size_t caps = 0;
  for (const auto& face : f.faces) {
    if (face.depth != -25.0) continue;
    ++caps;
    int r = 0;
    while (r < 5 && order[r] != face.color) ++r;
    ASSERT_LT(r, 5);
    // The two magnet colours alternate by pole: they share one rank.
    const int part = r <= 0 ? 0 : (r <= 2 ? 1 : r - 1);
    ASSERT_GE(part, rank);
    rank = part;
  }
  EXPECT_EQ(rank, 3);
  EXPECT_GT(caps, 500u);
}

TEST(Geo3DFrame, VisibilityAndFitScale) {
  const MachineModel m = MachineModel::build(Geometry{});
  Camera none = front();
  none.visible = {false, false, false};
  EXPECT_TRUE(composeFrame(m, none, 800, 600).faces.empty());
  EXPECT_EQ(composeFrame(m, none, 800, 600).considered, 0u);
  Camera magnets = front();
  magnets.visible = {false, false, true};
  EXPECT_EQ(composeFrame(m, magnets, 800, 600).considered, m.count(MachinePart::magnets));
  Camera rotor = front();
  rotor.visible = {false, true, false};  // the rotor switch also shows the shaft
  EXPECT_EQ(composeFrame(m, rotor, 800, 600).considered, m.count(MachinePart::rotor) + m.count(MachinePart::shaft));

  // s = min(w, h)/(D * 1.12) * zoom, D the stator's (inner rotor) or the rotor's (outer rotor) diameter.
  EXPECT_DOUBLE_EQ(fitScale(m, 800, 600, 1.4), 600 / (100 * 1.12) * 1.4);
  const MachineModel outer = MachineModel::build(Geometry{}.copyWith({.topology = MotorTopology::outerRotor}));
  EXPECT_DOUBLE_EQ(fitScale(outer, 500, 900, 1), 500 / (120 * 1.12));

  // In the front view the stator's outer edge lies at its radius times s.
  const Frame f = composeFrame(m, front(), 800, 600);
  double reach = 0;
  for (const Pt& p : f.points) reach = std::max(reach, std::hypot(p.x - 400, p.y - 300));
  EXPECT_NEAR(reach, 50 * fitScale(m, 800, 600, 1), 1e-9);
}

TEST(Geo3DFrame, PerspectiveDrawsTheNearEndLarger) {
  const MachineModel m = MachineModel::build(Geometry{});
  // Looking from the front the near end is z = -L/2: its rim projects at
  // 800/955 of the scale, the far rim at 800/1005.
  const double s = fitScale(m, 800, 800, 1);
  const Vec3 nearRim{50, 0, -25}, farRim{50, 0, 25};
  const double nearX = project(rotate(nearRim, 0, 0), 800, 800, s, ProjectionMode::perspective).x - 400;
  const double farX = project(rotate(farRim, 0, 0), 800, 800, s, ProjectionMode::perspective).x - 400;
  EXPECT_NEAR(nearX, 50 * s * 800 / 955, 1e-9);
  EXPECT_NEAR(farX, 50 * s * 800 / 1005, 1e-9);
  const Frame f = composeFrame(m, front(ProjectionMode::perspective), 800, 800);
  double reach = 0;
  for (const Pt& p : f.points) reach = std::max(reach, std::hypot(p.x - 400, p.y - 400));
  EXPECT_NEAR(reach, nearX, 1e-9);
}

TEST(Geo3DFrame, LongMachinesKeepAPositivePerspectiveFactor) {
  // A stack of 5 m reaches far beyond 980 mm from the centre: the factor
  // 800/980 * c/(z' + c) with c = twice the model's reach stays between 2/3
  // and 2 times 800/980 at every angle, so nothing flips or blows up.
  const Geometry g = Geometry{}.copyWith({.stackLengthMm = 5000});
  const MachineModel m = MachineModel::build(g);
  EXPECT_NEAR(m.radius, std::hypot(50.0, 2500.0), 1e-9);
  for (double yaw : {0.0, 0.7, kPi / 2, 2.0}) {
    const Camera cam{yaw, 0.45, 1.0, ProjectionMode::perspective, Visible{}};
    const Frame persp = composeFrame(m, cam, 800, 600);
    ASSERT_FALSE(persp.faces.empty());
    const double s = fitScale(m, 800, 600, 1);
    const double c = perspectiveDistance(m.radius);
    for (std::size_t i = 0; i < m.faces.size(); i += 97) {
      for (const Vec3& q : m.faces.points(i)) {
        const Vec3 r = rotate(q, yaw, 0.45);
        const Pt o = project(r, 800, 600, s, ProjectionMode::orthographic);
        const Pt p = project(r, 800, 600, s, ProjectionMode::perspective, c);
        if (std::fabs(o.x - 400) < 1) continue;
        const double k = (p.x - 400) / (o.x - 400);
        ASSERT_GT(k, 800.0 / 980 * 2 / 3 - 1e-9);
        ASSERT_LT(k, 800.0 / 980 * 2 + 1e-9);
      }
    }
  }
}

// --- Input that a project can hold -------------------------------------------------

bool allFinite(const Frame& f) {
  for (const Pt& p : f.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  for (const auto& face : f.faces) {
    if (!std::isfinite(face.depth) || face.first + face.count > f.points.size()) return false;
  }
  return true;
}

TEST(Geo3DFrame, AnyGeometryGivesFiniteBoundedFrames) {
  struct Case {
    const char* name;
    GeometryChanges changes;
    bool empty;  // nothing but the background
  };
  const Case cases[] = {
      {"stator outer NaN", {.statorOuterDmm = kNaN}, true},
      {"stator outer zero", {.statorOuterDmm = 0}, true},
      {"stator outer infinite", {.statorOuterDmm = kInf}, false},  // s = 0: every face too small
      {"outer rotor, rotor outer NaN", {.topology = MotorTopology::outerRotor, .rotorOuterDmm = kNaN}, true},
      {"stack NaN", {.stackLengthMm = kNaN}, false},
      {"stack infinite", {.stackLengthMm = kInf}, false},
      {"stack zero", {.stackLengthMm = 0}, false},
      {"stack negative", {.stackLengthMm = -50}, false},
      {"stack huge", {.stackLengthMm = 1e300}, false},
      {"bore NaN", {.statorInnerDmm = kNaN}, false},
      {"bore zero", {.statorInnerDmm = 0}, false},
      {"bore beyond outer", {.statorInnerDmm = 300}, false},
      {"tooth depth NaN", {.toothDepthMm = kNaN}, false},
      {"tooth width infinite", {.toothWidthMm = kInf}, false},
      {"tip depth negative", {.toothTipDepthMm = -100}, false},
      {"magnet height NaN", {.magnetHeightMm = kNaN}, false},
      {"magnet arc huge", {.magnetArcDeg = 1e9}, false},
      {"magnet arc NaN", {.magnetArcDeg = kNaN}, false},
      {"reduction NaN", {.magnetReduction = kNaN}, false},
      {"rotor inner NaN", {.rotorInnerDmm = kNaN}, false},
      {"rotor inner huge", {.rotorInnerDmm = 1e12}, false},
      {"airgap negative", {.airgapMm = -30}, false},
      {"skew angle infinite", {.skewSectors = 3, .skewInterSectorAngleDeg = kInf}, false},
      {"skew angle NaN", {.skewSectors = 4, .skewInterSectorAngleDeg = kNaN}, false},
      {"one slot", {.slots = 1}, false},
      {"int max slots", {.slots = std::numeric_limits<int>::max()}, false},
      {"int min slots", {.slots = std::numeric_limits<int>::min()}, false},
      {"int max pole pairs", {.polePairs = std::numeric_limits<int>::max()}, false},
      {"int max sectors", {.polePairs = 50, .skewSectors = std::numeric_limits<int>::max()}, false},
      {"many poles and sectors", {.polePairs = 1000, .skewSectors = 12}, false},
      {"ipm outline", {.magnetType = MagnetType::ipm}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const MachineModel m = MachineModel::build(Geometry{}.copyWith(c.changes));
    EXPECT_LE(m.count(MachinePart::magnets), static_cast<std::size_t>(kMaxMagnetFaces));
    EXPECT_LE(m.segments, kMaxSegments);
    for (ProjectionMode mode : {ProjectionMode::perspective, ProjectionMode::orthographic}) {
      const Frame f = composeFrame(m, {0.7, 0.45, 1.0, mode, Visible{}}, 800, 600);
      EXPECT_TRUE(allFinite(f));
      for (const Pt& p : f.points) {
        ASSERT_LE(std::fabs(p.x), 1e6);
        ASSERT_LE(std::fabs(p.y), 1e6);
      }
      if (c.empty) {
        EXPECT_TRUE(f.faces.empty());
      }
    }
    // A hang guard only: the counts above bound the work; the sanitizer build
    // on a loaded machine is many times slower than the optimised one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
  // A camera that is not a number draws nothing; neither does an empty canvas.
  const MachineModel m = MachineModel::build(Geometry{});
  EXPECT_TRUE(composeFrame(m, {kNaN, 0.45, 1, ProjectionMode::perspective, {}}, 800, 600).faces.empty());
  EXPECT_TRUE(composeFrame(m, {0.7, 0.45, kNaN, ProjectionMode::perspective, {}}, 800, 600).faces.empty());
  EXPECT_TRUE(composeFrame(m, Camera{}, 0, 600).faces.empty());
}

TEST(Geo3DFaces, AbsurdCountsStayWithinTheLimits) {
  // Beyond the limits the picture coarsens instead of freezing the window.
  const MachineModel slots = MachineModel::build(Geometry{}.copyWith({.slots = 100000}));
  EXPECT_EQ(slots.segments, kMaxSegments);
  EXPECT_EQ(slots.count(MachinePart::stator), 8u * kMaxSegments);  // yoke tube and tooth-ring tube

  const MachineModel poles = MachineModel::build(Geometry{}.copyWith({.polePairs = 1000, .skewSectors = 12}));
  EXPECT_GT(poles.count(MachinePart::magnets), 0u);
  EXPECT_LT(poles.magnetSegments, kMagnetSegments);
  EXPECT_EQ(poles.count(MachinePart::magnets),
            2000u * 12 * 3 * (2 * (static_cast<std::size_t>(poles.magnetSegments) + 1)));

  // Wall pieces for the skew slices stop at their own limit.
  const MachineModel fine =
      MachineModel::build(Geometry{}.copyWith({.slots = kMaxTeeth, .polePairs = 50, .skewSectors = 12}));
  // A tooth has at most 25 outline points (two half slots of 11 and three on
  // the slot bottoms' circle): 25 sides and 2 x 23 cap triangles.
  EXPECT_LE(fine.faces.size(),
            static_cast<std::size_t>(kMaxMagnetFaces + kMaxWallFaces + (2 + 2 + 3) * kMaxSegments + 71 * kMaxTeeth));

  const MachineModel huge = MachineModel::build(Geometry{}.copyWith({.polePairs = 1000000}));
  EXPECT_EQ(huge.count(MachinePart::magnets), 0u);
  EXPECT_EQ(huge.magnetSegments, 0);
}

}  // namespace
}  // namespace corvane::geo3d
