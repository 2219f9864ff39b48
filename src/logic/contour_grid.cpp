#include "logic/contour_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kOnPoint = 1e-10;  // a node this close to a point takes its value

// The normalised distance, one expression for both routes so that they give
// the same bits.
inline double normDistance(double x1, double y1, double x2, double y2, double xr, double yr) {
  const double dx = (x1 - x2) / xr;
  const double dy = (y1 - y2) / yr;
  return std::sqrt(dx * dx + dy * dy);
}

struct Sample {
  double x, y, v;
};

std::vector<Sample> samplesOf(const std::vector<PerformanceMapPoint>& points, PerformanceMapField field) {
  std::vector<Sample> s;
  s.reserve(points.size());
  for (const PerformanceMapPoint& p : points) s.push_back({p.speedRpm, p.torqueNm, p.fieldValue(field)});
  return s;
}

double radiusFromNearest(std::vector<double> nearest) {
  std::vector<double> finite;
  finite.reserve(nearest.size());
  for (double d : nearest)
    if (std::isfinite(d)) finite.push_back(d);
  if (finite.empty()) return 0.6;
  const auto mid = finite.begin() + static_cast<std::ptrdiff_t>(finite.size() / 2);
  std::nth_element(finite.begin(), mid, finite.end());
  return 2.8 * *mid;
}

// The node value over the candidate points, walked in the order given (which
// must be list order); see buildContourGrid.
template <typename Indices>
double weightedValue(double x, double y, const std::vector<Sample>& s, const Indices& candidates, double radius,
                     double xr, double yr) {
  double nearest = kInf;
  double wSum = 0.0;
  double wvSum = 0.0;
  for (const auto k : candidates) {
    const Sample& p = s[static_cast<std::size_t>(k)];
    const double d = normDistance(x, y, p.x, p.y, xr, yr);
    if (d < nearest) nearest = d;
    if (d < kOnPoint) return p.v;
    // A point without a value (a ripple with no meaningful mean) lends none.
    if (d > radius || !std::isfinite(p.v)) continue;
    const double w = 1.0 / (d * d * d);
    wSum += w;
    wvSum += w * p.v;
  }
  if (wSum > 0 && nearest <= 0.95 * radius) return wvSum / wSum;
  return kNaN;
}

// Every index 0 .. n-1, iterable without building a list.
struct AllIndices {
  std::size_t n;
  struct It {
    std::size_t i;
    std::size_t operator*() const { return i; }
    It& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const It& o) const { return i != o.i; }
  };
  It begin() const { return {0}; }
  It end() const { return {n}; }
};

void finishRange(ContourGrid& g) {
  double lo = kInf, hi = -kInf;
  for (double v : g.values) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (!std::isfinite(lo) || !(hi > lo)) {
    g.vMin = 0.0;
    g.vMax = 1.0;
  } else {
    g.vMin = lo;
    g.vMax = hi;
  }
}

ContourGrid emptyGrid(const ContourRanges& r) {
  ContourGrid g;
  g.xMin = r.xMin;
  g.xMax = r.xMax;
  g.yMin = r.yMin;
  g.yMax = r.yMax;
  g.values.assign(static_cast<std::size_t>(g.n) * g.n, kNaN);
  return g;
}

// Points filed into square buckets of the normalised unit square, each
// bucket's indices ascending.
class Buckets {
 public:
  Buckets(const std::vector<double>& u, const std::vector<double>& v, int perAxis) : nb_(perAxis) {
    const std::size_t cells = static_cast<std::size_t>(nb_) * nb_;
    start_.assign(cells + 1, 0);
    cellOf_.resize(u.size());
    for (std::size_t k = 0; k < u.size(); ++k) {
      cellOf_[k] = cell(cellIndex(u[k]), cellIndex(v[k]));
      ++start_[cellOf_[k] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    items_.resize(u.size());
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < u.size(); ++k) items_[fill[cellOf_[k]]++] = static_cast<int>(k);
  }
  int perAxis() const { return nb_; }
  int cellIndex(double t) const {
    const double c = std::floor(t * nb_);
    if (!(c > 0)) return 0;
    if (c >= nb_ - 1) return nb_ - 1;
    return static_cast<int>(c);
  }
  std::size_t cell(int cx, int cy) const { return static_cast<std::size_t>(cy) * nb_ + cx; }
  const int* begin(std::size_t c) const { return items_.data() + start_[c]; }
  const int* end(std::size_t c) const { return items_.data() + start_[c + 1]; }

 private:
  int nb_;
  std::vector<std::size_t> start_;
  std::vector<std::size_t> cellOf_;
  std::vector<int> items_;
};

int bucketsPerAxis(double cellAtLeast, int cap) {
  if (!(cellAtLeast > 0) || !std::isfinite(cellAtLeast)) return cap;
  const double f = std::floor(1.0 / cellAtLeast);
  if (!(f >= 1)) return 1;
  if (f >= cap) return cap;
  return static_cast<int>(f);
}

// The points solved at one speed: their torque span and their indices in
// list order.
struct SpeedColumn {
  double speed = 0;
  double lowTorque = 0, highTorque = 0;
  std::vector<std::size_t> points;
};

// The columns of the points with a finite speed, torque and value, slowest
// first.
std::vector<SpeedColumn> speedColumns(const std::vector<Sample>& s) {
  std::vector<std::size_t> order;
  order.reserve(s.size());
  for (std::size_t k = 0; k < s.size(); ++k)
    if (std::isfinite(s[k].x) && std::isfinite(s[k].y) && std::isfinite(s[k].v)) order.push_back(k);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return s[a].x < s[b].x; });
  std::vector<SpeedColumn> columns;
  for (const std::size_t k : order) {
    if (columns.empty() || columns.back().speed != s[k].x) {
      columns.push_back({s[k].x, s[k].y, s[k].y, {}});
    }
    SpeedColumn& c = columns.back();
    c.lowTorque = std::min(c.lowTorque, s[k].y);
    c.highTorque = std::max(c.highTorque, s[k].y);
    c.points.push_back(k);
  }
  for (SpeedColumn& c : columns) std::sort(c.points.begin(), c.points.end());
  return columns;
}

// Gives a value to every node of the solved region that the search radius
// left without one. A node is inside when its torque lies within the torque
// span of the solved speed at or below its speed and within that of the
// solved speed at or above it. Its value is the 1/d^3 weighted mean of the
// points of those one or two speeds, however far (in list order, so the sum
// does not depend on the grid). Nodes that have a value keep it, and nodes
// outside stay without one.
void fillSolvedRegion(ContourGrid& g, const std::vector<Sample>& s, double xr, double yr) {
  if (!(xr > 0) || !(yr > 0) || !std::isfinite(xr) || !std::isfinite(yr)) return;
  const std::vector<SpeedColumn> columns = speedColumns(s);
  if (columns.empty()) return;
  // Grid nodes are computed, not the points' own numbers: a node meant to
  // lie on a solved speed or at the end of a span may miss it by rounding.
  const double xSlack = 1e-9 * xr;
  const double ySlack = 1e-9 * yr;
  std::vector<std::size_t> both;
  for (int i = 0; i < g.n; ++i) {
    const double x = g.xNode(i);
    // The first column at or above x (within the slack), and the one before it.
    std::size_t hi = 0;
    while (hi < columns.size() && columns[hi].speed < x - xSlack) ++hi;
    if (hi == columns.size()) continue;
    std::size_t lo = hi;
    if (columns[hi].speed > x + xSlack) {
      if (hi == 0) continue;
      lo = hi - 1;
    }
    const SpeedColumn& a = columns[lo];
    const SpeedColumn& b = columns[hi];
    const double bottom = std::max(a.lowTorque, b.lowTorque) - ySlack;
    const double top = std::min(a.highTorque, b.highTorque) + ySlack;
    if (!(bottom <= top)) continue;
    both.clear();
    both.insert(both.end(), a.points.begin(), a.points.end());
    if (lo != hi) {
      both.insert(both.end(), b.points.begin(), b.points.end());
      std::inplace_merge(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(a.points.size()), both.end());
    }
    for (int j = 0; j < g.n; ++j) {
      double& node = g.values[static_cast<std::size_t>(j) * g.n + i];
      if (!std::isnan(node)) continue;
      const double y = g.yNode(j);
      if (y < bottom || y > top) continue;
      node = weightedValue(x, y, s, both, kInf, xr, yr);
    }
  }
}

// The strip of a map whose points share one speed `c`: see buildContourGrid.
// Every other node is left without a value.
void fillStrip(ContourGrid& g, const SpeedColumn& c, const std::vector<Sample>& s) {
  std::fill(g.values.begin(), g.values.end(), kNaN);
  std::vector<std::size_t> byTorque = c.points;  // list order
  std::stable_sort(byTorque.begin(), byTorque.end(), [&](std::size_t a, std::size_t b) { return s[a].y < s[b].y; });
  const double halfWidth = 0.06 * (g.xMax - g.xMin) * (1 + 1e-9);
  const double yr = g.yMax - g.yMin;
  const double ySlack = 1e-9 * yr;
  const bool oneTorque = !(c.highTorque > c.lowTorque);
  for (int i = 0; i < g.n; ++i) {
    if (!(std::fabs(g.xNode(i) - c.speed) <= halfWidth)) continue;
    for (int j = 0; j < g.n; ++j) {
      const double y = g.yNode(j);
      double& node = g.values[static_cast<std::size_t>(j) * g.n + i];
      if (oneTorque) {
        // A single solved torque: a short strip around it.
        if (std::fabs(y - c.lowTorque) <= 0.02 * yr) node = s[byTorque.front()].v;
        continue;
      }
      if (y < c.lowTorque - ySlack || y > c.highTorque + ySlack) continue;
      std::size_t k = 0;
      while (k + 2 < byTorque.size() && s[byTorque[k + 1]].y <= y) ++k;
      const Sample& a = s[byTorque[k]];
      const Sample& b = s[byTorque[k + 1]];
      const double t = b.y > a.y ? std::clamp((y - a.y) / (b.y - a.y), 0.0, 1.0) : 0.0;
      node = a.v + t * (b.v - a.v);
    }
  }
}

// A solved point for the past-limit marks: where it lies and its limit
// (none for a point of the map).
struct Solved {
  double x, y;
  SweepLimit limit;
};

// The torque span a node at `x` may take between the solved speeds around
// it (`speeds` ascending, `low`/`high` their spans): the larger of the two
// lows to the smaller of the two highs, slack included; nothing beyond the
// first and last speed. `at` gives the column index range's lower and upper
// column for the caller.
struct Between {
  bool inside = false;
  std::size_t lo = 0, hi = 0;
  double bottom = 0, top = 0;
};
template <typename Speed, typename Low, typename High>
Between betweenColumns(double x, std::size_t count, const Speed& speed, const Low& low, const High& high, double xSlack,
                       double ySlack) {
  Between b;
  std::size_t hi = 0;
  while (hi < count && speed(hi) < x - xSlack) ++hi;
  if (hi == count) return b;
  std::size_t lo = hi;
  if (speed(hi) > x + xSlack) {
    if (hi == 0) return b;
    lo = hi - 1;
  }
  b.inside = true;
  b.lo = lo;
  b.hi = hi;
  b.bottom = std::max(low(lo), low(hi)) - ySlack;
  b.top = std::min(high(lo), high(hi)) + ySlack;
  return b;
}

// Marks the nodes past a limit and takes their values away; see
// buildContourGrid.
void markPastLimit(ContourGrid& g, const std::vector<Sample>& s, const std::vector<PastLimitPoint>& pastLimit,
                   double xr, double yr) {
  g.pastLimit.assign(g.values.size(), SweepLimit::none);
  if (pastLimit.empty() || !(xr > 0) || !(yr > 0) || !std::isfinite(xr) || !std::isfinite(yr)) return;
  std::vector<Solved> all;
  all.reserve(s.size() + pastLimit.size());
  for (const Sample& p : s)
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.v)) all.push_back({p.x, p.y, SweepLimit::none});
  for (const PastLimitPoint& p : pastLimit)
    if (std::isfinite(p.speedRpm) && std::isfinite(p.torqueNm) && p.limit != SweepLimit::none)
      all.push_back({p.speedRpm, p.torqueNm, p.limit});
  std::stable_sort(all.begin(), all.end(), [](const Solved& a, const Solved& b) { return a.x < b.x; });
  // Columns of equal speed as index ranges of `all`, with their torque spans.
  struct Column {
    std::size_t begin, end;
    double low, high;
  };
  std::vector<Column> columns;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (columns.empty() || all[columns.back().begin].x != all[k].x) columns.push_back({k, k, all[k].y, all[k].y});
    Column& c = columns.back();
    c.end = k + 1;
    c.low = std::min(c.low, all[k].y);
    c.high = std::max(c.high, all[k].y);
  }
  const std::vector<SpeedColumn> kept = speedColumns(s);
  const double xSlack = 1e-9 * xr;
  const double ySlack = 1e-9 * yr;
  for (int i = 0; i < g.n; ++i) {
    const double x = g.xNode(i);
    Between any = betweenColumns(
        x, columns.size(), [&](std::size_t c) { return all[columns[c].begin].x; },
        [&](std::size_t c) { return columns[c].low; }, [&](std::size_t c) { return columns[c].high; }, xSlack, ySlack);
    // Beyond what the speeds around it solved, a value the search radius
    // carried there from the map's points is taken away where the nearest
    // solved point of all is past a limit: it would show the map running
    // where the sweep found it does not. Such nodes stay "no data".
    const auto dropCarried = [&](int j) {
      const std::size_t node = static_cast<std::size_t>(j) * g.n + i;
      if (std::isnan(g.values[node])) return;
      double nearest = kInf;
      SweepLimit limit = SweepLimit::none;
      for (const Solved& p : all) {
        const double d = normDistance(x, g.yNode(j), p.x, p.y, xr, yr);
        if (d < nearest) {
          nearest = d;
          limit = p.limit;
        }
      }
      if (limit != SweepLimit::none) g.values[node] = kNaN;
    };
    if (!any.inside) {
      for (int j = 0; j < g.n; ++j) dropCarried(j);
      continue;
    }
    // All that the two speeds solved: the union of their spans, so that the
    // search radius carries no value past the limit above or below either.
    any.bottom = std::min(columns[any.lo].low, columns[any.hi].low) - ySlack;
    any.top = std::max(columns[any.lo].high, columns[any.hi].high) + ySlack;
    const Between ours = betweenColumns(
        x, kept.size(), [&](std::size_t c) { return kept[c].speed; }, [&](std::size_t c) { return kept[c].lowTorque; },
        [&](std::size_t c) { return kept[c].highTorque; }, xSlack, ySlack);
    for (int j = 0; j < g.n; ++j) {
      const double y = g.yNode(j);
      if (y < any.bottom || y > any.top) {
        dropCarried(j);
        continue;
      }
      // Within the map's own solved region the map's value stands.
      if (ours.inside && y >= ours.bottom && y <= ours.top) continue;
      double nearest = kInf;
      SweepLimit limit = SweepLimit::none;
      for (std::size_t k = columns[any.lo].begin; k < columns[any.hi].end; ++k) {
        const double d = normDistance(x, y, all[k].x, all[k].y, xr, yr);
        if (d < nearest) {
          nearest = d;
          limit = all[k].limit;
        }
      }
      if (limit == SweepLimit::none) continue;
      // Past the limit the machine does not run: no value reaches there from
      // the points within it.
      const std::size_t node = static_cast<std::size_t>(j) * g.n + i;
      g.pastLimit[node] = limit;
      g.values[node] = kNaN;
    }
  }
}

// The steps shared by both routes once the radius has done its part.
void finishGrid(ContourGrid& g, const std::vector<Sample>& s, ContourFill fill,
                const std::vector<PastLimitPoint>& pastLimit, double xr, double yr) {
  const std::vector<SpeedColumn> columns = speedColumns(s);
  if (columns.size() == 1) {
    fillStrip(g, columns.front(), s);
  } else if (fill == ContourFill::solvedRegion) {
    fillSolvedRegion(g, s, xr, yr);
  }
  markPastLimit(g, s, pastLimit, xr, yr);
  finishRange(g);
}

}  // namespace

ContourRanges contourRanges(const std::vector<PerformanceMapPoint>& points,
                            const std::vector<PastLimitPoint>& pastLimit) {
  ContourRanges r;
  if (points.empty()) return r;
  r.xMin = r.xMax = points.front().speedRpm;
  r.yMin = r.yMax = points.front().torqueNm;
  const auto widen = [&r](double x, double y) {
    if (x < r.xMin) r.xMin = x;
    if (x > r.xMax) r.xMax = x;
    if (y < r.yMin) r.yMin = y;
    if (y > r.yMax) r.yMax = y;
  };
  for (const PerformanceMapPoint& p : points) widen(p.speedRpm, p.torqueNm);
  for (const PastLimitPoint& p : pastLimit)
    if (std::isfinite(p.speedRpm) && std::isfinite(p.torqueNm)) widen(p.speedRpm, p.torqueNm);
  if (r.xMin == r.xMax) {
    r.xMin -= 100;
    r.xMax += 100;
  }
  if (r.yMin == r.yMax) {
    r.yMin -= 10;
    r.yMax += 10;
  }
  return r;
}

double contourInterpRadius(const std::vector<PerformanceMapPoint>& points, const ContourRanges& r) {
  const std::size_t n = points.size();
  if (n < 2) return 0.6;
  const double xr = r.xMax - r.xMin;
  const double yr = r.yMax - r.yMin;
  std::vector<double> nearest(n, kInf);

  // Normalised coordinates for the bucket index; any that is not finite (or
  // a range that is not) sends the search down the plain double loop.
  std::vector<double> u(n), v(n);
  bool indexable = std::isfinite(xr) && std::isfinite(yr) && xr > 0 && yr > 0;
  for (std::size_t k = 0; k < n && indexable; ++k) {
    u[k] = (points[k].speedRpm - r.xMin) / xr;
    v[k] = (points[k].torqueNm - r.yMin) / yr;
    indexable = std::isfinite(u[k]) && std::isfinite(v[k]);
  }
  if (!indexable) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        if (i == j) continue;
        const double d =
            normDistance(points[i].speedRpm, points[i].torqueNm, points[j].speedRpm, points[j].torqueNm, xr, yr);
        if (d < nearest[i]) nearest[i] = d;
      }
    return radiusFromNearest(std::move(nearest));
  }

  // About one point per bucket; rings of buckets around each point are
  // searched until no unvisited bucket can hold a nearer point.
  const int nb = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 1024);
  const Buckets buckets(u, v, nb);
  for (std::size_t i = 0; i < n; ++i) {
    const int cx = buckets.cellIndex(u[i]);
    const int cy = buckets.cellIndex(v[i]);
    double best = kInf;
    for (int ring = 0; ring <= nb; ++ring) {
      for (int gy = cy - ring; gy <= cy + ring; ++gy) {
        if (gy < 0 || gy >= nb) continue;
        const bool edgeRow = gy == cy - ring || gy == cy + ring;
        for (int gx = cx - ring; gx <= cx + ring; gx += (edgeRow || ring == 0) ? 1 : 2 * ring) {
          if (gx < 0 || gx >= nb) continue;
          const std::size_t c = buckets.cell(gx, gy);
          for (const int* it = buckets.begin(c); it != buckets.end(c); ++it) {
            const auto j = static_cast<std::size_t>(*it);
            if (j == i) continue;
            const double d =
                normDistance(points[i].speedRpm, points[i].torqueNm, points[j].speedRpm, points[j].torqueNm, xr, yr);
            if (d < best) best = d;
          }
        }
      }
      // Buckets of the next ring lie at least ring / nb away.
      if (best == 0.0 || best < (ring / static_cast<double>(nb)) * (1 - 1e-9)) break;
    }
    nearest[i] = best;
  }
  return radiusFromNearest(std::move(nearest));
}

ContourGrid buildContourGridLiteral(const std::vector<PerformanceMapPoint>& points, PerformanceMapField field,
                                    ContourFill fill, const std::vector<PastLimitPoint>& pastLimit) {
  const ContourRanges r = contourRanges(points, pastLimit);
  ContourGrid g = emptyGrid(r);
  if (points.empty()) return g;
  const double xr = r.xMax - r.xMin;
  const double yr = r.yMax - r.yMin;
  // The plain loop over all pairs for the radius.
  const std::size_t n = points.size();
  double radius = 0.6;
  if (n >= 2) {
    std::vector<double> nearest(n, kInf);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        if (i == j) continue;
        const double d =
            normDistance(points[i].speedRpm, points[i].torqueNm, points[j].speedRpm, points[j].torqueNm, xr, yr);
        if (d < nearest[i]) nearest[i] = d;
      }
    radius = radiusFromNearest(std::move(nearest));
  }
  const std::vector<Sample> s = samplesOf(points, field);
  for (int j = 0; j < g.n; ++j)
    for (int i = 0; i < g.n; ++i)
      g.values[static_cast<std::size_t>(j) * g.n + i] =
          weightedValue(g.xNode(i), g.yNode(j), s, AllIndices{s.size()}, radius, xr, yr);
  finishGrid(g, s, fill, pastLimit, xr, yr);
  return g;
}

ContourGrid buildContourGrid(const std::vector<PerformanceMapPoint>& points, PerformanceMapField field,
                             ContourFill fill, const std::vector<PastLimitPoint>& pastLimit) {
  const ContourRanges r = contourRanges(points, pastLimit);
  ContourGrid g = emptyGrid(r);
  if (points.empty()) return g;
  const double xr = r.xMax - r.xMin;
  const double yr = r.yMax - r.yMin;
  const double radius = contourInterpRadius(points, r);
  const std::vector<Sample> s = samplesOf(points, field);
  const std::size_t n = s.size();

  // A node can only take points within the radius, or on it; the margin
  // covers the rounding of the normalised coordinates.
  const double reach = std::max(radius, kOnPoint) * (1 + 1e-9) + 1e-12;
  std::vector<double> u(n), v(n);
  bool indexable = std::isfinite(xr) && std::isfinite(yr) && xr > 0 && yr > 0 && std::isfinite(reach);
  for (std::size_t k = 0; k < n && indexable; ++k) {
    u[k] = (s[k].x - r.xMin) / xr;
    v[k] = (s[k].y - r.yMin) / yr;
    indexable = std::isfinite(u[k]) && std::isfinite(v[k]);
  }
  if (!indexable) {
    for (int j = 0; j < g.n; ++j)
      for (int i = 0; i < g.n; ++i)
        g.values[static_cast<std::size_t>(j) * g.n + i] =
            weightedValue(g.xNode(i), g.yNode(j), s, AllIndices{n}, radius, xr, yr);
    finishGrid(g, s, fill, pastLimit, xr, yr);
    return g;
  }

  // Buckets at least `reach` wide, so that every point within reach of a node
  // lies in the node's bucket or one of its eight neighbours.
  const Buckets buckets(u, v, bucketsPerAxis(reach * (1 + 1e-6), 512));
  const int nb = buckets.perAxis();
  std::vector<int> candidates;
  candidates.reserve(64);
  for (int j = 0; j < g.n; ++j) {
    const double y = g.yNode(j);
    const int cy = buckets.cellIndex((y - r.yMin) / yr);
    for (int i = 0; i < g.n; ++i) {
      const double x = g.xNode(i);
      const int cx = buckets.cellIndex((x - r.xMin) / xr);
      candidates.clear();
      int filled = 0;
      for (int gy = std::max(cy - 1, 0); gy <= std::min(cy + 1, nb - 1); ++gy)
        for (int gx = std::max(cx - 1, 0); gx <= std::min(cx + 1, nb - 1); ++gx) {
          const std::size_t c = buckets.cell(gx, gy);
          if (buckets.begin(c) == buckets.end(c)) continue;
          candidates.insert(candidates.end(), buckets.begin(c), buckets.end(c));
          ++filled;
        }
      // The weighted sum runs in list order, as over the whole list.
      if (filled > 1) std::sort(candidates.begin(), candidates.end());
      g.values[static_cast<std::size_t>(j) * g.n + i] = weightedValue(x, y, s, candidates, radius, xr, yr);
    }
  }
  finishGrid(g, s, fill, pastLimit, xr, yr);
  return g;
}

AxisTicks roundAxisTicks(double lo, double hi, int most) {
  AxisTicks t;
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return t;
  if (hi == lo) {
    t.values = {lo};
    return t;
  }
  most = std::max(most, 2);
  const double span = hi - lo;
  constexpr double kMultiples[4] = {1, 2, 2.5, 5};
  // Start a decade below the span's share of one tick and go up: the first
  // step that gives at most `most` ticks.
  double decade = std::pow(10.0, std::floor(std::log10(span / most)) - 1);
  for (int guard = 0; guard < 8 && t.step == 0; ++guard, decade *= 10) {
    for (int m = 0; m < 4; ++m) {
      const double step = kMultiples[m] * decade;
      const double first = std::ceil(lo / step - 1e-9);
      const double last = std::floor(hi / step + 1e-9);
      if (last - first + 1 <= most) {
        t.step = step;
        for (double k = first; k <= last; ++k) t.values.push_back(k * step == 0 ? 0.0 : k * step);
        // 2.5 times a decade needs one digit more than the decade itself.
        const int digits = static_cast<int>(-std::floor(std::log10(decade) + 1e-9)) + (m == 2 ? 1 : 0);
        t.decimals = std::clamp(digits, 0, 12);
        break;
      }
    }
  }
  return t;
}

int marchingSquaresCase(double a, double b, double c, double d, double level) {
  int index = (a >= level ? 1 : 0) + (b >= level ? 2 : 0) + (c >= level ? 4 : 0) + (d >= level ? 8 : 0);
  if (index == 5 || index == 10) {
    const double m = (a + b + c + d) / 4;
    if (index == 5)
      index = m >= level ? 16 : 18;
    else
      index = m >= level ? 19 : 17;
  }
  return index;
}

std::vector<EdgePair> marchingSquaresEdges(int caseIndex) {
  switch (caseIndex) {
    case 1:
      return {{0, 3}};
    case 2:
      return {{0, 1}};
    case 3:
      return {{1, 3}};
    case 4:
      return {{1, 2}};
    case 6:
      return {{0, 2}};
    case 7:
      return {{2, 3}};
    case 8:
      return {{2, 3}};
    case 9:
      return {{0, 2}};
    case 11:
      return {{1, 2}};
    case 12:
      return {{1, 3}};
    case 13:
      return {{0, 1}};
    case 14:
      return {{0, 3}};
    case 16:
    case 17:
      return {{0, 1}, {2, 3}};
    case 18:
    case 19:
      return {{0, 3}, {1, 2}};
    default:
      return {};
  }
}

double contourLerpT(double level, double p, double q) {
  if (std::fabs(q - p) < 1e-12) return 0.5;
  const double t = (level - p) / (q - p);
  if (std::isnan(t)) return 0.5;  // infinite corners: a crossing on the screen all the same
  return std::clamp(t, 0.0, 1.0);
}

}  // namespace corvane
