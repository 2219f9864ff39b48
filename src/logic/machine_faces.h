#pragma once
// The machine as a shaded solid for the three-dimensional view, without any
// 3-D graphics interface: flat polygons (faces) built from a Geometry in model
// millimetres, turned by the camera's yaw and pitch, culled when they look
// away, projected, shaded by one fixed light and sorted far to near for the
// painter's algorithm. Plain C++; the widget layer only fills the polygons.
//
// Model coordinates: origin on the shaft axis in the middle of the stack, the
// shaft axis is z (the stack runs from -L/2 to +L/2), x points right and y up
// on the screen before any rotation, polar angles grow from +x towards +y.
// The viewer looks along +z: nearer points have smaller z, and a face turns
// towards the viewer when its rotated normal has a negative z component.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "models/geometry.h"
#include "models/point.h"

namespace corvane::geo3d {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

enum class ProjectionMode { perspective, orthographic };

// Which parts of the machine are drawn; all three at start.
struct Visible {
  bool stator = true;
  bool rotor = true;
  bool magnets = true;
  Visible copyWith(std::optional<bool> showStator, std::optional<bool> showRotor,
                   std::optional<bool> showMagnets) const {
    return {showStator.value_or(stator), showRotor.value_or(rotor), showMagnets.value_or(magnets)};
  }
  friend bool operator==(const Visible&, const Visible&) = default;
};

// Machine colours (ARGB), the same in both themes.
inline constexpr std::uint32_t kStatorColor = 0xFF3B4763;
inline constexpr std::uint32_t kRotorColor = 0xFF2E3950;
inline constexpr std::uint32_t kMagnetEvenColor = 0xFFE0556B;
inline constexpr std::uint32_t kMagnetOddColor = 0xFF4F8CFF;
inline constexpr std::uint32_t kShaftColor = 0xFF0B0E13;
inline constexpr std::uint32_t kBackgroundInner = 0xFF1A2230;
inline constexpr std::uint32_t kBackgroundOuter = 0xFF0E1218;

// Segments of each curved magnet edge.
inline constexpr int kMagnetSegments = 48;

// Limits that keep a paint of an absurd design (a project file can hold any
// count) within about a second. Every design the forms reach (up to 96 slots,
// 50 pole pairs, 12 skew sectors) stays below them and is drawn in full.
inline constexpr int kMaxSegments = 2048;             // round surfaces
inline constexpr long long kMaxTeeth = 2048;          // beyond, the tooth ring is one tube
inline constexpr long long kMaxMagnetFaces = 360000;  // fewer edge segments beyond, then none
inline constexpr int kMaxWallSlices = 24;             // axial pieces of the walls
inline constexpr long long kMaxWallFaces = 60000;     // fewer pieces beyond

// Yaw about the vertical (y) axis, then pitch about the horizontal (x) axis.
struct Rotation {
  Rotation(double yaw, double pitch);
  Vec3 operator()(const Vec3& p) const {
    const double z1 = -p.x * sy + p.z * cy;
    return {p.x * cy + p.z * sy, p.y * cp - z1 * sp, p.y * sp + z1 * cp};
  }
  double cy, sy, cp, sp;
};

// The point turned by yaw then pitch: [x', y', z'].
Vec3 rotate(const Vec3& p, double yaw, double pitch);
// The unit vector; (0, 0, 1) for a length below 1e-9 (and for a non-finite one).
Vec3 norm(const Vec3& v);
// Unit normal of the plane through the first three points, (p1 - p0) x (p2 - p0);
// (0, 0, 1) for fewer than three points or a degenerate triple.
Vec3 faceNormal(std::span<const Vec3> points);

// Perspective reference distance (mm): the larger of 980 and twice the
// model's largest distance from its centre, so that z' + c stays above c/2
// (the largest double when twice the reach overflows; 980 for NaN).
double perspectiveDistance(double modelRadius);
// Canvas position of a rotated point for the scale s (px per mm) on a canvas
// of width w and height h. Orthographic: (w/2 + x' s, h/2 - y' s); perspective
// multiplies by k = 800/980 * c/(z' + c), which is 800/(z' + 980) for c = 980.
// The factor uses the rotated depth in millimetres, not the zoom.
Pt project(const Vec3& rotated, double w, double h, double s, ProjectionMode mode, double c = 980.0);
// The colour lit from the fixed light direction: each of red, green and blue
// scaled by clamp(0.5 max(l, 0) + 0.5, 0.35, 1) with l = 0.32 nx + 0.45 ny - 0.83 nz.
std::uint32_t shade(std::uint32_t argb, const Vec3& n);

enum class MachinePart : std::uint8_t { rotor, magnets, stator, shaft };

// Planar polygons in one flat point list. Each face keeps its points in an
// order whose normal points out of the solid.
class FaceList {
 public:
  struct Face {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t color = 0;
    MachinePart part = MachinePart::rotor;
  };

  // Appends the face, its point order reversed when the normal of its first
  // three points has a negative dot product with `wanted`.
  void addPoly(std::span<const Vec3> points, std::uint32_t color, const Vec3& wanted);
  void addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, std::uint32_t color, const Vec3& wanted);
  void setPart(MachinePart part) { part_ = part; }
  void reserve(std::size_t faces, std::size_t points);

  std::size_t size() const { return faces_.size(); }
  const Face& face(std::size_t i) const { return faces_[i]; }
  std::span<const Vec3> points(std::size_t i) const { return {points_.data() + faces_[i].first, faces_[i].count}; }
  const std::vector<Vec3>& allPoints() const { return points_; }

 private:
  std::vector<Vec3> points_;
  std::vector<Face> faces_;
  MachinePart part_ = MachinePart::rotor;
};

// Corner indices of one triangle of a magnet cap.
using CapTriangle = std::array<std::uint32_t, 3>;
// How a magnet's end faces are cut into triangles. Empty: one triangle from
// the outline's centroid to each edge, which covers the outline exactly when
// every corner is seen from the centroid in turn (a star-shaped outline, as
// every convex one). Otherwise (the inner arc of a wide arc magnet bends
// round the centroid, so the fan would spill over the rotor's end face) the
// outline cut into m - 2 triangles that tile it.
std::vector<CapTriangle> capTriangles(std::span<const Pt> outline);

// Face building from a geometry, one solid at a time, in the stator, rotor,
// magnet and shaft colours. n is the segment count of every round surface.
class SolidBuilder {
 public:
  SolidBuilder(const Geometry& g, int segments, FaceList& faces) : g_(g), n_(segments), faces_(faces) {}

  // Axial pieces of every wall that runs along the stack (1 at start). The
  // painter's algorithm compares faces by their mean depth: a wall over the
  // whole stack beside a magnet slice over a third of it can sort nearer than
  // the slice it lies behind. Walls cut where the magnet slices end sort
  // right against them.
  void setAxialSlices(int slices) { slices_ = std::max(slices, 1); }

  void addCylinderWall(std::uint32_t color, double r, double z0, double z1, bool inward = false);
  void addAnnulusCap(std::uint32_t color, double rIn, double rOut, double z, double nz);
  void addDiscCap(double r, double z, double nz);
  void addTube(double rIn, double rOut, double z0, double z1);      // stator colour
  void addCylShell(double rIn, double rOut, double z0, double z1);  // rotor colour
  void addRotorShell(double z0, double z1);
  void addStator(double z0, double z1);
  void addStatorTooth(int i, double z0, double z1);
  // Profile points as (angle, radius).
  void addExtrudedProfile(std::span<const Pt> profile, double z0, double z1);
  // One magnet slice: the outline turned by alpha, a side per edge and both
  // caps triangulated by `caps` (capTriangles of the outline; computed when
  // not given).
  void addPrism(std::span<const Pt> outline, std::uint32_t color, double alpha, double z0, double z1,
                const std::vector<CapTriangle>* caps = nullptr);

 private:
  void addShell(std::uint32_t color, double rIn, double rOut, double z0, double z1);
  // The first tooth's cross-section (slot outlines) and cap triangles, made
  // once per stator and turned for each tooth.
  std::vector<Pt> toothOutline_;
  std::vector<CapTriangle> toothCaps_;
  // The wall quad from a to b (at z = 0 in both) between z0 and z1, in axial pieces.
  void addWallQuads(Pt a, Pt b, double z0, double z1, std::uint32_t color, const Vec3& wanted);
  const Geometry& g_;
  int n_;
  int slices_ = 1;
  FaceList& faces_;
};

// Segment count of every round surface: max(8 slots, 144), at most kMaxSegments.
int segmentCount(const Geometry& g);

// The whole machine in model coordinates, built once per geometry; a paint
// only turns, culls, projects, shades and sorts it.
struct MachineModel {
  struct FaceInfo {
    Vec3 normal;              // faceNormal of the stored points
    Vec3 centroid;            // mean of the stored points
    bool degenerate = false;  // normal fell back to (0, 0, 1): always culled
  };

  FaceList faces;
  std::vector<FaceInfo> info;  // one per face
  int segments = 0;
  int magnetSegments = 0;    // edge segments of the magnet outline used
  double radius = 0.0;       // largest distance of a finite point from the origin
  double fitDiameter = 0.0;  // the diameter that fills the view

  // Faces of the rotor, magnets of every pole and skew slice, stator (yoke
  // and teeth) and shaft, in that order.
  static MachineModel build(const Geometry& g);
  std::size_t count(MachinePart part) const;
};

struct Camera {
  double yaw = 0.7;
  double pitch = 0.45;
  double zoom = 1.0;
  ProjectionMode projection = ProjectionMode::perspective;
  Visible visible{};
};

// One paint's faces: canvas points, and the faces to fill far to near.
struct Frame {
  struct DrawnFace {
    double depth = 0.0;       // mean rotated z of the face's points
    std::uint32_t first = 0;  // into points
    std::uint32_t count = 0;
    std::uint32_t color = 0;  // shaded ARGB
  };
  std::vector<Pt> points;
  std::vector<DrawnFace> faces;
  std::size_t considered = 0;  // faces of the visible parts before culling
};

// Fit scale (px per mm): min(w, h) / (D * 1.12) * zoom.
double fitScale(const MachineModel& model, double w, double h, double zoom);

// The faces of the visible parts that face the viewer, are at least 1.2 in
// twice their signed screen area and have only finite canvas coordinates
// within a million pixels, shaded and sorted by depth, farthest first (equal
// depths keep the build order). Empty when the fit scale is not finite.
Frame composeFrame(const MachineModel& model, const Camera& camera, double w, double h);

// --- Orientation cube ---------------------------------------------------------------

// The small cube that turns with the machine, in a box of w x h pixels: its
// six faces at +-0.42 on each axis, drawn at u = 0.6 min(w, h) pixels per
// unit about the box centre (a point maps to (w/2 + x' u, h/2 - y' u)), so
// that its corners (at most 0.42 sqrt 3 u from the centre) stay inside the
// box at any angle.
struct CubeFace {
  std::array<Pt, 4> corners;
  std::uint32_t color = 0;
  double depth = 0.0;  // mean rotated z of the corners
};
inline constexpr double kCubeScale = 0.6;
// The faces that face the viewer, farthest first (as the machine's faces:
// those whose turned outward normal has z above 1e-6 are left out).
std::vector<CubeFace> orientationCubeFaces(double yaw, double pitch, double w, double h);
// The canvas end of an axis line: 0.65 times the unit axis, turned and mapped.
Pt orientationAxisTip(const Vec3& axis, double yaw, double pitch, double w, double h);

}  // namespace corvane::geo3d
