#include "logic/packing_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "logic/slot_outline.h"
#include "models/numeric.h"

namespace corvane {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The edge lines of a polygon as unit normals pointing towards its centroid,
// computed once so that a packing does not rebuild them per candidate.
struct EdgeLines {
  struct Line {
    double x0, y0, nx, ny;
  };
  std::vector<Line> lines;

  explicit EdgeLines(const Region& region) {
    const auto& pts = region.points;
    const std::size_t n = pts.size();
    if (n == 0) return;
    const Pt c = region.centroid();
    lines.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Pt& a = pts[i];
      const Pt& b = pts[(i + 1) % n];
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double len = std::sqrt(dx * dx + dy * dy);
      if (!(len >= 1e-12)) continue;
      double nx = -dy / len;
      double ny = dx / len;
      if (nx * (c.x - a.x) + ny * (c.y - a.y) < 0) {
        nx = -nx;
        ny = -ny;
      }
      lines.push_back({a.x, a.y, nx, ny});
    }
  }

  double clearance(double x, double y) const {
    double best = kInf;
    for (const Line& l : lines) best = std::min(best, l.nx * (x - l.x0) + l.ny * (y - l.y0));
    return best;
  }
};

// Trapezoid heights and widths with the clamps that keep a degenerate slot
// drawable: at least 0.1 mm high and 0.2 mm wide.
struct SlotShape {
  double h, w1, w2;
};

// A slot count below one (a file can carry it) is held at one, so that a
// slotless geometry still gives a finite shape instead of infinite widths.
// An outer rotor's slots run inward from its bore, so they narrow towards
// their bottoms.
SlotShape slotShape(int slots, double rBore, double toothDepthMm, double tipDepthMm, double toothWidthMm,
                    bool outerRotor) {
  const double q = std::max(slots, 1);
  const double sigma = outerRotor ? -1.0 : 1.0;
  return {std::max(toothDepthMm - tipDepthMm, 0.1),
          std::max(2.0 * kPi * (rBore + sigma * tipDepthMm) / q - toothWidthMm, 0.2),
          std::max(2.0 * kPi * (rBore + sigma * toothDepthMm) / q - toothWidthMm, 0.2)};
}

}  // namespace

// --- Region ------------------------------------------------------------------------

Bounds Region::bounds() const {
  Bounds b{-kInf, -kInf, kInf, kInf};
  for (const Pt& p : points) {
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
  }
  return b;
}

double Region::area() const { return polygonAreaMm2(points); }

Pt Region::centroid() const {
  if (points.empty()) return {};
  double sx = 0.0;
  double sy = 0.0;
  for (const Pt& p : points) {
    sx += p.x;
    sy += p.y;
  }
  const double n = static_cast<double>(points.size());
  return {sx / n, sy / n};
}

double Region::clearance(double x, double y) const { return EdgeLines(*this).clearance(x, y); }

// --- Slot shapes ---------------------------------------------------------------------

Region slotConductorRegion(const Geometry& g) { return Region{slotOutline(g).conductorInSlotFrame()}; }

std::vector<Pt> slotHoleOutline(const Geometry& g) { return slotOutline(g).holeInSlotFrame(); }

Region slotTrapezoid(int slots, double rBore, double toothDepthMm, double tipDepthMm, double toothWidthMm,
                     bool outerRotor) {
  const SlotShape s = slotShape(slots, rBore, toothDepthMm, tipDepthMm, toothWidthMm, outerRotor);
  return Region{{{-s.w1 / 2, 0.0}, {s.w1 / 2, 0.0}, {s.w2 / 2, s.h}, {-s.w2 / 2, s.h}}};
}

std::vector<Pt> slotOutlineWithOpening(int slots, double rBore, double slotOpeningMm, double toothDepthMm,
                                       double tipDepthMm, double toothWidthMm, bool outerRotor) {
  const SlotShape s = slotShape(slots, rBore, toothDepthMm, tipDepthMm, toothWidthMm, outerRotor);
  const double o = std::min(slotOpeningMm, s.w1);
  const double t = std::max(tipDepthMm, 0.0);
  return {{-o / 2, -t},    {o / 2, -t},      {o / 2, 0.0},     {s.w1 / 2, 0.0},
          {s.w2 / 2, s.h}, {-s.w2 / 2, s.h}, {-s.w1 / 2, 0.0}, {-o / 2, 0.0}};
}

namespace {

// The part of convex `region` on the side of the line a x + b y = c where
// a x + b y <= c (Sutherland-Hodgman against one half-plane).
Region clipHalfPlane(const Region& region, double a, double b, double c) {
  Region out;
  const auto& pts = region.points;
  const std::size_t n = pts.size();
  auto side = [&](const Pt& p) { return a * p.x + b * p.y - c; };
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& p = pts[i];
    const Pt& q = pts[(i + 1) % n];
    const double sp = side(p);
    const double sq = side(q);
    if (sp <= 0) out.points.push_back(p);
    if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
      const double t = sp / (sp - sq);
      out.points.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  return out;
}

}  // namespace

std::vector<Region> applySeparator(const Region& region, const std::string& separator, double thicknessMm) {
  // The halves are the region cut by the separator's two faces, so that a
  // slot of any convex outline (chamfer, fillets) keeps its walls.
  const double half = thicknessMm / 2.0;
  const Bounds b = region.bounds();
  if (separator == "vertical") {
    const double mid = (b.minX + b.maxX) / 2.0;
    return {clipHalfPlane(region, 1, 0, mid - half), clipHalfPlane(region, -1, 0, -(mid + half))};
  }
  if (separator == "horizontal") {
    const double mid = (b.minY + b.maxY) / 2.0;
    return {clipHalfPlane(region, 0, 1, mid - half), clipHalfPlane(region, 0, -1, -(mid + half))};
  }
  return {region};
}

// --- Packing ---------------------------------------------------------------------------

PackResult packCircles(std::int64_t count, const Region& region, double marginMm, double wireDiaMm) {
  if (count <= 0) return {true, {}};
  const double pitch = wireDiaMm + 0.05;
  const double need = wireDiaMm / 2.0 + marginMm;
  const double rowStep = std::sqrt(3.0) * pitch / 2.0;
  const Bounds b = region.bounds();
  const double width = b.maxX - b.minX;
  const double height = b.maxY - b.minY;
  // A non-positive or non-finite pitch would never advance; an empty or
  // unbounded region has no sites; coordinates far beyond the pitch would
  // lose the pitch to rounding.
  const double extent = std::max({std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY)});
  if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(need) || !std::isfinite(width) ||
      !std::isfinite(height) || width < 0 || height < 0 || extent > 1e9 * pitch) {
    return {false, {}};
  }
  const double cols = std::floor(width / pitch) + 2.0;
  const double rows = std::floor(height / rowStep) + 2.0;
  if (cols * rows > kMaxPackSites) return {false, {}};
  const auto maxRows = static_cast<std::int64_t>(rows);
  const auto maxCols = static_cast<std::int64_t>(cols);

  const EdgeLines edges(region);
  const double minDist2 = pitch * pitch - 1e-9;
  const auto target = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(rows * cols)));

  // One lattice scan. Sites of one attempt are a pitch apart along a row and
  // rows two apart are sqrt(3) pitches apart, so a candidate can only come too
  // close to the centres of its own row and of the row before that lie within
  // 1.5 pitches in x; every other centre passes the distance test anyway.
  // Centres of a row are placed in ascending x, which keeps the look-up O(1).
  const double window = 1.5 * pitch;
  auto tooClose = [&](const Pt& c, double x, double y) {
    const double dx = c.x - x;
    const double dy = c.y - y;
    return dx * dx + dy * dy < minDist2;
  };
  auto attempt = [&](double ox, double oy, std::vector<Pt>& centres) {
    centres.clear();
    std::size_t prevRowStart = 0;
    double y = b.minY + oy;
    for (std::int64_t k = 0; k < maxRows && y <= b.maxY; ++k, y += rowStep) {
      const std::size_t rowStart = centres.size();
      std::size_t scan = prevRowStart;  // first centre of the row before not left of the window
      double x = b.minX + ox + (k % 2 == 1 ? pitch / 2.0 : 0.0);
      for (std::int64_t j = 0; j < maxCols && x <= b.maxX; ++j, x += pitch) {
        if (!(edges.clearance(x, y) >= need)) continue;
        while (scan < rowStart && centres[scan].x < x - window) ++scan;
        bool clear = true;
        for (std::size_t i = scan; i < rowStart && centres[i].x <= x + window; ++i) {
          if (tooClose(centres[i], x, y)) {
            clear = false;
            break;
          }
        }
        if (clear && centres.size() > rowStart && tooClose(centres.back(), x, y)) clear = false;
        if (!clear) continue;
        centres.push_back({x, y});
        if (static_cast<std::int64_t>(centres.size()) >= count) return;
      }
      prevRowStart = rowStart;
    }
  };

  std::vector<Pt> best;
  best.reserve(target);
  attempt(0.0, 0.0, best);
  const double offsets[][2] = {{0.25 * pitch, 0.0},
                               {0.0, 0.5 * rowStep},
                               {0.5 * pitch, 0.25 * rowStep},
                               {0.15 * pitch, 0.6 * rowStep},
                               {0.4 * pitch, 0.4 * rowStep}};
  std::vector<Pt> trial;
  for (const auto& off : offsets) {
    if (static_cast<std::int64_t>(best.size()) >= count) break;
    trial.reserve(target);
    attempt(off[0], off[1], trial);
    if (trial.size() > best.size()) std::swap(best, trial);
  }
  const bool fits = static_cast<std::int64_t>(best.size()) >= count;
  return {fits, std::move(best)};
}

double windingCuboidAreaMm2(const PackResult& pack, double wireDiaMm) {
  if (pack.centres.empty()) return 0.0;
  const double r = wireDiaMm / 2.0;
  double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
  for (const Pt& c : pack.centres) {
    minX = std::min(minX, c.x - r);
    maxX = std::max(maxX, c.x + r);
    minY = std::min(minY, c.y - r);
    maxY = std::max(maxY, c.y + r);
  }
  return std::max((maxX - minX) * (maxY - minY), 1e-6);
}

}  // namespace corvane
