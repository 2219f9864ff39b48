#include "mesh/sector_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "mesh/cdt.h"
#include "mesh/region_codes.h"
#include "mesh/sector_mesh_builder.h"
#include "mesh/sector_mesh_plan.h"

namespace sector_mesher {
namespace {

// The side-node pairs, one per distinct radius: point on side 0, point on
// side theta.
struct SidePairs {
  std::vector<int> side0, side1;
};

// Every outline and the interior points: the outer and inner circles
// (chords of equal length, no outline meets them), the slot bottom, bore
// and rotor circles (outlines add breaks to them before they are emitted),
// the slots traced from the classifier's slot law, the magnets and rotor
// circles on one angle grid, and the staggered rings of the bands.
void trace_outlines(Builder& b, const MeshPlan& p, int airgap_layers) {
  const MachineRadii& r = b.r;
  b.add_arc(r.r_max, 0.0, r.r_max, p.theta, p.n_outer);
  b.add_arc(r.r_min, p.theta, r.r_min, 0.0, p.n_inner);
  // The slot-bottom circle: the slots' bottom where they end on it, else an
  // inner rotor's line in the yoke beyond their straight bottoms (an outer
  // rotor's straight bottoms dip below it, so it is not drawn there).
  const int bottom_circle = !r.outer_rotor || !r.slot.straight_bottom
                                ? b.full_circle(std::clamp(r.slot_bottom_radius, r.r_min, r.r_max), false)
                                : -1;
  const int bore_circle = b.full_circle(r.gap_stator_radius, false);
  b.s0 = bore_step(p.h, p.hg);
  b.stator_far = stator_far_step(b.g, p.h, p.hg);
  // Corner zones on an outer rotor's graded bore.
  if (r.outer_rotor && b.s0 < p.h) b.corner_radius = kCornerZone * p.hg;
  b.growth = stator_growth(r);
  b.band_growth = rotor_growth(r);
  b.circles[bore_circle].step = std::min(gap_chord(b.g, p.h), b.s0);
  b.full_circle(r.magnet_outer_radius, true);
  if (r.outer_rotor) b.full_circle(r.gap.outer, true);

  for (long long s = 0; s < p.slots; ++s) b.add_slot_outline(static_cast<int>(s), bore_circle, bottom_circle);
  b.emit_circles();

  // The sector holds poles 1 .. 2p/g - 1 whole and parts of pole 0
  // (centred a quarter pitch before angle 0) and of pole 2p/g (a quarter
  // pitch before theta).
  b.rotor_steps = p.steps;
  b.band_hi = std::clamp(r.magnet_outer_radius, r.r_min, r.r_max);
  b.band_step = p.h;
  b.top_step = band_top_step(r, b.band_step, p.h, p.hg);
  b.line_step = band_line_step(r, b.band_step, p.h, p.hg);
  b.angular = p.angular;
  b.plan_rotor(p.poles);
  b.add_rotor();

  b.add_interior_points(airgap_layers);
}

// One pair of side nodes per distinct radius inside the annulus, each side
// joined from radius to radius; false when there is none.
bool add_side_nodes(Builder& b, const MeshPlan& p, SidePairs& sides) {
  const MachineRadii& r = b.r;
  b.radii.add(r.r_min);
  b.radii.add(r.r_max);
  double kept = 0.0;
  bool have = false;
  int prev0 = -1, prev1 = -1;
  const double ct = std::cos(p.theta), st = std::sin(p.theta);
  for (double rad : b.radii.values) {
    if (have && rad - kept <= 1e-11) continue;
    kept = rad;
    have = true;
    if (rad < r.r_min - 1e-9 || rad > r.r_max + 1e-9) continue;
    const int i0 = b.pts.add(rad, 0.0);
    const int i1 = b.pts.add(rad * ct, rad * st);
    if (prev0 >= 0) b.edges.add(prev0, i0);
    if (prev1 >= 0) b.edges.add(prev1, i1);
    prev0 = i0;
    prev1 = i1;
    sides.side0.push_back(i0);
    sides.side1.push_back(i1);
  }
  return !sides.side0.empty();
}

// The triangles of the sector annulus: not degenerate, centroid inside the
// annulus and the sector angle, and not in a void.
std::vector<int> keep_sector_triangles(const Builder& b, const MeshPlan& p, const int32_t* tris, int n_tri) {
  const MachineRadii& r = b.r;
  const double* px = b.pts.x.data();
  const double* py = b.pts.y.data();
  // Relative to the finest step: the graded mesh holds elements of the
  // airgap step's size, far below h, and slivers of a needle's area
  // beside them are real elements of the tiling.
  const double fine = std::min(p.h, p.hg);
  const double min_area = 1e-6 * fine * fine;
  std::vector<int> kept;
  kept.reserve(n_tri);
  for (int t = 0; t < n_tri; ++t) {
    const int a = tris[3 * t], bb = tris[3 * t + 1], c = tris[3 * t + 2];
    const double ar = std::fabs((px[bb] - px[a]) * (py[c] - py[a]) - (px[c] - px[a]) * (py[bb] - py[a])) / 2.0;
    if (!(ar >= min_area)) continue;
    const double cx = (px[a] + px[bb] + px[c]) / 3.0, cy = (py[a] + py[bb] + py[c]) / 3.0;
    const double rc = std::sqrt(cx * cx + cy * cy);
    if (rc < r.r_min - 1e-9 || rc > r.r_max + 1e-9) continue;
    double ac = std::atan2(cy, cx);
    if (ac < 0.0) ac += kTwoPi;
    if (ac > p.theta + 1e-9) continue;
    if (classify_region(b.g, r, ac, rc, 0.0) == corvane::kRegionVoid) continue;
    kept.push_back(t);
  }
  return kept;
}

// New numbers of the points the kept triangles use, in point-list order
// (-1 for the others); nn receives their count.
std::vector<int> renumber(const int32_t* tris, const std::vector<int>& kept, int n_pts, int& nn) {
  std::vector<int> newnum(n_pts, -1);
  for (int t : kept)
    for (int k = 0; k < 3; ++k) newnum[tris[3 * t + k]] = 0;
  nn = 0;
  for (int i = 0; i < n_pts; ++i)
    if (newnum[i] == 0) newnum[i] = nn++;
  return newnum;
}

// Partner of each node on side theta: its node on side 0 (-1 for none). A
// pair whose points merged (the whole circle) ties nothing. pairs receives
// the number of pairs that survived as two nodes.
std::vector<int> tie_sides(const SidePairs& sides, const std::vector<int>& newnum, int nn, int& pairs) {
  std::vector<int> partner(nn, -1);
  pairs = 0;
  for (size_t i = 0; i < sides.side0.size(); ++i) {
    const int m0 = newnum[sides.side0[i]], m1 = newnum[sides.side1[i]];
    if (m0 < 0 || m1 < 0 || m0 == m1) continue;
    if (partner[m1] < 0 && partner[m0] < 0) partner[m1] = m0;
    ++pairs;
  }
  return partner;
}

// The record's arrays for nn nodes and ne elements (turns, magnetisation,
// boundary and slave flags zero). False when one cannot be allocated.
bool allocate_record(SectorMesh& m, int nn, int ne) {
  m.n_nodes = nn;
  m.n_elems = ne;
  const size_t sn = static_cast<size_t>(nn), se = static_cast<size_t>(ne);
  m.x = static_cast<double*>(std::malloc(sn * sizeof(double)));
  m.y = static_cast<double*>(std::malloc(sn * sizeof(double)));
  m.tris = static_cast<int32_t*>(std::malloc(3 * se * sizeof(int32_t)));
  m.region = static_cast<int32_t*>(std::malloc(se * sizeof(int32_t)));
  m.on_outer_boundary = static_cast<int32_t*>(std::calloc(sn, sizeof(int32_t)));
  m.area = static_cast<double*>(std::malloc(se * sizeof(double)));
  m.centroid_r = static_cast<double*>(std::malloc(se * sizeof(double)));
  m.centroid_angle = static_cast<double*>(std::malloc(se * sizeof(double)));
  m.phase = static_cast<int32_t*>(std::malloc(se * sizeof(int32_t)));
  m.turns_density = static_cast<double*>(std::calloc(se, sizeof(double)));
  m.mag_x = static_cast<double*>(std::calloc(se, sizeof(double)));
  m.mag_y = static_cast<double*>(std::calloc(se, sizeof(double)));
  m.dof = static_cast<int32_t*>(std::malloc(sn * sizeof(int32_t)));
  m.dof_sign = static_cast<double*>(std::malloc(sn * sizeof(double)));
  m.is_slave = static_cast<int32_t*>(std::calloc(sn, sizeof(int32_t)));
  return m.x && m.y && m.tris && m.region && m.on_outer_boundary && m.area && m.centroid_r && m.centroid_angle &&
         m.phase && m.turns_density && m.mag_x && m.mag_y && m.dof && m.dof_sign && m.is_slave;
}

// Node coordinates, and the Dirichlet flag of the nodes on the outer circle
// and, for an outer rotor, on the shaft circle: the stator yoke's flux
// stays in the yoke, as the rotor ring's stays in the ring.
void copy_nodes(const Builder& b, const std::vector<int>& newnum, SectorMesh& m) {
  const double* px = b.pts.x.data();
  const double* py = b.pts.y.data();
  const bool shaft = b.r.outer_rotor != 0;
  for (size_t i = 0; i < newnum.size(); ++i) {
    const int k = newnum[i];
    if (k < 0) continue;
    m.x[k] = px[i];
    m.y[k] = py[i];
    const double rad = std::sqrt(px[i] * px[i] + py[i] * py[i]);
    m.on_outer_boundary[k] = rad >= b.r.r_max - 1e-9 || (shaft && rad <= b.r.r_min + 1e-9) ? 1 : 0;
  }
}

// Degrees of freedom: every node that is not a slave in node order, then
// every slave takes its partner's, with sign -1 in an anti-periodic sector.
void number_dofs(const std::vector<int>& partner, int anti, SectorMesh& m) {
  int nd = 0;
  for (int i = 0; i < m.n_nodes; ++i) {
    if (partner[i] >= 0) continue;
    m.dof[i] = nd++;
    m.dof_sign[i] = 1.0;
  }
  for (int i = 0; i < m.n_nodes; ++i) {
    if (partner[i] < 0) continue;
    m.dof[i] = m.dof[partner[i]];
    m.is_slave[i] = 1;
    m.dof_sign[i] = anti ? -1.0 : 1.0;
  }
  m.n_dof = nd;
}

// Element data at rotor angle 0: area, centroid, region code, no phase,
// and the magnetisation of every magnet element.
void label_elements(const MachineGeometry& geom, const MachineRadii& r, SectorMesh& m) {
  for (int j = 0; j < m.n_elems; ++j) {
    const int a = m.tris[3 * j], bb = m.tris[3 * j + 1], c = m.tris[3 * j + 2];
    m.area[j] = std::fabs((m.x[bb] - m.x[a]) * (m.y[c] - m.y[a]) - (m.x[c] - m.x[a]) * (m.y[bb] - m.y[a])) / 2.0;
    const double cx = (m.x[a] + m.x[bb] + m.x[c]) / 3.0;
    const double cy = (m.y[a] + m.y[bb] + m.y[c]) / 3.0;
    m.centroid_r[j] = std::sqrt(cx * cx + cy * cy);
    double ac = std::atan2(cy, cx);
    if (ac < 0.0) ac += kTwoPi;
    if (ac >= kTwoPi) ac -= kTwoPi;
    m.centroid_angle[j] = ac;
    m.region[j] = classify_region(geom, r, ac, m.centroid_r[j], 0.0);
    m.phase[j] = -1;
    if (m.region[j] == corvane::kRegionMagnet) {
      const int k = pole_index(geom, r, wrap_pi(ac), nullptr);
      const double s = (k % 2 == 0) ? 1.0 : -1.0;
      const double psi = geom.magnet_type == 2 ? pole_centre(geom, r, k) : ac;
      m.mag_x[j] = s * std::cos(psi);
      m.mag_y[j] = s * std::sin(psi);
    }
  }
}

}  // namespace

// The build behind build_sector_mesh.
MeshStatus build(const MachineGeometry& geom, int radial_layers, int angular_divisions, int airgap_layers,
                 SectorMesh& mesh, MeshBuildInfo* info, int symmetry, int rotor_steps, const MeshPoll* poll) {
  int32_t* cdt_tris = nullptr;
  CdtControl control;
  if (poll != nullptr) {
    control.poll = poll->poll;
    control.user = poll->user;
  }
  int32_t builder_polls = 0;
  // Work and polls reach `info` whatever the outcome.
  auto report = [&](MeshStatus rc) {
    if (info) {
      info->cdt_work = control.work;
      info->polls = builder_polls + control.polls;
    }
    return rc;
  };
  try {
    Builder b(geom);
    b.poll = poll;
    b.polls = &builder_polls;
    if (!geometry_meshable(geom, b.r)) return MESH_DEGENERATE_GEOMETRY;
    MeshPlan plan;
    if (const MeshStatus st =
            plan_sizes(geom, b.r, radial_layers, airgap_layers, symmetry, rotor_steps, angular_divisions, plan);
        st != MESH_OK)
      return st;
    b.theta = plan.theta;
    b.h = plan.h;
    b.pts.tol = plan.point_tol;
    b.pts.cell = 4.0 * b.pts.tol;
    trace_outlines(b, plan, airgap_layers);
    SidePairs sides;
    if (!add_side_nodes(b, plan, sides)) return report(MESH_FAILED);

    const int n_pts = static_cast<int>(b.pts.x.size());
    const int n_con = static_cast<int>(b.edges.pairs.size() / 2);
    int n_tri = 0, unrecovered = 0;
    const int cdt = cdt_triangulate(b.pts.x.data(), b.pts.y.data(), n_pts, b.edges.pairs.data(), n_con, &cdt_tris,
                                    &n_tri, &unrecovered, &control);
    if (cdt != CDT_OK) return report(cdt == CDT_CANCELLED ? MESH_CANCELLED : MESH_FAILED);
    const std::vector<int> kept = keep_sector_triangles(b, plan, cdt_tris, n_tri);
    if (kept.empty()) {
      std::free(cdt_tris);
      return report(MESH_FAILED);
    }
    int nn = 0;
    const std::vector<int> newnum = renumber(cdt_tris, kept, n_pts, nn);
    int pairs = 0;
    const std::vector<int> partner = tie_sides(sides, newnum, nn, pairs);

    SectorMesh m{};
    if (!allocate_record(m, nn, static_cast<int>(kept.size()))) {
      ::free_sector_mesh(&m);
      std::free(cdt_tris);
      return report(MESH_NO_MEMORY);
    }
    for (int j = 0; j < m.n_elems; ++j)
      for (int k = 0; k < 3; ++k) m.tris[3 * j + k] = newnum[cdt_tris[3 * kept[j] + k]];
    std::free(cdt_tris);
    cdt_tris = nullptr;
    copy_nodes(b, newnum, m);
    number_dofs(partner, plan.anti, m);
    const int ang_setting = angular_divisions > 12 ? angular_divisions : 180;
    m.symmetry = static_cast<int32_t>(plan.g);
    m.radial_layers = plan.layers;
    m.anti_periodic = plan.anti;
    m.angular_divisions = std::max(1, count_of(plan.theta / (kTwoPi / ang_setting) + 0.5));
    label_elements(geom, b.r, m);

    if (info) {
      info->symmetry = static_cast<int32_t>(plan.g);
      info->sector_angle = plan.theta;
      info->h = plan.h;
      info->outer_segments = plan.n_outer;
      info->inner_segments = plan.n_inner;
      info->n_points = n_pts;
      info->n_constraints = n_con;
      info->unrecovered = unrecovered;
      info->n_side_pairs = pairs;
    }
    mesh = m;
    return report(MESH_OK);
  } catch (const Builder::Cancelled&) {
    std::free(cdt_tris);
    return report(MESH_CANCELLED);
  } catch (const MeshFail&) {
    std::free(cdt_tris);
    return report(MESH_FAILED);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::free(cdt_tris);
  return report(MESH_NO_MEMORY);
}

}  // namespace sector_mesher

void free_sector_mesh(SectorMesh* m) {
  if (!m) return;
  std::free(m->x);
  std::free(m->y);
  std::free(m->tris);
  std::free(m->region);
  std::free(m->on_outer_boundary);
  std::free(m->area);
  std::free(m->centroid_r);
  std::free(m->centroid_angle);
  std::free(m->phase);
  std::free(m->turns_density);
  std::free(m->mag_x);
  std::free(m->mag_y);
  std::free(m->dof);
  std::free(m->dof_sign);
  std::free(m->is_slave);
  *m = SectorMesh{};
}

MeshStatus build_sector_mesh(const MachineGeometry& geom, int radial_layers, int angular_divisions, int airgap_layers,
                             SectorMesh& mesh, MeshBuildInfo* info, int symmetry, int rotor_steps,
                             const MeshPoll* poll) {
  return sector_mesher::build(geom, radial_layers, angular_divisions, airgap_layers, mesh, info, symmetry, rotor_steps,
                              poll);
}
