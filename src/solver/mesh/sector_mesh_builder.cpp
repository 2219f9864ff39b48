#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "mesh/region_codes.h"
#include "mesh/sector_mesh_builder.h"

namespace sector_mesher {

void Builder::emit_circle(Circle& c) {
  std::vector<Break> br;
  for (const Break& b : c.breaks)
    if (b.angle >= c.a0 - 1e-12 && b.angle <= c.a1 + 1e-12) br.push_back(b);
  if (c.full) {
    br.push_back({0.0, -1});
    br.push_back({theta, -1});
  }
  std::sort(br.begin(), br.end(), [](const Break& a, const Break& b) { return a.angle < b.angle; });
  int prev = -1;
  double prev_angle = 0.0;
  for (size_t i = 0; i < br.size(); ++i) {
    const int k = br[i].point >= 0 ? br[i].point : point_polar(c.rad, br[i].angle);
    if (prev >= 0 && k != prev) {
      const double d = br[i].angle - prev_angle;
      const int n = arc_segments(c.rad, d, c.step > 0.0 ? c.step : stator_step(c.rad));
      int q = prev;
      for (int j = 1; j < n; ++j) {
        const int m = point_polar(c.rad, prev_angle + d * j / n);
        edges.add(q, m);
        q = m;
      }
      edges.add(q, k);
    }
    if (k != prev) {
      prev = k;
      prev_angle = br[i].angle;
    }
  }
  if (c.full) radii.add(c.rad);
}

bool Builder::slot_side(SlotSide& side) const {
  const double dir = r.outer_rotor ? -1.0 : 1.0;
  const double gap = r.gap_stator_radius;
  const double rb = std::clamp(r.slot_bottom_radius, r.r_min, r.r_max);
  if (!((rb - gap) * dir > 1e-3 * h)) return false;  // no slot inside the annulus
  const SlotLaw& law = r.slot;
  // The sides run to where the bottom's fillet leaves them (to the bottom
  // circle when that is the bottom), with vertices at the law's corners:
  // the tooth tip and the chamfer's end.
  const double side_end = law.straight_bottom ? law.r_fillet : rb;
  if (!((side_end - gap) * dir > 1e-3 * h)) return false;
  const double rt = law.r_tip;
  std::vector<double> zr{gap};
  for (double v : {rt, law.r_wedge})
    if (std::isfinite(v) && (v - zr.back()) * dir > 1e-3 * h && (side_end - v) * dir > 1e-3 * h) zr.push_back(v);
  zr.push_back(side_end);
  const double off = 2e-8;  // beyond the law's 1e-9 zone tolerances
  for (size_t z = 0; z + 1 < zr.size(); ++z) {
    const double a = zr[z], b = zr[z + 1];
    if (z == 0) {
      side.vr.push_back(a);
      side.vd.push_back(slot_delta(a + dir * off));
    }
    if (same_radius(a, rt)) side.tip_vertex = side.vr.size() - 1;
    for (double rho : side_radii(a, b, z == 0)) {
      side.vr.push_back(rho);
      side.vd.push_back(slot_delta(rho));
    }
    side.vr.push_back(b);
    side.vd.push_back(slot_delta(b - dir * off));
  }
  return true;
}

std::vector<double> Builder::corner_zone_radii() const {
  std::vector<double> out;
  if (!(corner_radius > 0.0)) return out;
  const double hg = corner_radius / kCornerZone;
  double rho = kCornerFirst * hg;
  for (int k = 0; k < corner_zone_rings() && rho < corner_radius; ++k, rho *= kCornerGrowth) out.push_back(rho);
  return out;
}

std::vector<double> Builder::side_radii(double a, double b, bool from_bore) const {
  std::vector<double> graded = graded_radii(a, b);
  if (!from_bore || !(corner_radius > 0.0)) return graded;
  const double len = std::fabs(b - a), dir = b >= a ? 1.0 : -1.0;
  std::vector<double> out;
  for (double rho : corner_zone_radii())
    if (rho < len - 0.3 * (kCornerGrowth - 1.0) * rho) out.push_back(a + dir * rho);
  const double reach = out.empty() ? 0.0 : std::fabs(out.back() - a);
  for (double v : graded)
    if (std::fabs(v - a) > std::max(corner_radius, reach * kCornerGrowth)) out.push_back(v);
  return out;
}

void Builder::add_slot_outline(int s, int bore_circle, int bottom_circle) {
  const double c = (s + 0.5) * r.slot_pitch;
  SlotSide side;
  if (!slot_side(side)) return;
  const std::vector<double>&vr = side.vr, &vd = side.vd;
  const size_t nv = vr.size();
  std::vector<int> left(nv), right(nv);
  for (size_t i = 0; i < nv; ++i) {
    left[i] = point_polar(vr[i], c - vd[i]);
    right[i] = point_polar(vr[i], c + vd[i]);
    if (i > 0) {
      edges.add(left[i - 1], left[i]);
      edges.add(right[i - 1], right[i]);
    }
  }
  // Tooth-tip arc between the opening's air and the coil.
  const size_t tip = side.tip_vertex;
  if (tip != SIZE_MAX) arc_through(r.slot.r_tip, {{c - vd[tip], left[tip]}, {c + vd[tip], right[tip]}});
  add_break(bore_circle, c - vd.front(), left.front());
  add_break(bore_circle, c + vd.front(), right.front());
  // Through a corner zone the bore circle has its vertices on the zone's
  // rings, on the tooth's face and inside the opening.
  const double gap = r.gap_stator_radius, half = vd.front() * gap;
  for (double rho : corner_zone_radii())
    for (double sg : {-1.0, 1.0}) {
      add_break(bore_circle, c + sg * (vd.front() + rho / gap), -1);
      if (rho < half - 0.3 * (kCornerGrowth - 1.0) * rho) add_break(bore_circle, c + sg * (vd.front() - rho / gap), -1);
    }
  // The sides end on the slot-bottom circle where the circle is the bottom,
  // and also where a straight bottom's corners are sharp (a fillet no
  // larger than the mesh resolves): its corners then lie on the circle,
  // which must pass through them rather than beside them.
  const bool straight = r.slot.straight_bottom;
  if (!straight || (bottom_circle >= 0 && !fillet_resolved())) {
    add_break(bottom_circle, c - vd.back(), left.back());
    add_break(bottom_circle, c + vd.back(), right.back());
  }
  if (straight) add_slot_bottom(c, left.back(), right.back());
}

void Builder::add_slot_bottom(double c, int left_end, int right_end) {
  const SlotLaw& law = r.slot;
  const double step = stator_step(law.r_bottom);
  // The slot frame's point (pu, pv) as a mesh point.
  auto frame_point = [&](double pu, double pv) { return point_polar(std::hypot(pu, pv), c + std::atan2(pv, pu)); };
  // The fillet as a polyline of chords no longer than the step (at least
  // three), then the straight bottom.
  const int nf = fillet_resolved() ? std::max(3, count_of(std::ceil(fillet_length() / std::max(step, 1e-12)))) : 0;
  const int nb = std::max(1, count_of(2.0 * law.tv / std::max(step, 1e-12) + 0.5));
  std::vector<int> chain{left_end};
  for (int k = 1; k <= nf; ++k) {
    double pu = 0, pv = 0;
    law.fillet_point(static_cast<double>(k) / nf, pu, pv);
    chain.push_back(frame_point(pu, -pv));
  }
  for (int k = 1; k < nb; ++k) chain.push_back(frame_point(law.tu, -law.tv + 2.0 * law.tv * k / nb));
  for (int k = nf; k >= 1; --k) {
    double pu = 0, pv = 0;
    law.fillet_point(static_cast<double>(k) / nf, pu, pv);
    chain.push_back(frame_point(pu, pv));
  }
  // Sharp corners: the sides' ends are the corners themselves.
  chain.push_back(right_end);
  for (size_t i = 1; i < chain.size(); ++i)
    if (chain[i] != chain[i - 1]) edges.add(chain[i - 1], chain[i]);
}

void Builder::collect_magnet_spans(long long poles_ps, double tau, double half, std::vector<double>& extra) {
  if (!(half > 1e-12)) return;
  for (long long k = 0; k <= poles_ps; ++k) {
    const double c = static_cast<double>(k) * tau + r.pole_offset;
    MagnetSpan sp{c, std::max(c - half, 0.0), std::min(c + half, theta), false, false};
    if (!(sp.hi - sp.lo > 1e-12)) continue;
    sp.lo_edge = c - half > 1e-12;
    sp.hi_edge = c + half < theta - 1e-12;
    // A flat magnet's straight top meets the rotor circle at
    // cos x = (chord + h_m) / magnet_outer_radius: a corner.
    if (!r.outer_rotor && g.magnet_type == 2 && r.magnet_outer_radius > 0.0) {
      const double ratio = (r.magnet_chord + g.magnet_height) / r.magnet_outer_radius;
      if (ratio > -1.0 && ratio < 1.0) {
        const double xs = std::acos(ratio);
        for (double a : {c - xs, c + xs})
          if (xs < half && a > sp.lo && a < sp.hi) extra.push_back(a);
      }
    }
    spans.push_back(sp);
  }
}

std::vector<double> Builder::invariant_lines(long long poles_ps, double tau, double half, double& dstep) const {
  const double half_steps = static_cast<double>(poles_ps) * static_cast<double>(rotor_steps);
  const long long m_lines = count_of(std::fmod(half_steps, 2.0) == 0.0 ? half_steps / 2.0 : half_steps);
  dstep = theta / static_cast<double>(std::max<long long>(m_lines, 1));
  // One family of lines per residue modulo delta': angle 0 and the magnets'
  // side edges of two neighbouring poles.
  std::vector<double> residues{0.0};
  if (half > 1e-12)
    for (int k = 0; k < 2; ++k)
      for (double sgn : {-1.0, 1.0}) {
        double e = std::fmod(k * tau + r.pole_offset + sgn * half, dstep);
        if (e < 0.0) e += dstep;
        if (e > dstep - 1e-9 * dstep) e = 0.0;
        residues.push_back(e);
      }
  std::sort(residues.begin(), residues.end());
  std::vector<double> fam;
  for (double e : residues)
    if (fam.empty() || e - fam.back() > 1e-9 * dstep) fam.push_back(e);
  std::vector<double> lines;
  lines.reserve(static_cast<size_t>(m_lines) * fam.size() + 1);
  for (long long j = 0; j < m_lines; ++j)
    for (double e : fam) lines.push_back(static_cast<double>(j) * dstep + e);
  lines.push_back(theta);
  // The magnet side edges at rotor angle 0 exactly.
  for (const MagnetSpan& sp : spans)
    for (double a : {sp.lo, sp.hi}) {
      auto it = std::lower_bound(lines.begin(), lines.end(), a - 1e-9 * dstep);
      if (it != lines.end() && std::fabs(*it - a) <= 1e-9 * dstep) *it = a;
    }
  return lines;
}

void Builder::divide_lines(const std::vector<double>& lines, const std::vector<double>& extra) {
  // Every gap divided into equal parts no wider than the band's
  // target: the ring spacing, the chord of the rotor circle, and the
  // magnet segment count n_m (never below 6 per magnet arc), so that
  // the magnet faces keep that resolution on coarse meshes. The count
  // depends on the gap's width only, so the divided set stays
  // invariant.
  const double target = band_line_target(g, r, h, line_step, band_gap_face(r, band_hi), magnet_segments(r, h), angular);
  std::vector<double> angles;
  std::vector<char> on_line;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      const double a = lines[i - 1], d = lines[i] - a;
      if (d <= 1e-12) continue;
      const int n = std::max(1, count_of(std::ceil(d / target - 1e-6)));
      for (int k = 1; k < n; ++k) {
        angles.push_back(a + d * k / n);
        on_line.push_back(1);
      }
    }
    angles.push_back(lines[i]);
    on_line.push_back(1);
  }
  // Extra polyline vertices between lines (a strip may hold points
  // inside it; no triangle still crosses a line).
  for (double a : extra) {
    if (a <= 0.0 || a >= theta) continue;
    auto it = std::lower_bound(angles.begin(), angles.end(), a);
    const size_t at = static_cast<size_t>(it - angles.begin());
    const bool near_prev = at > 0 && a - angles[at - 1] <= 1e-3 * target;
    const bool near_next = at < angles.size() && angles[at] - a <= 1e-3 * target;
    if (near_prev || near_next) continue;
    angles.insert(it, a);
    on_line.insert(on_line.begin() + static_cast<long>(at), 0);
  }
  rotor_grid.swap(angles);
  grid_line.swap(on_line);
}

void Builder::plan_rotor(long long poles_ps) {
  const double tau = kTwoPi / (2.0 * static_cast<double>(g.pole_pairs));
  const double half = std::min(r.magnet_half_arc, 0.5 * tau);
  std::vector<double> extra;  // polyline vertices off the band's lines
  collect_magnet_spans(poles_ps, tau, half, extra);
  // Breaks that stator outlines put on a rotor circle (zero airgap).
  for (const Circle& cc : circles)
    if (cc.rotor)
      for (const Break& b : cc.breaks) extra.push_back(b.angle);
  double dstep = 0.0;
  const std::vector<double> lines = invariant_lines(poles_ps, tau, half, dstep);
  divide_lines(lines, extra);
}

void Builder::rotor_profile(std::vector<double>& rb, std::vector<double>& rt) const {
  const size_t n = rotor_grid.size();
  auto span_of = [&](double phi) -> int {
    for (size_t i = 0; i < spans.size(); ++i)
      if (phi >= spans[i].lo - 1e-12 && phi <= spans[i].hi + 1e-12) return static_cast<int>(i);
    return -1;
  };
  const double r_bottom_plain = r.outer_rotor ? r.gap.outer : r.rotor_surface_radius;
  rb.assign(n, 0.0);
  rt.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const double phi = rotor_grid[i];
    const int s = span_of(phi);
    double lo = r_bottom_plain, hi = r.magnet_outer_radius;
    if (s >= 0 && !r.outer_rotor) {
      const double x = local_angle(spans[s], phi);
      lo = magnet_bottom_radius(g, r, x);
      hi = std::max(lo, magnet_top_radius(g, r, x));
    }
    rb[i] = clip_radius(lo);
    rt[i] = clip_radius(hi);
  }
}

std::vector<int> Builder::rotor_polyline(const std::vector<double>& rad) {
  const size_t n = rotor_grid.size();
  std::vector<int> idx(n, -1);
  for (size_t i = 0; i < n; ++i) {
    idx[i] = point_polar(rad[i], rotor_grid[i]);
    if (i > 0) edges.add(idx[i - 1], idx[i]);
  }
  radii.add(rad.front());
  radii.add(rad.back());
  return idx;
}

std::vector<int> Builder::add_magnet_tops(const std::vector<double>& rt, const std::vector<int>& bottom) {
  const size_t n = rotor_grid.size();
  std::vector<int> top(n, -1);
  if (r.outer_rotor) return top;
  for (const MagnetSpan& sp : spans) {
    int prev = -1;
    size_t first = n, last = 0;
    for (size_t i = 0; i < n; ++i) {
      const double phi = rotor_grid[i];
      if (phi < sp.lo - 1e-12 || phi > sp.hi + 1e-12) continue;
      first = std::min(first, i);
      last = i;
      const int k = point_polar(rt[i], phi);
      top[i] = k;
      if (prev >= 0) edges.add(prev, k);
      prev = k;
    }
    if (first >= n) continue;
    if (first == 0) radii.add(rt[first]);
    if (last == n - 1) radii.add(rt[last]);
    // A side edge at a grid angle off the band's lines (it is
    // not, unless clipped): joined directly.
    if (sp.lo_edge && !grid_line[first]) edges.add(bottom[first], top[first]);
    if (sp.hi_edge && !grid_line[last]) edges.add(bottom[last], top[last]);
  }
  return top;
}

double Builder::band_ring_step(double rho) const {
  const double gap_face = r.outer_rotor ? band_lo : band_hi;
  return std::min(band_step, top_step + (band_growth - 1.0) * std::fabs(gap_face - rho));
}

std::vector<double> Builder::band_rings() const {
  std::vector<double> rings;
  auto ring_range = [&](double lo, double hi) {
    rings.push_back(lo);
    if (!(hi - lo > 1e-12)) return;
    if (top_step < band_step) {
      const bool up = r.outer_rotor;
      const std::vector<double> graded =
          graded_with(up ? lo : hi, up ? hi : lo, band_step, [this](double rho) { return band_ring_step(rho); });
      if (up)
        rings.insert(rings.end(), graded.begin(), graded.end());
      else
        rings.insert(rings.end(), graded.rbegin(), graded.rend());
      return;
    }
    const int k = count_of((hi - lo) / band_step + 0.5);
    for (int j = 1; j < k; ++j) rings.push_back(lo + j * (hi - lo) / k);
  };
  const double surface = r.outer_rotor ? band_lo : clip_radius(r.rotor_surface_radius);
  if (surface > band_lo + 1e-12 && surface < band_hi - 1e-12) {
    ring_range(band_lo, surface);
    ring_range(surface, band_hi);
  } else {
    ring_range(band_lo, band_hi);
  }
  rings.push_back(band_hi);
  return rings;
}

void Builder::chain_band_lines(const RotorPolylines& pl, const std::vector<double>& rings) {
  // A ring keeps off a polyline's vertex on the same line by a share of
  // the ring spacing there (graded: the spacing at that radius), so that
  // no sliver below the triangles' area floor is left between them.
  auto keep_off = [&](double rho) { return 0.3 * (top_step < band_step ? band_ring_step(rho) : band_step); };
  for (size_t i = 0; i < rotor_grid.size(); ++i) {
    if (!grid_line[i]) continue;
    const double phi = rotor_grid[i];
    const bool side = phi <= 1e-12 || phi >= theta - 1e-12;
    // The polylines' vertices on this line, then the rings between.
    std::vector<std::pair<double, int>> chain{
        {band_lo, pl.lower[i]}, {pl.rb[i], pl.bottom[i]}, {clip_radius(r.magnet_outer_radius), pl.circle[i]}};
    if (pl.top[i] >= 0) chain.push_back({pl.rt[i], pl.top[i]});
    std::vector<double> fixed;
    for (const auto& c : chain) fixed.push_back(c.first);
    for (double rho : rings) {
      bool clear = true;
      for (double f : fixed)
        if (std::fabs(rho - f) < keep_off(rho)) clear = false;
      if (!clear) continue;
      chain.push_back({rho, point_polar(rho, phi)});
      if (side) radii.add(rho);
    }
    if (side) continue;  // the sides are chained with their partners
    std::sort(chain.begin(), chain.end());
    for (size_t k = 1; k < chain.size(); ++k) edges.add(chain[k - 1].second, chain[k].second);
  }
}

void Builder::add_rotor() {
  const size_t n = rotor_grid.size();
  RotorPolylines pl;
  rotor_profile(pl.rb, pl.rt);
  // The band reaches down to the lowest bottom a turned magnet takes:
  // the chord under a flat-bottomed magnet's centre.
  band_lo = *std::min_element(pl.rb.begin(), pl.rb.end());
  if (!r.outer_rotor && r.flat_bottom && !spans.empty())
    band_lo = std::min(band_lo, clip_radius(std::min(r.magnet_chord, r.rotor_surface_radius)));
  // The band's lower circle (below flat magnet bottoms), the bottom
  // polyline, the rotor circle over the magnets, the magnet tops (inner
  // rotor).
  pl.lower = rotor_polyline(std::vector<double>(n, band_lo));
  pl.bottom = rotor_polyline(pl.rb);
  pl.circle = rotor_polyline(std::vector<double>(n, clip_radius(r.magnet_outer_radius)));
  pl.top = add_magnet_tops(pl.rt, pl.bottom);
  // Rings of the band: band_lo .. rotor surface (inner rotor, flat
  // bottoms) and rotor surface .. band_hi, each at the band step (graded
  // from the airgap face where top_step is finer), then each radial line
  // chained through them.
  chain_band_lines(pl, band_rings());
}

void Builder::build_segment_grid() {
  grid.cell = h;
  const std::vector<int32_t>& e = edges.pairs;
  const long long span_cap = 4LL * static_cast<long long>(e.size()) + 1024;
  for (size_t i = 0; 2 * i + 1 < e.size(); ++i) {
    const int a = e[2 * i], b = e[2 * i + 1];
    const double x0 = std::min(pts.x[a], pts.x[b]), x1 = std::max(pts.x[a], pts.x[b]);
    const double y0 = std::min(pts.y[a], pts.y[b]), y1 = std::max(pts.y[a], pts.y[b]);
    const long long ix0 = static_cast<long long>(std::floor(x0 / grid.cell));
    const long long ix1 = static_cast<long long>(std::floor(x1 / grid.cell));
    const long long iy0 = static_cast<long long>(std::floor(y0 / grid.cell));
    const long long iy1 = static_cast<long long>(std::floor(y1 / grid.cell));
    if ((ix1 - ix0 + 1) * (iy1 - iy0 + 1) > span_cap) throw MeshFail{};
    for (long long ix = ix0; ix <= ix1; ++ix)
      for (long long iy = iy0; iy <= iy1; ++iy) {
        const long long k = SegmentGrid::key(ix, iy);
        grid.seg.push_back(static_cast<int>(i));
        grid.next.push_back(grid.head.find(k));
        grid.head.put(k, static_cast<int>(grid.seg.size()) - 1);
      }
  }
}

bool Builder::near_segment(double px, double py, double d) const {
  const long long ix = static_cast<long long>(std::floor(px / grid.cell));
  const long long iy = static_cast<long long>(std::floor(py / grid.cell));
  const std::vector<int32_t>& e = edges.pairs;
  const double d2 = d * d;
  for (long long dx = -1; dx <= 1; ++dx)
    for (long long dy = -1; dy <= 1; ++dy)
      for (int k = grid.head.find(SegmentGrid::key(ix + dx, iy + dy)); k >= 0; k = grid.next[k]) {
        const int s = grid.seg[k];
        const int a = e[2 * s], b = e[2 * s + 1];
        const double ux = pts.x[b] - pts.x[a], uy = pts.y[b] - pts.y[a];
        const double wx = px - pts.x[a], wy = py - pts.y[a];
        const double l2 = ux * ux + uy * uy;
        double t = l2 > 0.0 ? (wx * ux + wy * uy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = wx - t * ux, ey = wy - t * uy;
        if (ex * ex + ey * ey < d2) return true;
      }
  return false;
}

int Builder::ring_points(double rho, double step) const {
  if (step <= 1e-12) return 1;
  if (!slot_periodic_rings(r)) return std::max(1, count_of(std::fabs(theta) * rho / step + 0.5));
  const int q = std::max(1, count_of(theta / r.slot_pitch + 0.5));
  return q * std::max(1, count_of(std::fabs(theta) * rho / (step * q) + 0.5));
}

double Builder::ring_shift(int m) const {
  if (!slot_periodic_rings(r)) return 0.0;
  const int q = std::max(1, count_of(theta / r.slot_pitch + 0.5));
  return (m / q) % 2 == 1 ? 0.5 : 0.0;
}

void Builder::add_corner_zones() {
  if (!(corner_radius > 0.0)) return;
  const double d = slot_delta(r.gap_stator_radius - 2e-8);  // an outer rotor's: its slots lie inside the bore
  if (!(d > 0.0)) return;
  const int q = std::max(1, count_of(theta / r.slot_pitch + 0.5));
  const std::vector<double> zone = corner_zone_radii();
  const int n = corner_ring_points();
  for (int sl = 0; sl < q; ++sl)
    for (double sg : {-1.0, 1.0}) {
      // The corner, and the radial and tangential directions there; the
      // tangential one points away from the opening, so that the two zones
      // of a slot are mirror images.
      const double a = (sl + 0.5) * r.slot_pitch + sg * d;
      const double ex = std::cos(a), ey = std::sin(a), tx = -sg * ey, ty = sg * ex;
      const double cx = r.gap_stator_radius * ex, cy = r.gap_stator_radius * ey;
      corner_x.push_back(cx);
      corner_y.push_back(cy);
      for (size_t lev = 0; lev < zone.size(); ++lev) {
        check_poll();
        const double rho = zone[lev];
        const double spacing = (kCornerGrowth - 1.0) * rho;
        for (int i = 0; i < n; ++i) {
          const double psi = kTwoPi * (i + 0.5 * (lev % 2)) / n;
          const double px = cx + rho * (std::cos(psi) * ex + std::sin(psi) * tx);
          const double py = cy + rho * (std::cos(psi) * ey + std::sin(psi) * ty);
          const double rad = std::hypot(px, py), phi = std::atan2(py, px);
          // Inside the annulus and the sector, short of the magnet band.
          if (rad < r.r_min || rad > r.gap.outer - 0.3 * spacing) continue;
          if (phi < 0.4 * spacing / rad || phi > theta - 0.4 * spacing / rad) continue;
          const int code = classify_region(g, r, phi, rad, 0.0);
          if (code == corvane::kRegionNone || code == corvane::kRegionVoid) continue;
          if (near_segment(px, py, 0.3 * spacing)) continue;
          add_point(px, py);
        }
      }
    }
}

bool Builder::in_corner_zone(double px, double py) const {
  for (size_t k = 0; k < corner_x.size(); ++k)
    if (std::hypot(px - corner_x[k], py - corner_y[k]) < corner_radius) return true;
  return false;
}

void Builder::add_interior_points(int airgap_layers) {
  build_segment_grid();
  const double hg =
      (airgap_layers > 1 && g.airgap > 1e-9) ? std::min(h, g.airgap / static_cast<double>(airgap_layers)) : h;
  add_corner_zones();
  double band[6];
  interior_bands(r, band);
  if (!r.outer_rotor) band[1] = band_lo;
  for (int bi = 0; bi < 5; ++bi) {
    if (bi == rotor_band_index(r)) continue;  // meshed on the band's lines
    const double lo = band[bi], hi = band[bi + 1];
    if (lo + 1e-12 >= hi) continue;
    // The slots-and-teeth band is graded from the bore.
    const bool fine = fine_band(r, lo, hi);
    const bool from_bore = !fine && bi == stator_band_index(r);
    std::vector<double> rings;
    if (from_bore) {
      rings = r.outer_rotor ? graded_radii(hi, lo) : graded_radii(lo, hi);
    } else {
      const int n = count_of((hi - lo) / (fine ? hg : h) + 0.5);
      for (int j = 1; j < n; ++j) rings.push_back(lo + j * (hi - lo) / n);
    }
    for (size_t ri = 0; ri < rings.size(); ++ri) {
      check_poll();
      const int j = static_cast<int>(ri) + 1;
      const double rho = rings[ri];
      const double step = fine ? hg * angular : from_bore ? stator_step(rho) : h;
      radii.add(rho);
      const int m = ring_points(rho, step);
      const double offset = (j % 2 == 1 ? 0.5 : 0.0) + ring_shift(m);
      const double margin = 0.4 * step / rho;
      for (int i = 0; i <= m; ++i) {
        const double phi = (i + offset) * theta / m;
        if (phi < margin || phi > theta - margin) continue;
        const int code = classify_region(g, r, phi, rho, 0.0);
        if (code == corvane::kRegionNone || code == corvane::kRegionVoid) continue;
        const double px = rho * std::cos(phi), py = rho * std::sin(phi);
        if (near_segment(px, py, 0.3 * step) || in_corner_zone(px, py)) continue;
        point_polar(rho, phi);
      }
    }
  }
}

}  // namespace sector_mesher
