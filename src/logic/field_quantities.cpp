/*
 * Turns a simulation result into one number per mesh element for display: flux density or its
 * polar components, field strength, relative permeability, or eddy-current density in the magnets.
 * Smaller helpers choose frames by electrical angle or skew sector, bound the mesh and find the
 * element under a point. FieldValueSet ties the calculations together for one request: it computes
 * a frame's list when asked, keeps lists if the whole set fits its budget, and finds the maximum
 * over the frames, on several threads when that is much work. Data the frames share, such as
 * element geometry and the eddy-current estimate, must be ready before those threads start.
 */
#include "logic/field_quantities.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "logic/machine_rules.h"
#include "models/numeric.h"
#include "solver/field/lamination.h"

namespace corvane {

namespace {

// A missing entry reads as 0, so a frame list shorter than the mesh needs no check at the call
// sites.
float at(const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; }

// The two iron curves of one request. A missing rotor steel takes the stator's, and a missing
// stator steel takes an empty grade, which is static because it is held by reference.
struct IronCurves {
  LaminatedSteelCurve stator;
  LaminatedSteelCurve rotor;
  static IronCurves of(const IronSteels& irons) {
    static const SteelGrade kNoSteel{};
    const SteelGrade& stator = irons.stator ? *irons.stator : kNoSteel;
    const SteelGrade& rotor = irons.rotor ? *irons.rotor : stator;
    return {LaminatedSteelCurve(stator, irons.stackingFactor), LaminatedSteelCurve(rotor, irons.stackingFactor)};
  }
};

// Reluctivity of an element's material at flux density b.
double nuOf(std::int32_t region, double b, const IronCurves& irons, double magnetMuR) {
  if (region == kRegionRotorIron) return irons.rotor.nu(b);
  if (region == kRegionStatorIron) return irons.stator.nu(b);
  if (region == kRegionMagnet) return 1.0 / (magnetMuR * kMu0);
  return 1.0 / kMu0;
}

}  // namespace

FieldQuantityText fieldQuantityText(FieldQuantity quantity) {
  switch (quantity) {
    case FieldQuantity::b:
      return {"|B|", " T", 3};
    case FieldQuantity::h:
      return {"|H|", " kA/m", 3};
    case FieldQuantity::mur:
      return {"\xC2\xB5r", "", 0};
    case FieldQuantity::eddyJ:
      return {"|J_eddy|", " A/m\xC2\xB2", 0};
  }
  return {"|B|", " T", 3};
}

// Wraps the frame's angle into [0, 360). fmod keeps the sign, so -90 degrees stays -90 and needs
// the added turn to become 270. A non-finite angle reads as 0.
double frameElecDeg(const FieldFrame& frame) {
  const double d = std::fmod(frame.angleElecRad * 180.0 / kPi, 360.0);
  if (!std::isfinite(d)) return 0.0;
  const double r = d < 0 ? d + 360.0 : d;
  return r >= 360.0 ? 0.0 : r;  // -1e-17 + 360 rounds to 360
}

// Finds the nearest frame around the circle: 350 and 10 degrees differ by 340, but lie 20 apart.
// The wrap covers one turn, so deg is expected in [0, 360]. Ties go to the earlier frame, and an
// empty list gives 0, which the caller must not use as an index.
int indexForElecDeg(const std::vector<FieldFrame>& frames, double deg) {
  int best = 0;
  double bestDist = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double diff = std::abs(frameElecDeg(frames[i]) - deg);
    const double dist = std::min(diff, 360.0 - diff);
    if (i == 0 || dist < bestDist) {
      best = static_cast<int>(i);
      bestDist = dist;
    }
  }
  return best;
}

int clampFrameIndex(int index, int count) {
  if (count <= 0) return 0;
  return std::clamp(index, 0, count - 1);
}

// A single sector does not count as skew; its result is read through the plain frame list instead.
bool hasSkewSectors(const SimulationResult& result) {
  return result.sectorFieldFrames && result.sectorFieldFrames->size() >= 2;
}

int skewSectorCount(const SimulationResult& result) {
  return hasSkewSectors(result) ? static_cast<int>(result.sectorFieldFrames->size()) : 0;
}

// An index outside the skew sectors falls back to the plain list. The reference points into the
// result and is valid only as long as that is.
const std::vector<FieldFrame>& fieldFrameList(const SimulationResult& result, int sectorIndex) {
  if (hasSkewSectors(result) && sectorIndex >= 0 &&
      static_cast<std::size_t>(sectorIndex) < result.sectorFieldFrames->size()) {
    return (*result.sectorFieldFrames)[static_cast<std::size_t>(sectorIndex)];
  }
  return result.fieldFrames;
}

// Takes the smallest count that the arrays can back, so loops up to it may index triangles and
// regions unchecked: nElems = 100 with 297 triangle entries gives 99.
int meshElementCount(const MeshData& mesh) {
  if (mesh.nElems <= 0) return 0;
  const std::size_t n =
      std::min({static_cast<std::size_t>(mesh.nElems), mesh.triangles.size() / 3, mesh.regions.size()});
  return static_cast<int>(n);
}

int meshNodeCount(const MeshData& mesh) {
  if (mesh.nNodes <= 0) return 0;
  return static_cast<int>(std::min(static_cast<std::size_t>(mesh.nNodes), mesh.nodesXyMm.size() / 2));
}

// The caller keeps e below meshElementCount, as only the node indices are checked here. On false,
// nodes may be partly written and must not be used.
bool elementNodes(const MeshData& mesh, int e, int (&nodes)[3]) {
  const int nNodes = meshNodeCount(mesh);
  const std::size_t base = 3 * static_cast<std::size_t>(e);
  for (int k = 0; k < 3; ++k) {
    const std::int32_t v = mesh.triangles[base + static_cast<std::size_t>(k)];
    if (v < 0 || v >= nNodes) return false;
    nodes[k] = v;
  }
  return true;
}

MeshBounds meshBounds(const MeshData& mesh) {
  const int n = meshNodeCount(mesh);
  if (n == 0) return {};
  MeshBounds b{mesh.nodesXyMm[0], mesh.nodesXyMm[0], mesh.nodesXyMm[1], mesh.nodesXyMm[1]};
  for (int i = 1; i < n; ++i) {
    const double x = mesh.nodesXyMm[2 * static_cast<std::size_t>(i)];
    const double y = mesh.nodesXyMm[2 * static_cast<std::size_t>(i) + 1];
    b.minX = std::min(b.minX, x);
    b.maxX = std::max(b.maxX, x);
    b.minY = std::min(b.minY, y);
    b.maxY = std::max(b.maxY, y);
  }
  return b;
}

// Uses one scale for both axes so the mesh keeps its shape, with 8 units of the view left free on
// each axis. Spans of 100 by 50 in a view of 408 by 208 give min(4, 4) = 4. The floor on the spans
// avoids division by zero for a flat or empty mesh.
MeshFit MeshFit::of(const MeshBounds& bounds, double width, double height) {
  const double spanX = std::max(bounds.maxX - bounds.minX, 1e-6);
  const double spanY = std::max(bounds.maxY - bounds.minY, 1e-6);
  MeshFit f;
  f.g = std::min((width - 8) / spanX, (height - 8) / spanY);
  f.cx = (bounds.minX + bounds.maxX) / 2;
  f.cy = (bounds.minY + bounds.maxY) / 2;
  f.width = width;
  f.height = height;
  return f;
}

// Tests elements in index order by the point's barycentric coordinates, which are all non-negative
// inside a triangle. The point is in the mesh's own millimetres.
std::optional<int> hitElement(const MeshData& mesh, double mx, double my) {
  const int elems = meshElementCount(mesh);
  const float* xy = mesh.nodesXyMm.data();
  for (int e = 0; e < elems; ++e) {
    int n[3];
    if (!elementNodes(mesh, e, n)) continue;
    const double x0 = xy[2 * n[0]], y0 = xy[2 * n[0] + 1];
    const double x1 = xy[2 * n[1]], y1 = xy[2 * n[1] + 1];
    const double x2 = xy[2 * n[2]], y2 = xy[2 * n[2] + 1];
    const double det = (y1 - y2) * (x0 - x2) + (y0 - y2) * (x2 - x1);
    // Written as a negation so that a NaN determinant is skipped along with a degenerate triangle.
    if (!(std::abs(det) >= 1e-12)) continue;
    const double l0 = ((y1 - y2) * (mx - x2) + (x2 - x1) * (my - y2)) / det;
    const double l1 = ((y2 - y0) * (mx - x2) + (x0 - x2) * (my - y2)) / det;
    // The small negative tolerance keeps points on an edge from slipping between neighbours
    // through rounding. Where two elements both accept the point, the lower index wins.
    if (l0 >= -0.02 && l1 >= -0.02 && 1 - l0 - l1 >= -0.02) return e;
  }
  return std::nullopt;
}

// Prepares the geometry that polarComponentValues needs, once per mesh, since it does not change
// from frame to frame.
ElementAngles ElementAngles::of(const MeshData& mesh) {
  const int elems = meshElementCount(mesh);
  const std::size_t n = static_cast<std::size_t>(elems);
  ElementAngles a;
  // These defaults remain for elements skipped below: direction along x, and a zero determinant in
  // coef, which marks the element as having no field to compute.
  a.cosTheta.assign(n, 1.0);
  a.sinTheta.assign(n, 0.0);
  a.nodes.assign(3 * n, 0);
  a.coef.assign(7 * n, 0.0);
  const float* xy = mesh.nodesXyMm.data();
  auto range = [&](int first, int last) {
    for (int e = first; e < last; ++e) {
      int nd[3];
      if (!elementNodes(mesh, e, nd)) continue;
      const std::size_t i = static_cast<std::size_t>(e);
      // Millimetres become metres here so that potential differences divided by lengths come out
      // in tesla.
      const double x0 = xy[2 * nd[0]] * 1e-3, y0 = xy[2 * nd[0] + 1] * 1e-3;
      const double x1 = xy[2 * nd[1]] * 1e-3, y1 = xy[2 * nd[1] + 1] * 1e-3;
      const double x2 = xy[2 * nd[2]] * 1e-3, y2 = xy[2 * nd[2] + 1] * 1e-3;
      const double d = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
      if (std::abs(d) >= 1e-24) {
        // Edge differences for the gradient of a linear potential: the first three weight the node
        // values for bx = dA/dy, the next three for by = -dA/dx, and d is twice the signed area.
        // For nodes (0,0), (1,0), (0,1) with A = y, the values 0, 0, 1 give bx = 1 and by = 0.
        // Either node order works, because the differences and d change sign together.
        const double c[7] = {x2 - x1, x0 - x2, x1 - x0, y1 - y2, y2 - y0, y0 - y1, d};
        std::copy(c, c + 7, a.coef.begin() + static_cast<std::ptrdiff_t>(7 * i));
        std::copy(nd, nd + 3, a.nodes.begin() + static_cast<std::ptrdiff_t>(3 * i));
      }
      const double mx = (static_cast<double>(xy[2 * nd[0]]) + xy[2 * nd[1]] + xy[2 * nd[2]]) / 3;
      const double my = (static_cast<double>(xy[2 * nd[0] + 1]) + xy[2 * nd[1] + 1] + xy[2 * nd[2] + 1]) / 3;
      // cos and sin of atan2(my, mx), without the three transcendental calls
      // (which cost more than everything else of the components together).
      const double r = std::sqrt(mx * mx + my * my);
      if (!(r > 0) || !std::isfinite(r)) continue;  // atan2(0, 0) = 0: cos 1, sin 0
      a.cosTheta[i] = mx / r;
      a.sinTheta[i] = my / r;
    }
  };
  // Elements are independent; a large mesh is split over a few threads.
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const int parts = elems < 200000 ? 1 : static_cast<int>(std::min(hw, 6u));
  std::vector<std::thread> pool;
  // The calling thread takes the first part and the pool the rest. Each part ends where the next
  // begins, so 200000 elements in 6 parts split at 33333, 66666 and so on, with none missed or
  // done twice. The product is formed in long long because elems * t can exceed an int.
  for (int t = 1; t < parts; ++t)
    pool.emplace_back(range, static_cast<int>(static_cast<long long>(elems) * t / parts),
                      static_cast<int>(static_cast<long long>(elems) * (t + 1) / parts));
  range(0, static_cast<int>(static_cast<long long>(elems) / parts));
  // The threads write into a through references, so they must finish before it is returned.
  for (std::thread& th : pool) th.join();
  return a;
}

std::vector<float> polarComponentValues(const MeshData& mesh, const FieldFrame& frame, BFieldComponent component,
                                        const ElementAngles& angles) {
  const std::size_t elems = static_cast<std::size_t>(meshElementCount(mesh));
  std::vector<float> out(elems, 0.0f);
  if (angles.cosTheta.size() < elems || angles.coef.size() < 7 * elems || angles.nodes.size() < 3 * elems) {
    return out;  // angles of another mesh
  }
  const std::vector<float>& az = frame.az;
  // Whatever is not tangential comes out as radial, so compute handles the magnitude before
  // calling this.
  const bool tangential = component == BFieldComponent::tangential;
  for (std::size_t e = 0; e < elems; ++e) {
    const double* c = &angles.coef[7 * e];
    const double d = c[6];
    if (d == 0) continue;  // degenerate or not fully described
    const std::int32_t* nd = &angles.nodes[3 * e];
    const double a0 = at(az, static_cast<std::size_t>(nd[0]));
    const double a1 = at(az, static_cast<std::size_t>(nd[1]));
    const double a2 = at(az, static_cast<std::size_t>(nd[2]));
    const double bx = (c[0] * a0 + c[1] * a1 + c[2] * a2) / d;
    const double by = -(c[3] * a0 + c[4] * a1 + c[5] * a2) / d;
    const double cs = angles.cosTheta[e], sn = angles.sinTheta[e];
    // Projects B on the radial and tangential directions at the centroid. On the positive y axis,
    // cs = 0 and sn = 1, so radial is by and tangential is -bx.
    out[e] = toFloat32(tangential ? -bx * sn + by * cs : bx * cs + by * sn);
  }
  return out;
}

// Builds the table of the laminated stack: each steel flux density is replaced by the stack's at
// the same field strength. An unusable table or stacking factor leaves both lists empty, which nu
// reads as air.
LaminatedSteelCurve::LaminatedSteelCurve(const SteelGrade& grade, double stackingFactor) {
  const auto& c = grade.bhCurve;
  const double k = stackingFactor;
  const bool usable = stackingFactorUsable(k) &&
                      bhTableUsable(
                          c.size(), [&](std::size_t i) { return c[i].b; }, [&](std::size_t i) { return c[i].h; });
  if (!usable) return;
  for (const BhPoint& p : c) {
    b_.push_back(laminatedFluxDensity(k, p.b, p.h));
    h_.push_back(p.h);
  }
  // The mixed flux densities must still rise strictly to be searched. Both lists are cleared
  // together so that their lengths stay equal.
  if (!strictlyRising(b_.data(), b_.size())) {
    b_.clear();
    h_.clear();
  }
}

// The ratio h / b at the operating point, not the slope of the curve, because callers multiply it
// by b to get the field strength.
double LaminatedSteelCurve::nu(double b) const {
  if (b_.empty()) return 1.0 / kMu0;
  const BhTableReading t = readBhTable(b_.data(), h_.data(), b_.size(), b);
  return t.h / t.b;
}

// Relative permeability is 1 / (nu * mu0), so air gives 1 and a magnet gives back magnetMuR, such
// as 1.05.
std::vector<float> murValues(const MeshData& mesh, const FieldFrame& frame, const IronSteels& irons, double magnetMuR) {
  const int elems = meshElementCount(mesh);
  const IronCurves curves = IronCurves::of(irons);
  std::vector<float> out(static_cast<std::size_t>(elems));
  for (int e = 0; e < elems; ++e) {
    const double b = at(frame.bmagT, static_cast<std::size_t>(e));
    const double nu = nuOf(mesh.regions[static_cast<std::size_t>(e)], b, curves, magnetMuR);
    out[static_cast<std::size_t>(e)] = toFloat32(1.0 / (nu * kMu0));
  }
  return out;
}

std::vector<float> hValues(const MeshData& mesh, const FieldFrame& frame, const IronSteels& irons, double magnetMuR) {
  const int elems = meshElementCount(mesh);
  const IronCurves curves = IronCurves::of(irons);
  std::vector<float> out(static_cast<std::size_t>(elems));
  for (int e = 0; e < elems; ++e) {
    const double b = at(frame.bmagT, static_cast<std::size_t>(e));
    const double nu = nuOf(mesh.regions[static_cast<std::size_t>(e)], b, curves, magnetMuR);
    // From A/m to kA/m, the unit of the label: 1 T in air is about 796 kA/m.
    out[static_cast<std::size_t>(e)] = toFloat32(nu * b / 1000);
  }
  return out;
}

// Prefers the time samples and turns to the angles only when there are fewer than two times. With
// neither, the step is 1.
double fieldStepDt(const SimulationResult& result) {
  const auto& t = result.waveforms.timeS;
  const auto& a = result.waveforms.angleElecRad;
  double dt = 1.0;
  if (t.size() >= 2) {
    dt = sampleSpacing(t.front(), t.back(), static_cast<double>(t.size()));
  } else if (a.size() >= 2 && !result.fieldFrames.empty()) {
    double f = a.back() / a[a.size() / 2];
    if (f != 0 && std::abs(f) > 1e-9) {
      f /= 2 * kPi;
    } else {
      f = 1;
    }
    dt = 1 / (f * static_cast<double>(a.size()));
  }
  // A middle angle of 0 divides by zero and a falling angle list gives a
  // negative step: neither may reach the map as infinity or NaN.
  return std::isfinite(dt) && dt > 0 ? dt : 1.0;
}

// Estimates the magnets' eddy-current density as conductivity times |dA/dt|, from the frames on
// either side of the displayed one. A mean potential changing by 2e-4 Wb/m across two steps of
// 1e-4 s gives 1 V/m, and 6e5 S/m makes that 6e5 A/m². Elements outside the magnets stay 0.
std::vector<float> fallbackEddyJ(const MeshData& mesh, const std::vector<FieldFrame>& frames, int displayedIndex,
                                 double dt, double conductivity) {
  const int elems = meshElementCount(mesh);
  std::vector<float> out(static_cast<std::size_t>(elems), 0.0f);
  // The cap keeps i + n - 1 below within an int.
  const int n = static_cast<int>(std::min<std::size_t>(frames.size(), 1u << 30));
  // With two frames, the next and the previous would be the same one and the difference always
  // zero.
  if (n < 3) return out;
  const int i = floorMod(displayedIndex, n);
  // The frames are taken as one closed period: for frame 0 of 12, the neighbours are 1 and 11.
  const FieldFrame& next = frames[static_cast<std::size_t>(floorMod(i + 1, n))];
  const FieldFrame& prev = frames[static_cast<std::size_t>(floorMod(i + n - 1, n))];
  if (!(std::isfinite(dt) && dt > 0)) dt = 1.0;
  auto mean = [](const std::vector<float>& az, const int(&nd)[3]) {
    return (static_cast<double>(at(az, static_cast<std::size_t>(nd[0]))) + at(az, static_cast<std::size_t>(nd[1])) +
            at(az, static_cast<std::size_t>(nd[2]))) /
           3;
  };
  for (int e = 0; e < elems; ++e) {
    if (mesh.regions[static_cast<std::size_t>(e)] != kRegionMagnet) continue;
    int nd[3];
    if (!elementNodes(mesh, e, nd)) continue;
    const double j = std::abs(mean(next.az, nd) - mean(prev.az, nd)) / (2 * dt) * conductivity;
    out[static_cast<std::size_t>(e)] = toFloat32(j);
  }
  return out;
}

// ---------------------------------------------------------------------------

FieldValueSet::FieldValueSet(std::shared_ptr<const SimulationResult> result, const std::vector<FieldFrame>* frames,
                             FieldValueRequest request, int displayedIndex, std::size_t budgetBytes)
    : result_(std::move(result)),
      frames_(frames),
      request_(request),
      steelKey_(request.steel ? request.steel->key : std::string()),
      rotorSteelKey_(request.rotorSteel ? request.rotorSteel->key : steelKey_),
      displayedIndex_(displayedIndex),
      budgetBytes_(budgetBytes) {
  // One slot per frame, empty until computed. frames_ is a plain pointer, so its list must stay
  // alive and unchanged in length as long as this set is used.
  kept_.resize(frames_ ? frames_->size() : 0);
}

// The displayed frame matters only if some frame lacks its own eddy-current list and so takes the
// estimate.
bool FieldValueSet::usesDisplayedIndex() const {
  if (request_.quantity != FieldQuantity::eddyJ || !frames_) return false;
  return std::any_of(frames_->begin(), frames_->end(), [](const FieldFrame& f) { return !f.jeddyAM2; });
}

// Tells whether this set can still serve a request. Only inputs that affect the quantity are
// compared, so a new magnet permeability does not discard flux densities. Result and frames are
// compared by address, not by content.
bool FieldValueSet::matches(const SimulationResult* result, const std::vector<FieldFrame>* frames,
                            const FieldValueRequest& r, int displayedIndex) const {
  if (result != result_.get() || frames != frames_ || r.quantity != request_.quantity) return false;
  switch (r.quantity) {
    case FieldQuantity::b:
      return r.component == request_.component;
    case FieldQuantity::h:
    case FieldQuantity::mur: {
      // A missing rotor steel takes the stator's key, as in the constructor; otherwise naming the
      // same steel for both would look like a change.
      const std::string stator = r.steel ? r.steel->key : std::string();
      return r.magnetMuR == request_.magnetMuR && r.stackingFactor == request_.stackingFactor && stator == steelKey_ &&
             (r.rotorSteel ? r.rotorSteel->key : stator) == rotorSteelKey_;
    }
    case FieldQuantity::eddyJ:
      return r.magnetConductivity == request_.magnetConductivity &&
             (!usesDisplayedIndex() || displayedIndex == displayedIndex_);
  }
  return false;
}

// Fills a shared member without a lock. globalMax calls it before starting threads, after which
// their calls find it set and only read.
void FieldValueSet::ensureFallback() const {
  if (fallback_) return;
  fallback_ = std::make_shared<const std::vector<float>>(
      fallbackEddyJ(result_->mesh, *frames_, displayedIndex_, fieldStepDt(*result_), request_.magnetConductivity));
}

// Computes one frame without touching kept_. The index must be in range, and angles_ must be set
// when a polar component is asked for.
FloatsPtr FieldValueSet::compute(int i) const {
  const FieldFrame& frame = (*frames_)[static_cast<std::size_t>(i)];
  const MeshData& mesh = result_->mesh;
  const std::size_t elems = static_cast<std::size_t>(meshElementCount(mesh));
  auto own = [&](const std::vector<float>& v) -> FloatsPtr {
    // The pointer shares ownership of the whole result while pointing at one list inside it, which
    // avoids a copy. This holds only if the frames belong to result_.
    if (v.size() >= elems) return FloatsPtr(result_, &v);  // the frame's own list, shared
    std::vector<float> padded(v);
    padded.resize(elems, 0.0f);
    return std::make_shared<const std::vector<float>>(std::move(padded));
  };
  const IronSteels irons{request_.steel, request_.rotorSteel, request_.stackingFactor};
  switch (request_.quantity) {
    case FieldQuantity::b:
      if (request_.component == BFieldComponent::magnitude) return own(frame.bmagT);
      return std::make_shared<const std::vector<float>>(
          polarComponentValues(mesh, frame, request_.component, *angles_));
    case FieldQuantity::h:
      return std::make_shared<const std::vector<float>>(hValues(mesh, frame, irons, request_.magnetMuR));
    case FieldQuantity::mur:
      return std::make_shared<const std::vector<float>>(murValues(mesh, frame, irons, request_.magnetMuR));
    case FieldQuantity::eddyJ:
      if (frame.jeddyAM2) return own(*frame.jeddyAM2);
      // The estimate is the same for every frame: that of the displayed one.
      ensureFallback();
      return fallback_;
  }
  return nullptr;
}

// Clamps the index rather than failing, and gives an empty list when there are no frames.
FloatsPtr FieldValueSet::values(int frameIndex) {
  if (!frames_ || frames_->empty()) return std::make_shared<const std::vector<float>>();
  const int i = clampFrameIndex(frameIndex, static_cast<int>(frames_->size()));
  FloatsPtr& slot = kept_[static_cast<std::size_t>(i)];
  if (slot) return slot;
  if (request_.quantity == FieldQuantity::b && request_.component != BFieldComponent::magnitude && !angles_) {
    angles_ = std::make_shared<const ElementAngles>(ElementAngles::of(result_->mesh));
  }
  FloatsPtr v = compute(i);
  const std::size_t perFrame = static_cast<std::size_t>(meshElementCount(result_->mesh)) * sizeof(float);
  // The budget is held against all frames together, so either every frame may be kept or none:
  // 50000 elements over 100 frames need 20 MB. Past the budget the list is handed out but not
  // stored.
  if (perFrame * frames_->size() <= budgetBytes_) slot = v;
  return v;
}

// The largest absolute value over all frames, computed once and remembered. It is at least 1e-9,
// so a field of zeros still gives a positive range.
double FieldValueSet::globalMax() {
  if (max_) return *max_;
  const int n = frames_ ? static_cast<int>(frames_->size()) : 0;
  if (n == 0) return *(max_ = 1e-9);
  // Whatever the frames share is prepared here, before any thread starts.
  if (request_.quantity == FieldQuantity::b && request_.component != BFieldComponent::magnitude && !angles_) {
    angles_ = std::make_shared<const ElementAngles>(ElementAngles::of(result_->mesh));
  }
  if (usesDisplayedIndex()) ensureFallback();

  const std::size_t elems = static_cast<std::size_t>(meshElementCount(result_->mesh));
  const bool keep = elems * sizeof(float) * static_cast<std::size_t>(n) <= budgetBytes_;
  std::vector<float> frameMax(static_cast<std::size_t>(n), 0.0f);
  // Frames are dealt out by stride: with 3 threads, the second takes 1, 4, 7 and so on. No two
  // threads share a frame, so the writes to frameMax and kept_ need no lock.
  auto work = [&](int first, int stride) {
    for (int i = first; i < n; i += stride) {
      FloatsPtr v = kept_[static_cast<std::size_t>(i)];
      if (!v) v = compute(i);
      float fm = 0;
      for (float x : *v) {
        const float a = std::abs(x);
        if (a > fm) fm = a;  // NaN never wins
      }
      frameMax[static_cast<std::size_t>(i)] = fm;
      if (keep) kept_[static_cast<std::size_t>(i)] = std::move(v);  // each thread its own slots
    }
  };
  // Frames are independent: large lists are spread over a few threads. The
  // maximum does not depend on how.
  const bool cheap = request_.quantity == FieldQuantity::b && request_.component == BFieldComponent::magnitude;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  // Below two million values in all, one thread does the work: 10000 elements over 100 frames stay
  // on the caller's.
  const int threads = cheap || elems * static_cast<std::size_t>(n) < 2000000 ? 1 : static_cast<int>(std::min(hw, 6u));
  if (threads <= 1) {
    work(0, 1);
  } else {
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t, threads);
    work(0, threads);
    // The workers refer to locals of this call, and frameMax is complete only once they have all
    // finished.
    for (std::thread& th : pool) th.join();
  }
  double m = 0;
  for (float fm : frameMax) m = std::max(m, static_cast<double>(fm));
  max_ = std::max(m, 1e-9);
  return *max_;
}

}  // namespace corvane
