#include "solver_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "mesh/sector_geometry.h"

namespace solver_test {

FeaInput default_input() {
  FeaInput in;
  std::memset(&in, 0, sizeof in);
  in.stator_outer_d_m = 0.100;
  in.stator_inner_d_m = 0.055;
  in.tooth_depth_m = 0.014;
  in.slot_opening_m = 0.0022;
  in.airgap_m = 0.0008;
  in.magnet_height_m = 0.004;
  in.stack_length_m = 0.050;
  in.pole_pairs = 2;
  in.slots = 24;
  in.speed_rpm = 3000;
  in.turns_per_coil = 20;
  in.steel_mu_r = 2000;
  in.steel_nonlinear = 1;
  in.remanence_t = 1.2;
  in.recoil_mu_r = 1.05;
  in.radial_layers = 32;
  in.angular_divisions = 168;
  in.rotor_steps = 30;
  in.tooth_width_m = 0.004;
  in.tooth_tip_depth_m = 0.0012;
  in.magnet_arc_deg = 150;
  in.coil_pitch = 6;
  in.layers = 2;
  in.magnet_reduction = 0.0;
  in.magnet_type = 1;
  in.parallel_paths = 1;
  in.rotor_inner_d_m = 0.016;
  in.outer_rotor = 0;
  in.stacking_factor = 0.95;
  in.core_loss_multiplier = 1;
  in.skew_sectors = 1;
  in.rotor_outer_d_m = 0.120;
  in.airgap_layers = 6;
  in.skew_step_deg = 0;
  return in;
}

FeaInput outer_rotor_input() {
  FeaInput in = default_input();
  in.outer_rotor = 1;
  in.stator_inner_d_m = 0.030;  // stator yoke inner surface
  in.stator_outer_d_m = 0.080;  // stator surface facing the gap
  in.rotor_outer_d_m = 0.100;
  in.tooth_depth_m = 0.012;
  return in;
}

FeaInput hub_18_20_cross_section(FeaInput in) {
  in.outer_rotor = 1;
  in.slots = 18;
  in.pole_pairs = 10;
  in.coil_pitch = 1;
  in.stator_outer_d_m = 0.120;
  in.stator_inner_d_m = 0.040;
  in.rotor_inner_d_m = 0.040;
  in.tooth_depth_m = 0.020;
  in.tooth_width_m = 0.007;
  in.slot_opening_m = 0.003;
  in.tooth_tip_depth_m = 0.0015;
  in.airgap_m = 0.0007;
  in.magnet_height_m = 0.003;
  in.magnet_arc_deg = 150;
  in.rotor_outer_d_m = 0.120 + 2 * (0.0007 + 0.003 + 0.006);
  in.turns_per_coil = 30;
  return in;
}

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

double polar_angle(double x, double y) {
  double a = std::atan2(y, x);
  if (a < 0) a += kTwoPi;
  return a;
}

}  // namespace

MeshCheck check_mesh(const SectorMesh& m, const MachineGeometry& geom, const MeshBuildInfo& info) {
  MeshCheck out;
  std::ostringstream err;
  int n_err = 0;
  auto fail = [&](const std::string& s) {
    if (n_err++ < 8) err << s << "\n";
  };
  MachineRadii r;
  if (!compute_radii(geom, r)) {
    out.errors = "invalid radii";
    return out;
  }
  const double theta = info.sector_angle;
  const bool whole = m.symmetry == 1;
  const double tol = 1e-9;
  if (m.n_nodes < 3 || m.n_elems < 1) {
    out.errors = "empty mesh";
    return out;
  }
  std::vector<double> rad(m.n_nodes), ang(m.n_nodes);
  for (int i = 0; i < m.n_nodes; ++i) {
    rad[i] = std::hypot(m.x[i], m.y[i]);
    ang[i] = polar_angle(m.x[i], m.y[i]);
    if (ang[i] > kTwoPi - 1e-9 && !whole) ang[i] = 0;  // -0 angles of side-0 points
    if (rad[i] < r.r_min - tol || rad[i] > r.r_max + tol) {
      std::ostringstream s;
      s << "node outside the annulus at r=" << rad[i] << " angle=" << ang[i];
      fail(s.str());
    }
    if (!whole && ang[i] > theta + tol * (1 + 1 / std::max(rad[i], 1e-9))) fail("node outside the sector angle");
    // A = 0 on the outer circle, and on an outer rotor's shaft circle.
    const bool dirichlet = rad[i] >= r.r_max - 1e-9 || (r.outer_rotor != 0 && rad[i] <= r.r_min + 1e-9);
    if ((m.on_outer_boundary[i] != 0) != dirichlet) fail("Dirichlet flag differs from radius test");
  }
  // Oriented edges: after orienting each triangle counter-clockwise, a
  // directed edge may appear once; an undirected edge once (boundary) or
  // twice (interior, in opposite directions).
  std::map<std::pair<int, int>, int> directed;
  std::vector<char> used(m.n_nodes, 0);
  double area = 0;
  for (int t = 0; t < m.n_elems; ++t) {
    int a = m.tris[3 * t], b = m.tris[3 * t + 1], c = m.tris[3 * t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= m.n_nodes || b >= m.n_nodes || c >= m.n_nodes) {
      fail("triangle index out of range");
      continue;
    }
    used[a] = used[b] = used[c] = 1;
    const double s = ((m.x[b] - m.x[a]) * (m.y[c] - m.y[a]) - (m.x[c] - m.x[a]) * (m.y[b] - m.y[a])) / 2;
    if (!(std::fabs(s) > 0)) fail("degenerate triangle");
    if (std::fabs(std::fabs(s) - m.area[t]) > 1e-12 * std::fabs(s) + 1e-30) fail("stored area differs");
    area += std::fabs(s);
    if (s < 0) std::swap(b, c);
    for (auto e : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)})
      if (++directed[e] > 1) fail("directed edge used twice (overlapping triangles)");
    if (m.centroid_angle[t] > theta + 1e-9 || m.centroid_angle[t] < 0) fail("centroid outside the sector");
    if (m.region[t] < 0 || m.region[t] > 5) fail("bad region code");
  }
  for (int i = 0; i < m.n_nodes; ++i)
    if (!used[i]) fail("unused node");
  auto on_side0 = [&](int i) { return !whole && std::fabs(m.y[i]) <= 1e-9 && m.x[i] > 0; };
  auto on_side1 = [&](int i) {
    return !whole && std::fabs(-m.x[i] * std::sin(theta) + m.y[i] * std::cos(theta)) <= 1e-9 &&
           m.x[i] * std::cos(theta) + m.y[i] * std::sin(theta) > 0;
  };
  // The inner edge is the polygon through the mesh's nodes on the inner
  // circle: the inner segments' regular polygon, or, where slots end on
  // that circle (an outer rotor's stator of teeth alone), one with the
  // slots' bottom corners in it and their bottoms as chords.
  double inner_fan = 0.0;
  for (const auto& [e, count] : directed) {
    (void)count;
    if (directed.count({e.second, e.first})) continue;
    const int a = e.first, b = e.second;
    const bool outer = rad[a] >= r.r_max - 1e-9 && rad[b] >= r.r_max - 1e-9;
    const bool inner = rad[a] <= r.r_min + 1e-9 && rad[b] <= r.r_min + 1e-9;
    const bool side = (on_side0(a) && on_side0(b)) || (on_side1(a) && on_side1(b));
    if (!outer && !inner && !side) fail("boundary edge inside the sector (hole or gap in the mesh)");
    if (inner) inner_fan += 0.5 * std::fabs(m.x[a] * m.y[b] - m.x[b] * m.y[a]);
  }
  out.area = area;
  const int no = info.outer_segments, ni = info.inner_segments;
  const double regular_inner = 0.5 * ni * r.r_min * r.r_min * std::sin(theta / ni);
  out.expected_area = 0.5 * no * r.r_max * r.r_max * std::sin(theta / no) - (inner_fan > 0 ? inner_fan : regular_inner);
  if (std::fabs(area - out.expected_area) > 1e-9 * out.expected_area) {
    std::ostringstream s;
    s << "area " << area << " differs from the sector's " << out.expected_area;
    fail(s.str());
  }
  // DOF map and periodic partners.
  std::vector<int> owner(m.n_dof, -1);
  int next = 0;
  for (int i = 0; i < m.n_nodes; ++i) {
    if (m.is_slave[i]) continue;
    if (m.dof[i] != next++) fail("master DOFs not numbered in node order");
    if (m.dof_sign[i] != 1.0) fail("master with sign other than +1");
    if (m.dof[i] >= 0 && m.dof[i] < m.n_dof) owner[m.dof[i]] = i;
  }
  if (next != m.n_dof) fail("n_dof differs from the number of masters");
  std::vector<char> has_slave(m.n_nodes, 0);
  for (int i = 0; i < m.n_nodes; ++i) {
    if (!m.is_slave[i]) {
      if (on_side1(i) && !on_side0(i)) {
        std::ostringstream s;
        s << "side-Theta node without partner at r=" << rad[i] << " x=" << m.x[i] << " y=" << m.y[i];
        fail(s.str());
      }
      continue;
    }
    if (m.dof[i] < 0 || m.dof[i] >= m.n_dof) {
      fail("slave DOF out of range");
      continue;
    }
    const int p = owner[m.dof[i]];
    if (p < 0 || m.is_slave[p]) {
      fail("partner is a slave");
      continue;
    }
    has_slave[p] = 1;
    if (!on_side1(i) || !on_side0(p)) fail("slave/partner not on the two sides");
    if (std::fabs(rad[i] - rad[p]) > 1e-9) fail("partner at another radius");
    if (m.dof_sign[i] != (m.anti_periodic ? -1.0 : 1.0)) fail("slave sign wrong");
  }
  for (int i = 0; i < m.n_nodes; ++i)
    if (on_side0(i) && !has_slave[i]) {
      std::ostringstream s;
      s << "side-0 node without partner at r=" << rad[i] << " y=" << m.y[i];
      fail(s.str());
    }
  if (whole && next != m.n_nodes) fail("whole-circle mesh with slaves");
  // Material labels: sample 16 interior points of every triangle.
  double bad = 0;
  for (int t = 0; t < m.n_elems; ++t) {
    const int a = m.tris[3 * t], b = m.tris[3 * t + 1], c = m.tris[3 * t + 2];
    int wrong = 0, samples = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4 - i; ++j) {
        // barycentric points of a 4-level grid, strictly inside
        const double u = (i + 1.0 / 3) / 4.0 * 0.999, v = (j + 1.0 / 3) / 4.0 * 0.999;
        const double w = 1 - u - v;
        if (w <= 0) continue;
        const double px = w * m.x[a] + u * m.x[b] + v * m.x[c];
        const double py = w * m.y[a] + u * m.y[b] + v * m.y[c];
        ++samples;
        const int code = classify_region(geom, r, polar_angle(px, py), std::hypot(px, py), 0.0);
        const bool same = code == m.region[t] ||
                          (code == corvane::kRegionNone && m.region[t] != corvane::kRegionNone);  // shaft edge chords
        if (!same) ++wrong;
      }
    if (samples) bad += m.area[t] * wrong / samples;
  }
  out.mislabelled_area = bad;
  out.mislabelled_fraction = area > 0 ? bad / area : 0;
  if (n_err > 8) err << "(" << n_err - 8 << " more)\n";
  out.errors = err.str();
  return out;
}

namespace {

// Elements bucketed by bounding box in square cells, for point location.
class ElementLocator {
 public:
  ElementLocator(const SectorMesh& m, double cell) : m_(m), cell_(cell) {
    for (int t = 0; t < m.n_elems; ++t) {
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (int k = 0; k < 3; ++k) {
        const int v = m.tris[3 * t + k];
        x0 = std::min(x0, m.x[v]);
        x1 = std::max(x1, m.x[v]);
        y0 = std::min(y0, m.y[v]);
        y1 = std::max(y1, m.y[v]);
      }
      for (long long ix = cell_of(x0); ix <= cell_of(x1); ++ix)
        for (long long iy = cell_of(y0); iy <= cell_of(y1); ++iy) cells_[{ix, iy}].push_back(t);
    }
  }
  // Element containing (px, py) (closed triangles), or -1.
  int find(double px, double py) const {
    auto it = cells_.find({cell_of(px), cell_of(py)});
    if (it == cells_.end()) return -1;
    for (int t : it->second) {
      const int a = m_.tris[3 * t], b = m_.tris[3 * t + 1], c = m_.tris[3 * t + 2];
      const double d1 = orient(a, b, px, py), d2 = orient(b, c, px, py), d3 = orient(c, a, px, py);
      const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
      if (!(neg && pos)) return t;
    }
    return -1;
  }
  // Square root of twice the element area: its edge length for a right
  // isosceles triangle.
  double size(int t) const { return std::sqrt(2 * m_.area[t]); }

 private:
  long long cell_of(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
  double orient(int a, int b, double px, double py) const {
    return (m_.x[b] - m_.x[a]) * (py - m_.y[a]) - (m_.y[b] - m_.y[a]) * (px - m_.x[a]);
  }
  const SectorMesh& m_;
  double cell_;
  std::map<std::pair<long long, long long>, std::vector<int>> cells_;
};

}  // namespace

EdgeCheck check_magnet_edges(const SectorMesh& m, const MachineGeometry& geom, const MeshBuildInfo& info) {
  EdgeCheck out;
  MachineRadii r;
  if (!compute_radii(geom, r) || m.n_elems < 1 || geom.pole_pairs < 1) return out;
  const ElementLocator loc(m, info.h);
  const double theta = info.sector_angle;
  const double tau = kTwoPi / (2.0 * geom.pole_pairs);
  const double half = std::min(r.magnet_half_arc, 0.5 * tau);
  const int poles = static_cast<int>(std::llround(theta / tau));
  std::ostringstream err;
  // Boundary point (bx, by) with unit normal (nx, ny): one sample on each
  // side, a quarter of the larger of the two elements there away. Where
  // a magnet top nearly touches the rotor circle, the air elements between
  // them are thin; a quarter of those would not reach past the chord
  // error of the curved top.
  auto probe = [&](double bx, double by, double nx, double ny) {
    const double tiny = 1e-3 * info.h;
    const int e1 = loc.find(bx + tiny * nx, by + tiny * ny), e2 = loc.find(bx - tiny * nx, by - tiny * ny);
    if (e1 < 0 || e2 < 0) return;
    const double d = 0.25 * std::max(loc.size(e1), loc.size(e2));
    for (double sgn : {1.0, -1.0}) {
      const double px = bx + sgn * d * nx, py = by + sgn * d * ny;
      const double rad = std::hypot(px, py), ang = polar_angle(px, py);
      if (rad <= r.r_min || rad >= r.r_max || (m.symmetry > 1 && ang >= theta)) continue;
      const int e = loc.find(px, py);
      if (e < 0) continue;
      ++out.samples;
      const int code = classify_region(geom, r, ang, rad, 0.0);
      if (code != m.region[e]) {
        if (out.wrong++ < 4)
          err << "r=" << rad << " angle=" << ang << ": element " << m.region[e] << ", material " << code << "\n";
      }
    }
  };
  auto polar_pt = [](double rad, double ang, double& x, double& y) {
    x = rad * std::cos(ang);
    y = rad * std::sin(ang);
  };
  const double bottom_plain = r.outer_rotor ? r.gap_stator_radius + geom.airgap : 0.0;
  auto bottom = [&](double x) { return r.outer_rotor ? bottom_plain : magnet_bottom_radius(geom, r, x); };
  auto top = [&](double x) { return r.outer_rotor ? r.magnet_outer_radius : magnet_top_radius(geom, r, x); };
  for (int k = 0; k <= poles && half > 1e-12; ++k) {
    const double c = k * tau + r.pole_offset;
    // Side edges: radial lines at the two ends of the arc, sampled at
    // the middle of their height.
    for (double s : {-1.0, 1.0}) {
      const double a = c + s * half, x = s * half;
      const double lo = bottom(x), hi = top(x);
      if (hi - lo <= 1e-9) continue;
      double bx, by;
      polar_pt(0.5 * (lo + hi), a, bx, by);
      probe(bx, by, -std::sin(a), std::cos(a));
    }
    // Top and bottom: curves r(x) sampled over the inner 90 % of the arc;
    // the normal from the polar tangent (r', r).
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
      const double x = (-0.9 + 1.8 * i / n) * half, a = c + x, dx = 1e-7;
      for (int which = 0; which < 2; ++which) {
        auto f = [&](double v) { return which == 0 ? top(v) : bottom(v); };
        const double rad = f(x), dr = (f(x + dx) - f(x - dx)) / (2 * dx);
        if (top(x) - bottom(x) <= 1e-9) continue;
        // tangent = dr (cos a, sin a) + rad (-sin a, cos a)
        const double tx = dr * std::cos(a) - rad * std::sin(a), ty = dr * std::sin(a) + rad * std::cos(a);
        const double tl = std::hypot(tx, ty);
        double bx, by;
        polar_pt(rad, a, bx, by);
        probe(bx, by, ty / tl, -tx / tl);
      }
    }
  }
  out.first = err.str();
  return out;
}

}  // namespace solver_test
