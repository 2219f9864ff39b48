// The periodic-sector mesher: periodicity and signs, clamps, rejections,
// and mesh validity over a matrix of designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "field/assembly.h"
#include "mesh/cdt.h"
#include "halvik.h"
#include "linalg/ldl.h"
#include "field/rotor.h"
#include "mesh/sector_geometry.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"
#include "support/build_kind.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A design with Q slots and p pole pairs whose teeth and openings scale with
// the slot pitch, so that every slot count gives a sensible cross-section.
FeaInput design(int q, int p, bool outer, int type) {
  FeaInput in = outer ? solver_test::outer_rotor_input() : solver_test::default_input();
  in.slots = q;
  in.pole_pairs = p;
  in.magnet_type = type;
  in.magnet_reduction = type == 0 ? 0.4 : 0.0;
  const double gap_r = outer ? in.stator_outer_d_m / 2 : in.stator_inner_d_m / 2;
  const double pitch = 2 * kPi * gap_r / q;
  in.tooth_width_m = 0.5 * pitch;
  in.slot_opening_m = 0.25 * pitch;
  return in;
}

struct Built {
  MachineGeometry g;
  SectorMesh m{};
  MeshBuildInfo info;
  MeshStatus rc = MESH_FAILED;
  ~Built() { free_sector_mesh(&m); }
};

void build(Built& b, const FeaInput& in, int radial, int airgap) {
  b.g = machine_geometry_from_input(in);
  b.rc = build_sector_mesh(b.g, radial, 168, airgap, b.m, &b.info);
}

struct PeriodCase {
  int q, p;
  int g;
  int slots_per_sector, poles_per_sector;
  int anti;
};

class Periodicity : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Periodicity, SectorAndSideSigns) {
  const PeriodCase c = GetParam();
  Built b;
  build(b, design(c.q, c.p, false, 1), 16, 2);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(b.m.symmetry, c.g);
  EXPECT_DOUBLE_EQ(b.info.sector_angle, 2 * kPi / c.g);
  EXPECT_EQ(c.q / c.g, c.slots_per_sector);
  EXPECT_EQ(2 * c.p / c.g, c.poles_per_sector);
  EXPECT_EQ(b.m.anti_periodic, c.anti);
  int slaves = 0;
  for (int i = 0; i < b.m.n_nodes; ++i)
    if (b.m.is_slave[i]) {
      ++slaves;
      EXPECT_EQ(b.m.dof_sign[i], c.anti ? -1.0 : 1.0);
    }
  if (c.g == 1) {
    EXPECT_EQ(slaves, 0);
    EXPECT_EQ(b.m.n_dof, b.m.n_nodes);
  } else {
    EXPECT_GT(slaves, 0);
    EXPECT_EQ(b.m.n_dof, b.m.n_nodes - slaves);
  }
  const solver_test::MeshCheck chk = solver_test::check_mesh(b.m, b.g, b.info);
  EXPECT_EQ(chk.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Periodicity,
    ::testing::Values(PeriodCase{.q = 12, .p = 4, .g = 4, .slots_per_sector = 3, .poles_per_sector = 2, .anti = 0},
                      PeriodCase{.q = 12, .p = 5, .g = 2, .slots_per_sector = 6, .poles_per_sector = 5, .anti = 1},
                      PeriodCase{.q = 36, .p = 3, .g = 6, .slots_per_sector = 6, .poles_per_sector = 1, .anti = 1},
                      PeriodCase{.q = 9, .p = 4, .g = 1, .slots_per_sector = 9, .poles_per_sector = 8, .anti = 0}));

// A sector larger than the smallest one: the side tie follows the poles it
// holds, and a count that does not divide gcd(Q, 2p) is refused.
struct LargerCase {
  int q, p, symmetry;
  int rc, anti;
};

class LargerSector : public ::testing::TestWithParam<LargerCase> {};

TEST_P(LargerSector, TieFollowsThePolesHeld) {
  const LargerCase c = GetParam();
  Built b;
  b.g = machine_geometry_from_input(design(c.q, c.p, false, 1));
  b.rc = build_sector_mesh(b.g, 16, 168, 2, b.m, &b.info, c.symmetry);
  ASSERT_EQ(b.rc, c.rc);
  if (c.rc != 0) {
    EXPECT_EQ(b.m.x, nullptr);
    return;
  }
  EXPECT_EQ(b.m.symmetry, c.symmetry);
  EXPECT_DOUBLE_EQ(b.info.sector_angle, 2 * kPi / c.symmetry);
  EXPECT_EQ(b.m.anti_periodic, c.anti);
  EXPECT_EQ(solver_test::check_mesh(b.m, b.g, b.info).errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LargerSector,
    ::testing::Values(
        LargerCase{.q = 36, .p = 4, .symmetry = 2, .rc = 0, .anti = 0},  // 18 slots, 4 poles
        LargerCase{.q = 36,
                   .p = 3,
                   .symmetry = 3,
                   .rc = 0,
                   .anti = 0},  // 12 slots, 2 poles (the smallest sector is anti-periodic)
        LargerCase{.q = 12, .p = 5, .symmetry = 1, .rc = 0, .anti = 0},  // the whole machine: no tie
        LargerCase{.q = 24, .p = 2, .symmetry = 3, .rc = MESH_DEGENERATE_GEOMETRY, .anti = 0},  // 3 does not divide 4
        LargerCase{.q = 24, .p = 2, .symmetry = -1, .rc = MESH_DEGENERATE_GEOMETRY, .anti = 0}));

TEST(SectorMesh, LayerClamps) {
  Built a, b, c, d;
  build(a, solver_test::default_input(), 8, 0);
  build(b, solver_test::default_input(), 9, 0);
  ASSERT_EQ(a.rc, 0);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(a.m.radial_layers, 40);
  EXPECT_EQ(b.m.radial_layers, 9);
  build(c, solver_test::default_input(), 20, 0);
  build(d, solver_test::default_input(), 20, 1);
  EXPECT_EQ(c.m.n_nodes, d.m.n_nodes);  // 0 or 1 airgap layers: airgap at step h
  // Angular divisions recorded as Theta / (2 pi / A) for a quarter sector.
  EXPECT_EQ(c.m.angular_divisions, 42);  // A = 168
  Built e;
  e.g = machine_geometry_from_input(solver_test::default_input());
  ASSERT_EQ(build_sector_mesh(e.g, 20, 12, 0, e.m, &e.info), 0);
  EXPECT_EQ(e.m.angular_divisions, 45);  // 12 and below: A = 180
}

TEST(SectorMesh, Rejections) {
  struct Bad {
    const char* what;
    FeaInput in;
    int radial;
    MeshStatus why;
  };
  std::vector<Bad> cases;
  auto add = [&](const char* w, MeshStatus why, auto edit, int radial = 16) {
    FeaInput in = solver_test::default_input();
    edit(in);
    cases.push_back({w, in, radial, why});
  };
  const MeshStatus degenerate = MESH_DEGENERATE_GEOMETRY;
  add("no slots", degenerate, [](FeaInput& in) { in.slots = 0; });
  add("negative poles", degenerate, [](FeaInput& in) { in.pole_pairs = -2; });
  add("stator inside out", degenerate, [](FeaInput& in) { in.stator_outer_d_m = 0.01; });
  add("nan bore", degenerate, [](FeaInput& in) { in.stator_inner_d_m = std::nan(""); });
  add("infinite gap", degenerate, [](FeaInput& in) { in.airgap_m = INFINITY; });
  add(
      "huge layer count", MESH_TOO_LARGE, [](FeaInput&) {}, INT_MAX);
  add("huge slot count", MESH_TOO_LARGE, [](FeaInput& in) {
    in.slots = INT_MAX;
    in.pole_pairs = 1;
  });
  add("huge magnet arc", MESH_TOO_LARGE, [](FeaInput& in) { in.magnet_arc_deg = 1e300; });
  for (const Bad& c : cases) {
    Built b;
    build(b, c.in, c.radial, 6);
    EXPECT_EQ(b.rc, c.why) << c.what;
    EXPECT_EQ(b.m.x, nullptr) << c.what;
  }
}

// An 18-slot / 20-pole outer-rotor hub (bore 110 mm, 2.5 mm openings) with
// magnets `hm` thick, at the window's mesh settings and `airgap` layers.
FeaInput hub_18_20(double hm, int airgap) {
  FeaInput in = solver_test::outer_rotor_input();
  in.slots = 18;
  in.pole_pairs = 10;
  in.stator_outer_d_m = 0.110;
  in.stator_inner_d_m = 0.028;
  in.tooth_depth_m = 0.020;
  in.tooth_width_m = 0.0096;
  in.slot_opening_m = 0.0025;
  in.tooth_tip_depth_m = 0.0015;
  in.magnet_height_m = hm;
  in.rotor_outer_d_m = 0.110 + 2 * (0.0008 + hm + 0.006);
  in.coil_pitch = 1;
  in.airgap_layers = airgap;
  in.rotor_steps = 40;
  return in;
}

struct BandCount {
  int nodes = 0, magnet = 0, elems = 0;
};

BandCount band_count(const FeaInput& in) {
  Built b;
  b.g = machine_geometry_from_input(in);
  b.rc = build_sector_mesh(b.g, 32, 168, in.airgap_layers, b.m, &b.info, 0, in.rotor_steps);
  EXPECT_EQ(b.rc, MESH_OK);
  EXPECT_EQ(solver_test::check_mesh(b.m, b.g, b.info).errors, "");
  BandCount c{b.m.n_nodes, 0, b.m.n_elems};
  for (int j = 0; j < b.m.n_elems; ++j) c.magnet += b.m.region[j] == corvane::kRegionMagnet ? 1 : 0;
  return c;
}

// An outer rotor's magnet band is graded from the airgap as an inner
// rotor's is: its element count follows the band's graded rings, not the
// magnet height over the airgap step. Meshed at the airgap step through its
// full height, the hub took 94.7k nodes with 63 % of its elements in the
// magnets, twice the magnet elements for twice the height and four times
// for twice the airgap layers.
TEST(SectorMesh, OuterRotorMagnetBandIsGradedFromTheAirgap) {
  const BandCount base = band_count(hub_18_20(0.003, 6));
  const BandCount tall = band_count(hub_18_20(0.006, 6));
  const BandCount fine = band_count(hub_18_20(0.003, 12));
  EXPECT_LE(base.nodes, 26000);  // about 25k
  EXPECT_LT(base.magnet, base.elems / 3);
  // Twice the height adds the coarse rings of the band's far part.
  EXPECT_LT(tall.magnet, 1.5 * base.magnet);
  // Twice the airgap layers: the lines at the gap face twice as close, a
  // few graded rings more; not the rings of the whole height twice over.
  EXPECT_LT(fine.magnet, 3.0 * base.magnet);
  // The finest settings the forms allow are estimated within the limits.
  for (int airgap : {12, 48}) {
    MeshEstimate e;
    EXPECT_EQ(estimate_sector_mesh(machine_geometry_from_input(hub_18_20(0.003, airgap)), 120, airgap, e, 0, 40, 480),
              MESH_OK)
        << airgap << " airgap layers: " << e.points << " points";
  }
}

// An 18-slot / 20-pole outer-rotor hub on a 120 mm airgap: 7 mm teeth,
// 3 mm openings with 1.5 mm tips, 0.7 mm airgap, 3 mm magnets over 150
// electrical degrees, 30 mm stack, linear iron (mu_r 2000), at the window's
// mesh settings and `airgap` layers.
FeaInput hub_120(int airgap) {
  FeaInput in = solver_test::hub_18_20_cross_section(solver_test::outer_rotor_input());
  in.stack_length_m = 0.030;
  in.steel_nonlinear = 0;
  in.steel_mu_r = 2000;
  in.radial_layers = 32;
  in.angular_divisions = 168;
  in.airgap_layers = airgap;
  in.rotor_steps = 40;
  return in;
}

// Element statistics of an outer rotor's mesh near its bore: the nodes of
// each slot pitch in the airgap and the stator's outer 3 mm (as radius and
// arc within the pitch, in 10 nm; those on the pitch's ends left out), and the elements within `zone` of each
// slot-opening corner on the bore with the smallest edge among them.
struct BoreStats {
  std::vector<std::vector<std::pair<long long, long long>>> per_slot;
  int zone_elems = 0;  // over all corners
  double smallest = 1e9;
};

BoreStats bore_stats(const Built& b, double zone) {
  MachineRadii r;
  EXPECT_TRUE(compute_radii(b.g, r));
  const double pitch = 2 * kPi / b.g.slots, gap = r.gap_stator_radius;
  const int q = static_cast<int>(std::lround(b.info.sector_angle / pitch));
  BoreStats out;
  out.per_slot.resize(q);
  for (int i = 0; i < b.m.n_nodes; ++i) {
    const double rad = std::hypot(b.m.x[i], b.m.y[i]);
    double phi = std::atan2(b.m.y[i], b.m.x[i]);
    if (phi < 0) phi += 2 * kPi;
    if (rad < gap - 0.003 || rad > r.gap.outer - 1e-9 || phi >= b.info.sector_angle - 1e-9) continue;
    const int s = std::min(q - 1, static_cast<int>(phi / pitch));
    const double u = (phi - s * pitch) * gap;
    if (u < 1e-6 || u > pitch * gap - 1e-6) continue;  // on a tooth's centre line: either slot's
    out.per_slot[s].push_back({std::llround(rad / 1e-8), std::llround(u / 1e-8)});
  }
  for (auto& v : out.per_slot) std::sort(v.begin(), v.end());
  // The corners: where the opening's sides meet the bore.
  const double half = std::asin(0.5 * b.g.slot_opening / gap);
  for (int j = 0; j < b.m.n_elems; ++j) {
    const double cx = b.m.centroid_r[j] * std::cos(b.m.centroid_angle[j]);
    const double cy = b.m.centroid_r[j] * std::sin(b.m.centroid_angle[j]);
    bool near = false;
    for (int s = 0; s < q && !near; ++s)
      for (double sg : {-1.0, 1.0}) {
        const double a = (s + 0.5) * pitch + sg * half;
        if (std::hypot(cx - gap * std::cos(a), cy - gap * std::sin(a)) < zone) near = true;
      }
    if (!near) continue;
    ++out.zone_elems;
    for (int k = 0; k < 3; ++k) {
      const int p0 = b.m.tris[3 * j + k], p1 = b.m.tris[3 * j + (k + 1) % 3];
      out.smallest = std::min(out.smallest, std::hypot(b.m.x[p0] - b.m.x[p1], b.m.y[p0] - b.m.y[p1]));
    }
  }
  return out;
}

// An outer rotor's short cogging period: every slot pitch holds the same
// mesh near the bore (each slot's mesh error then sums at the slots' phases
// as the slotting field does, instead of leaving a ripple of its own that
// read the hub's cogging torque 43 % high), and each opening's corners on
// the bore are graded from a tiny first element: the elements there follow
// the zone, which scales with the airgap step, not with its square as the
// airgap's own do.
TEST(SectorMesh, OuterRotorBoreIsSlotPeriodicAndGradedAtTheOpenings) {
  Built coarse, fine;
  for (Built* b : {&coarse, &fine}) {
    const FeaInput in = hub_120(b == &coarse ? 6 : 12);
    b->g = machine_geometry_from_input(in);
    b->rc = build_sector_mesh(b->g, 32, 168, in.airgap_layers, b->m, &b->info, 0, in.rotor_steps);
    ASSERT_EQ(b->rc, MESH_OK);
    EXPECT_EQ(solver_test::check_mesh(b->m, b->g, b->info).errors, "");
  }
  EXPECT_LE(coarse.m.n_nodes, 25000);  // 23.7k
  const double hg6 = 0.0007 / 6, hg12 = 0.0007 / 12;
  const BoreStats c = bore_stats(coarse, 8 * hg6), f = bore_stats(fine, 8 * hg12);
  // The slots inside the sector (its sides hold the tied side nodes) carry
  // the same nodes, to 10 nm.
  ASSERT_GE(c.per_slot.size(), 4u);
  for (size_t s = 2; s + 1 < c.per_slot.size(); ++s) {
    ASSERT_EQ(c.per_slot[s].size(), c.per_slot[1].size()) << "slot " << s;
    int moved = 0;
    for (size_t k = 0; k < c.per_slot[s].size(); ++k) {
      const auto& a = c.per_slot[s][k];
      const auto& o = c.per_slot[1][k];
      moved += std::llabs(a.first - o.first) > 1 || std::llabs(a.second - o.second) > 1 ? 1 : 0;
    }
    EXPECT_EQ(moved, 0) << "slot " << s;
  }
  // Graded into the corner: a first element a twentieth of the airgap step.
  EXPECT_LT(c.smallest, 0.1 * hg6);
  EXPECT_LT(f.smallest, 0.1 * hg12);
  // Half the airgap step, the same zone in airgap steps: about as many
  // elements (an even mesh at the step would take four times as many).
  EXPECT_GT(f.zone_elems, 0.7 * c.zone_elems);
  EXPECT_LT(f.zone_elems, 1.5 * c.zone_elems);
}

// The hub's cogging torque at the window's settings against its converged
// value, 0.0859 N m: the finest levels of a refinement series (96 radial /
// 18 airgap layers and 32 / 16 at 480 angular divisions, both on the
// slower growth of the inner rotor's stator and magnets) agree within
// 0.1 %. The default mesh reads it 4 % high; before its rings were whole
// per slot pitch, 43 %.
TEST(SectorMesh, OuterRotorHubCoggingAtTheDefaultMesh) {
  FeaInput in = hub_120(6);
  in.iq_a = 0;
  in.id_a = 0;
  void* h = fea_run(&in, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << fea_last_refusal();
  std::vector<double> t(fea_n_steps(h));
  fea_get_torque(h, t.data());
  fea_free(h);
  const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
  EXPECT_NEAR(*hi - *lo, 0.0859, 0.06 * 0.0859);
}

// An outer rotor's stator iron runs from its slot bottoms down to the shaft:
// the default cross-section turned outer rotor, as the window hands it over
// (bore 83 mm, slot bottoms 55 mm, shaft 16 mm). Below the slot bottoms lies
// stator iron alone, filling the yoke ring, and the shaft circle carries
// A = 0 like the rotor's outer circle; no node between them does.
TEST(SectorMesh, OuterRotorStatorIronReachesTheShaft) {
  FeaInput in = solver_test::outer_rotor_input();
  in.stator_outer_d_m = 0.083;
  in.stator_inner_d_m = 0.016;
  in.tooth_depth_m = 0.014;
  in.rotor_outer_d_m = 0.120;
  Built b;
  build(b, in, 32, 6);
  ASSERT_EQ(b.rc, 0);
  const double r_shaft = 0.008, r_bottom = 0.0275, r_max = 0.060, r_bore = 0.0415;
  // The slots' straight bottoms dip below the slot-bottom circle by a
  // fraction of a millimetre; below that lies iron alone.
  MachineRadii radii;
  ASSERT_TRUE(compute_radii(b.g, radii));
  double stator_area = 0.0;
  int yoke_elems = 0;
  for (int e = 0; e < b.m.n_elems; ++e) {
    if (b.m.centroid_r[e] < r_bore) stator_area += b.m.area[e];
    if (b.m.centroid_r[e] >= radii.slot.r_lowest) continue;
    EXPECT_EQ(b.m.region[e], 4) << "element " << e << " at r " << b.m.centroid_r[e];
    ++yoke_elems;
  }
  const double theta = b.info.sector_angle;
  EXPECT_GT(yoke_elems, 100);
  EXPECT_LT(radii.slot.r_lowest, r_bottom);
  EXPECT_GT(radii.slot.r_lowest, r_bottom - 0.0005);
  // Yoke, teeth and slots fill the stator from the shaft to the bore.
  EXPECT_NEAR(stator_area, theta / 2 * (r_bore * r_bore - r_shaft * r_shaft), 0.01 * stator_area);
  int on_shaft = 0, on_outer = 0;
  double r_least = 1.0;
  for (int i = 0; i < b.m.n_nodes; ++i) {
    const double rad = std::hypot(b.m.x[i], b.m.y[i]);
    r_least = std::min(r_least, rad);
    const bool shaft = rad <= r_shaft + 1e-9, outer = rad >= r_max - 1e-9;
    on_shaft += shaft ? 1 : 0;
    on_outer += outer ? 1 : 0;
    EXPECT_EQ(b.m.on_outer_boundary[i], shaft || outer ? 1 : 0) << "node " << i << " at r " << rad;
  }
  EXPECT_NEAR(r_least, r_shaft, 1e-12);
  EXPECT_GE(on_shaft, 3);
  EXPECT_GE(on_outer, 3);
  // A shaft no wider than a micrometre is none: the yoke is meshed to the
  // axis, where a needle hole would not mesh.
  for (const double d : {0.0, 1e-7}) {
    in.stator_inner_d_m = d;
    Built solid;
    build(solid, in, 32, 6);
    ASSERT_EQ(solid.rc, 0) << d;
    double least = 1.0;
    for (int i = 0; i < solid.m.n_nodes; ++i) least = std::min(least, std::hypot(solid.m.x[i], solid.m.y[i]));
    EXPECT_EQ(least, 0.0) << d;
  }
}

TEST(SectorMesh, MagnetPolarityAcrossSideZero) {
  FeaInput in = design(24, 2, false, 1);
  in.magnet_arc_deg = 150;  // above 90: the side at angle 0 cuts pole 0's magnet
  Built b;
  build(b, in, 24, 4);
  ASSERT_EQ(b.rc, 0);
  MachineRadii r;
  compute_radii(b.g, r);
  bool near_zero = false, next_pole = false;
  for (int e = 0; e < b.m.n_elems; ++e) {
    if (b.m.region[e] != corvane::kRegionMagnet) continue;
    const double a = b.m.centroid_angle[e];
    const double radial = b.m.mag_x[e] * std::cos(a) + b.m.mag_y[e] * std::sin(a);
    EXPECT_NEAR(std::fabs(radial), 1.0, 1e-12);  // radial magnetisation, unit length
    if (a < 0.05) {
      near_zero = true;
      EXPECT_GT(radial, 0);
    }
    if (std::fabs(a - pole_centre(b.g, r, 1)) < 0.05) {
      next_pole = true;
      EXPECT_LT(radial, 0);
    }
  }
  EXPECT_TRUE(near_zero);
  EXPECT_TRUE(next_pole);
}

// The design matrix: slot/pole pairs, both topologies, the three magnet
// types and mesh settings from coarse to fine.
struct MatrixCase {
  int q, p;
  bool outer;
  int radial, airgap;
};

std::string name_of(const ::testing::TestParamInfo<MatrixCase>& i) {
  std::ostringstream s;
  s << "Q" << i.param.q << "p" << i.param.p << (i.param.outer ? "outer" : "inner") << "L" << i.param.radial << "g"
    << i.param.airgap;
  return s.str();
}

class MeshMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(MeshMatrix, ValidSectorMesh) {
  const MatrixCase c = GetParam();
  // The fine rows run the coarse rows' code on ten to fifty times the points:
  // under the sanitizers they are the longest cases of all and find nothing
  // the coarse rows do not.
  if (corvane::testing::sanitizedBuild() && c.radial >= 64) GTEST_SKIP() << "fine meshes: optimised builds only";
  for (int type : {0, 1, 2}) {
    Built b;
    build(b, design(c.q, c.p, c.outer, type), c.radial, c.airgap);
    ASSERT_EQ(b.rc, 0) << "type " << type;
    EXPECT_EQ(b.info.unrecovered, 0) << "type " << type;
    const solver_test::MeshCheck chk = solver_test::check_mesh(b.m, b.g, b.info);
    EXPECT_EQ(chk.errors, "") << "type " << type;
    // Labels follow the material: every material boundary is made of
    // mesh edges, so the area whose sampled material differs from its
    // element's label is only the chord error along curved outlines,
    // which falls with the square of the mesh size. An element that
    // straddles an outline adds a share of its own area.
    const double layers = b.m.radial_layers;
    EXPECT_LT(chk.mislabelled_fraction, 0.5 / (layers * layers)) << "type " << type;
    // Magnet outlines, side edges included: a quarter element either
    // side of each edge lies in an element of the material there.
    const solver_test::EdgeCheck edge = solver_test::check_magnet_edges(b.m, b.g, b.info);
    EXPECT_GT(edge.samples, 0) << "type " << type;
    EXPECT_EQ(edge.wrong, 0) << "type " << type << "\n" << edge.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, MeshMatrix,
                         ::testing::Values(MatrixCase{.q = 12, .p = 4, .outer = false, .radial = 16, .airgap = 2},
                                           MatrixCase{.q = 12, .p = 5, .outer = false, .radial = 24, .airgap = 4},
                                           MatrixCase{.q = 36, .p = 3, .outer = false, .radial = 16, .airgap = 6},
                                           MatrixCase{.q = 9, .p = 4, .outer = false, .radial = 16, .airgap = 2},
                                           MatrixCase{.q = 24, .p = 2, .outer = false, .radial = 32, .airgap = 6},
                                           MatrixCase{.q = 48, .p = 4, .outer = false, .radial = 40, .airgap = 12},
                                           MatrixCase{.q = 54, .p = 6, .outer = false, .radial = 16, .airgap = 2},
                                           MatrixCase{.q = 72, .p = 6, .outer = false, .radial = 24, .airgap = 8},
                                           MatrixCase{.q = 96, .p = 8, .outer = false, .radial = 120, .airgap = 48},
                                           MatrixCase{.q = 18, .p = 8, .outer = false, .radial = 64, .airgap = 24},
                                           MatrixCase{.q = 24, .p = 2, .outer = false, .radial = 120, .airgap = 48},
                                           MatrixCase{.q = 12, .p = 4, .outer = true, .radial = 16, .airgap = 2},
                                           MatrixCase{.q = 12, .p = 5, .outer = true, .radial = 24, .airgap = 2},
                                           MatrixCase{.q = 36, .p = 3, .outer = true, .radial = 16, .airgap = 3},
                                           MatrixCase{.q = 9, .p = 4, .outer = true, .radial = 16, .airgap = 2},
                                           MatrixCase{.q = 24, .p = 2, .outer = true, .radial = 32, .airgap = 6},
                                           MatrixCase{.q = 48, .p = 4, .outer = true, .radial = 40, .airgap = 4},
                                           MatrixCase{.q = 96, .p = 8, .outer = true, .radial = 120, .airgap = 6},
                                           // Fine outer-rotor meshes: the magnet band is meshed at the airgap step,
                                           // and a second polyline on the magnets' inner circle once left slivers
                                           // that the area filter dropped (holes).
                                           MatrixCase{.q = 18, .p = 8, .outer = true, .radial = 120, .airgap = 4},
                                           MatrixCase{.q = 9, .p = 4, .outer = true, .radial = 120, .airgap = 4}),
                         name_of);

// The rotor turns one step 2 pi / (p N) at a time by relabelling. At every
// step, every element of the magnet band lies wholly inside or wholly
// outside each magnet's arc (the side edges run along element edges), and
// where a magnet's top and bottom are circles (radial magnets without edge
// reduction, every outer-rotor magnet) each element is wholly magnet, iron
// or air. Sampled at interior points of every element.
struct TurnCase {
  int q, p;
  bool outer;
  int type;
  int steps;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << c.q << "/" << 2 * c.p << (c.outer ? " outer" : " inner") << " type " << c.type << " N " << c.steps;
}

class RotorTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotorTurn, BandElementsStayWholeAtEveryStep) {
  const TurnCase c = GetParam();
  Built b;
  b.g = machine_geometry_from_input(design(c.q, c.p, c.outer, c.type));
  b.rc = build_sector_mesh(b.g, 16, 168, 3, b.m, &b.info, 0, c.steps);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(b.info.unrecovered, 0);
  EXPECT_EQ(solver_test::check_mesh(b.m, b.g, b.info).errors, "");
  MachineRadii r;
  compute_radii(b.g, r);
  const bool circular = c.outer || (c.type == 1 && b.g.magnet_reduction == 0.0);
  const double lo = c.outer              ? r.gap_stator_radius + b.g.airgap
                    : r.flat_bottom != 0 ? std::min(r.magnet_chord, r.rotor_surface_radius)
                                         : r.rotor_surface_radius;
  const double hi = r.magnet_outer_radius;
  const double bary[4][3] = {{0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}, {1.0 / 3, 1.0 / 3, 1.0 / 3}};
  int split = 0, mixed = 0, band = 0;
  std::ostringstream first;
  const int checked = std::min(c.steps, 40);
  for (int k = 0; k < checked; ++k) {
    const double rho = 2 * kPi * k / (static_cast<double>(c.steps) * c.p);
    set_rotor_angle(b.m, b.g, rho);
    for (int e = 0; e < b.m.n_elems; ++e) {
      const double rc = b.m.centroid_r[e];
      if (rc < lo - 1e-9 || rc > hi + 1e-9) continue;
      ++band;
      int inside = 0, same = 0;
      for (const auto& w : bary) {
        double px = 0, py = 0;
        for (int v = 0; v < 3; ++v) {
          px += w[v] * b.m.x[b.m.tris[3 * e + v]];
          py += w[v] * b.m.y[b.m.tris[3 * e + v]];
        }
        double ang = std::atan2(py, px);
        if (ang < 0) ang += 2 * kPi;
        double x = 0;
        pole_index(b.g, r, wrap_pi(ang - rho), &x);
        inside += std::fabs(x) <= r.magnet_half_arc;
        same += classify_region(b.g, r, ang, std::hypot(px, py), rho) == b.m.region[e];
      }
      if (inside != 0 && inside != 4) {
        if (split++ == 0) first << "step " << k << " element " << e << " at r " << rc << "\n";
      }
      if (circular && same != 4) ++mixed;
    }
  }
  EXPECT_GT(band, 0);
  EXPECT_EQ(split, 0) << first.str();
  EXPECT_EQ(mixed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, RotorTurn,
    ::testing::Values(
        TurnCase{.q = 24, .p = 2, .outer = false, .type = 1, .steps = 30},
        TurnCase{.q = 24, .p = 2, .outer = false, .type = 0, .steps = 30},
        TurnCase{.q = 24, .p = 2, .outer = false, .type = 2, .steps = 120},
        TurnCase{.q = 24, .p = 2, .outer = true, .type = 1, .steps = 30},
        TurnCase{
            .q = 12, .p = 5, .outer = false, .type = 1, .steps = 7},  // odd poles per sector and odd steps: half steps
        TurnCase{.q = 12, .p = 5, .outer = true, .type = 2, .steps = 7},
        TurnCase{.q = 9, .p = 4, .outer = false, .type = 0, .steps = 12},  // the whole machine
        TurnCase{.q = 18, .p = 8, .outer = true, .type = 1, .steps = 24},
        TurnCase{.q = 48, .p = 4, .outer = false, .type = 2, .steps = 1}));  // one step: the lines of the sector only

// A step count so large that the band's lines would not fit is refused
// before anything is built.
TEST(SectorMesh, HugeStepCountIsRefused) {
  Built b;
  b.g = machine_geometry_from_input(solver_test::default_input());
  EXPECT_EQ(build_sector_mesh(b.g, 32, 168, 6, b.m, &b.info, 0, 2000000000), MESH_TOO_LARGE);
  EXPECT_EQ(b.m.x, nullptr);
  Built ok;
  ok.g = b.g;
  EXPECT_EQ(build_sector_mesh(ok.g, 32, 168, 6, ok.m, &ok.info, 0, 720), MESH_OK);
}

// Features the mesh cannot resolve, or that would refine it without bound:
// a tiny magnet arc or a tiny gap divides the whole magnet band (and the
// bore) at their own fine step. Each is refused by the estimate, before
// anything is built, and the run returns no handle instead of a zero torque
// or a mesh that takes minutes. Rows are the default inner-rotor design
// (32 radial, 6 airgap layers) unless `outer`.
TEST(SectorMesh, UnresolvableFeaturesAreRefusedBeforeBuilding) {
  struct Case {
    const char* what;
    bool outer;
    void (*edit)(FeaInput&);
  };
  const Case cases[] = {
      {"magnet arc 0.01 deg", false, [](FeaInput& in) { in.magnet_arc_deg = 0.01; }},
      {"magnet arc 0.001 deg", false, [](FeaInput& in) { in.magnet_arc_deg = 0.001; }},
      {"gap 1e-7 m, no airgap layers", false,
       [](FeaInput& in) {
         in.airgap_m = 1e-7;
         in.airgap_layers = 0;
       }},
      {"gap 1e-7 m, one airgap layer", false,
       [](FeaInput& in) {
         in.airgap_m = 1e-7;
         in.airgap_layers = 1;
       }},
      {"gap 1e-7 m, six airgap layers", false, [](FeaInput& in) { in.airgap_m = 1e-7; }},
      {"gap 1e-9 m", false, [](FeaInput& in) { in.airgap_m = 1e-9; }},
      {"gap 1e-9 m, no airgap layers", false,
       [](FeaInput& in) {
         in.airgap_m = 1e-9;
         in.airgap_layers = 0;
       }},
      {"shaft as large as the bore", false, [](FeaInput& in) { in.rotor_inner_d_m = in.stator_inner_d_m; }},
      {"shaft as large as the rotor body", false,
       [](FeaInput& in) { in.rotor_inner_d_m = in.stator_inner_d_m - 2 * in.airgap_m - 2 * in.magnet_height_m; }},
      {"tip deeper than its tooth", false, [](FeaInput& in) { in.tooth_tip_depth_m = in.tooth_depth_m + 0.0005; }},
      {"tip as deep as its tooth", false, [](FeaInput& in) { in.tooth_tip_depth_m = in.tooth_depth_m; }},
      {"gap 1e-6 m, six airgap layers", false, [](FeaInput& in) { in.airgap_m = 1e-6; }},
      {"outer rotor, magnet arc 0.01 deg", true, [](FeaInput& in) { in.magnet_arc_deg = 0.01; }},
      {"outer rotor, magnet arc 0.001 deg", true, [](FeaInput& in) { in.magnet_arc_deg = 0.001; }},
      {"outer rotor, gap 1e-9 m", true, [](FeaInput& in) { in.airgap_m = 1e-9; }},
      {"outer rotor, gap 1e-7 m, no airgap layers", true,
       [](FeaInput& in) {
         in.airgap_m = 1e-7;
         in.airgap_layers = 0;
       }},
      {"outer rotor, tip deeper than its tooth", true,
       [](FeaInput& in) { in.tooth_tip_depth_m = in.tooth_depth_m + 0.0005; }},
      {"outer rotor, no ring beyond the magnets", true,
       [](FeaInput& in) { in.rotor_outer_d_m = in.stator_outer_d_m + 2 * in.airgap_m + 2 * in.magnet_height_m; }},
  };
  for (const Case& c : cases) {
    FeaInput in = c.outer ? solver_test::outer_rotor_input() : solver_test::default_input();
    c.edit(in);
    const MachineGeometry g = machine_geometry_from_input(in);
    MeshEstimate est;
    const MeshStatus refused = estimate_sector_mesh(g, in.radial_layers, in.airgap_layers, est, 0, in.rotor_steps);
    EXPECT_TRUE(refused == MESH_DEGENERATE_GEOMETRY || refused == MESH_TOO_LARGE) << c.what;
    // The build refuses with the estimate's cause, and a refused estimate
    // without a point count is a geometry that cannot be meshed.
    EXPECT_EQ(refused == MESH_TOO_LARGE, est.points > 0.0) << c.what;
    SectorMesh m{};
    EXPECT_EQ(
        build_sector_mesh(g, in.radial_layers, in.angular_divisions, in.airgap_layers, m, nullptr, 0, in.rotor_steps),
        refused)
        << c.what;
    EXPECT_EQ(m.x, nullptr) << c.what;
    free_sector_mesh(&m);
    void* h = fea_run(&in, nullptr, nullptr);
    EXPECT_EQ(h, nullptr) << c.what;
    fea_free(h);
  }
}

// Near the refused rows, designs with small features are still meshed, and
// the estimate is an upper bound of the points handed to the triangulation:
// an estimate that leaves out a feature's refinement falls below the count.
TEST(SectorMesh, EstimateBoundsThePointCount) {
  struct Case {
    const char* what;
    bool outer;
    double arc_deg;  // 0: the design's own
    double gap_m;    // 0: the design's own
    double tooth_m;  // 0: the design's own
  };
  const Case cases[] = {
      {.what = "default", .outer = false, .arc_deg = 0, .gap_m = 0, .tooth_m = 0},
      {.what = "magnet arc 0.2 deg", .outer = false, .arc_deg = 0.2, .gap_m = 0, .tooth_m = 0},
      {.what = "gap 50 um", .outer = false, .arc_deg = 0, .gap_m = 5e-5, .tooth_m = 0},
      {.what = "outer rotor", .outer = true, .arc_deg = 0, .gap_m = 0, .tooth_m = 0},
      {.what = "outer rotor, magnet arc 0.2 deg", .outer = true, .arc_deg = 0.2, .gap_m = 0, .tooth_m = 0},
      {.what = "outer rotor, gap 0.2 mm", .outer = true, .arc_deg = 0, .gap_m = 2e-4, .tooth_m = 0},
      // The window's outer rotor: a stator of teeth, the slots open on its
      // inner circle.
      {.what = "outer rotor, slot bottoms on the inner circle",
       .outer = true,
       .arc_deg = 0,
       .gap_m = 0,
       .tooth_m = 0.025},
  };
  for (const Case& c : cases) {
    FeaInput in = c.outer ? solver_test::outer_rotor_input() : solver_test::default_input();
    if (c.arc_deg > 0) in.magnet_arc_deg = c.arc_deg;
    if (c.gap_m > 0) in.airgap_m = c.gap_m;
    if (c.tooth_m > 0) in.tooth_depth_m = c.tooth_m;
    Built b;
    b.g = machine_geometry_from_input(in);
    MeshEstimate est;
    ASSERT_EQ(estimate_sector_mesh(b.g, in.radial_layers, in.airgap_layers, est, 0, in.rotor_steps), MESH_OK) << c.what;
    b.rc = build_sector_mesh(b.g, in.radial_layers, in.angular_divisions, in.airgap_layers, b.m, &b.info, 0,
                             in.rotor_steps);
    ASSERT_EQ(b.rc, 0) << c.what;
    EXPECT_LE(b.info.n_points, est.points) << c.what;
    EXPECT_GE(est.aspect, 1.0) << c.what;
    EXPECT_EQ(solver_test::check_mesh(b.m, b.g, b.info).errors, "") << c.what;
  }
}

// The run checks its memory before meshing at 0.7 nodes per estimated
// point: the share holds up to the finest settings the forms allow, on
// both topologies (the estimate made at the angular divisions the build
// uses; at 480 the default design reaches 0.63).
TEST(SectorMesh, NodesStayWithinTheRunsShareOfTheEstimate) {
  if (corvane::testing::sanitizedBuild()) GTEST_SKIP() << "fine meshes: optimised builds only";
  struct Case {
    const char* what;
    FeaInput in;
    int radial, airgap, angular;
  };
  const Case cases[] = {
      {"default", solver_test::default_input(), 32, 6, 168},
      {"default, finest", solver_test::default_input(), 120, 48, 480},
      {"hub, fine", hub_18_20(0.003, 24), 96, 24, 480},
      {"outer rotor, finest radial", solver_test::outer_rotor_input(), 120, 48, 168},
  };
  for (const Case& c : cases) {
    Built b;
    b.g = machine_geometry_from_input(c.in);
    MeshEstimate est;
    ASSERT_EQ(estimate_sector_mesh(b.g, c.radial, c.airgap, est, 0, 40, c.angular), MESH_OK) << c.what;
    ASSERT_EQ(build_sector_mesh(b.g, c.radial, c.angular, c.airgap, b.m, &b.info, 0, 40), MESH_OK) << c.what;
    EXPECT_LE(b.m.n_nodes, 0.7 * est.points) << c.what;
  }
}

// The run refuses a mesh before building it when its estimate passes the
// 2 GiB a run may take: 2000 bytes a node at 0.7 nodes per estimated point,
// and the result's potential and three flux densities per step. That
// estimate holds the arrays one solve of the mesh really takes, counted
// from the mesh itself: the mesh record and its element gradients, the
// system's matrix and the pattern and values of its factor (minimum-degree
// ordering) with the solve's vectors, and the result's fields, on designs
// at the edges of the forms' ranges. (The tightest, six slots with 0.05 mm
// tips at 45 airgap layers: 855 MiB of arrays against 1103 MiB. The peak a
// run reaches, its pool's further workspaces included, is what
// mesh_memory_bench measures.)
struct ArrayBytes {
  double mesh = 0, matrix = 0, factor = 0, fields = 0;
  double total() const { return mesh + matrix + factor + fields; }
};

ArrayBytes array_bytes(const SectorMesh& m, int steps) {
  ArrayBytes b;
  const double nn = m.n_nodes, ne = m.n_elems, nd = m.n_dof;
  // x, y, boundary flag, dof, sign, slave flag; tris, region, area,
  // centroid (2), phase, turns, magnetisation (2); gradients.
  b.mesh = nn * (8 + 8 + 4 + 4 + 8 + 4) + ne * (12 + 4 + 8 + 8 + 8 + 4 + 8 + 8 + 8) + ne * sizeof(ElementGradient);
  CsrMatrix a{};
  EXPECT_EQ(build_dof_pattern(m, a), SOLVE_OK);
  b.matrix = 4.0 * (nd + 1) + 12.0 * a.nnz;
  LdlAnalysis s{};
  EXPECT_EQ(ldl_analyse(a, s), FACTOR_OK);
  // Row indices and values of L; column starts, ordering, tree, the
  // diagonal and the work vectors; five vectors of the Newton step.
  b.factor = 12.0 * static_cast<double>(s.nnz_l) + nd * (8 + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 8) + 5.0 * 8.0 * nd;
  ldl_analysis_free(&s);
  csr_free(&a);
  b.fields = 8.0 * steps * (nn + 3.0 * ne);
  return b;
}

TEST(SectorMesh, RunMemoryEstimateHoldsTheArraysOfTheMesh) {
  if (corvane::testing::sanitizedBuild()) GTEST_SKIP() << "fine meshes: optimised builds only";
  FeaInput six = solver_test::default_input();
  six.slots = 6;
  six.coil_pitch = 1;
  six.tooth_width_m = 0.012;
  six.tooth_tip_depth_m = 0.00005;
  FeaInput wide = solver_test::default_input();
  wide.stator_inner_d_m = 0.533;
  wide.stator_outer_d_m = 1.25 * 0.533;
  wide.rotor_inner_d_m = 0.5 * 0.533;
  wide.slots = 36;
  wide.coil_pitch = 1;
  wide.tooth_width_m = 0.5 * kPi * 0.533 / 36;
  wide.slot_opening_m = 0.2 * kPi * 0.533 / 36;
  wide.tooth_depth_m = 0.0533;
  wide.airgap_m = 0.001;
  struct Case {
    const char* what;
    FeaInput in;
    int radial, airgap, angular;
  };
  const Case cases[] = {
      {"default design", solver_test::default_input(), 32, 6, 168},
      {"default design, fine", solver_test::default_input(), 48, 12, 480},
      {"6 slots, 0.05 mm tips", six, 32, 45, 168},
      {"533 mm bore", wide, 32, 12, 168},
      {"hub", hub_120(6), 32, 6, 168},
      {"hub, fine", hub_120(10), 32, 10, 480},
  };
  for (const Case& c : cases) {
    Built b;
    b.g = machine_geometry_from_input(c.in);
    MeshEstimate est;
    ASSERT_EQ(estimate_sector_mesh(b.g, c.radial, c.airgap, est, 0, 40, c.angular), MESH_OK) << c.what;
    ASSERT_EQ(build_sector_mesh(b.g, c.radial, c.angular, c.airgap, b.m, &b.info, 0, 40), MESH_OK) << c.what;
    const double nodes = 0.7 * est.points;
    const double estimate = nodes * 2000.0 + 8.0 * nodes * 7.0 * 40;
    const ArrayBytes real = array_bytes(b.m, 40);
    EXPECT_GE(estimate, real.total()) << c.what << ": " << b.m.n_nodes << " nodes, mesh " << real.mesh << " B, matrix "
                                      << real.matrix << " B, factor " << real.factor << " B, fields " << real.fields
                                      << " B";
  }
}

// The build polls its caller while it lays interior points and inside the
// triangulation, at least once per CDT_POLL_WORK triangle visits, and a
// cancel at any poll ends it with nothing handed out and no further poll.
struct PollCount {
  int calls = 0;
  int cancel_at = 0;  // 0: never
};

int32_t poll_count(void* user) {
  auto* p = static_cast<PollCount*>(user);
  ++p->calls;
  return p->cancel_at != 0 && p->calls >= p->cancel_at ? 1 : 0;
}

TEST(SectorMesh, PollsItsCallerAndStopsWhereToldTo) {
  const MachineGeometry g = machine_geometry_from_input(solver_test::outer_rotor_input());
  PollCount full;
  const MeshPoll poll{poll_count, &full};
  Built b;
  b.g = g;
  ASSERT_EQ(build_sector_mesh(g, 48, 168, 6, b.m, &b.info, 0, 30, &poll), MESH_OK);
  EXPECT_EQ(b.info.polls, full.calls);
  ASSERT_GT(b.info.cdt_work, 4 * CDT_POLL_WORK);
  EXPECT_GE(full.calls, b.info.cdt_work / CDT_POLL_WORK);
  // The same mesh as a build without a poll.
  Built plain;
  plain.g = g;
  ASSERT_EQ(build_sector_mesh(g, 48, 168, 6, plain.m, &plain.info, 0, 30), MESH_OK);
  EXPECT_EQ(plain.m.n_nodes, b.m.n_nodes);
  EXPECT_EQ(plain.info.cdt_work, b.info.cdt_work);

  // The first poll (laying points), one inside the triangulation and the
  // last one of the full build.
  for (int at : {1, full.calls - 2, full.calls}) {
    PollCount stop{.calls = 0, .cancel_at = at};
    const MeshPoll p{poll_count, &stop};
    SectorMesh m{};
    MeshBuildInfo info;
    EXPECT_EQ(build_sector_mesh(g, 48, 168, 6, m, &info, 0, 30, &p), MESH_CANCELLED) << at;
    EXPECT_EQ(stop.calls, at);
    EXPECT_EQ(info.polls, at);
    EXPECT_EQ(m.x, nullptr);
    EXPECT_EQ(m.n_nodes, 0);
    free_sector_mesh(&m);
  }
}

// The outer-rotor design at the fine mesh settings (120 radial, 48 airgap
// layers: about 1.2 million nodes): a valid mesh without holes, labels on
// the material. Several seconds optimised, far more under the sanitizers,
// which the matrix rows above cover with smaller meshes.
// Radial extent of the magnet elements whose centroid lies within `depth`
// of the magnet top (the rotor circle over the magnets) and within `deep` of
// its bottom, and of the stator elements within `depth` of the bore: the
// largest of each.
struct GapSideSizes {
  double magnet_top = 0, magnet_deep = 0, stator_bore = 0;
};

GapSideSizes gap_side_sizes(const Built& b, double depth, double deep) {
  MachineRadii r;
  EXPECT_TRUE(compute_radii(b.g, r));
  GapSideSizes out;
  for (int j = 0; j < b.m.n_elems; ++j) {
    double lo = 1e9, hi = 0;
    for (int k = 0; k < 3; ++k) {
      const int n = b.m.tris[3 * j + k];
      const double rad = std::hypot(b.m.x[n], b.m.y[n]);
      lo = std::min(lo, rad);
      hi = std::max(hi, rad);
    }
    const double c = b.m.centroid_r[j];
    if (b.m.region[j] == corvane::kRegionMagnet) {
      if (c > r.magnet_outer_radius - depth) out.magnet_top = std::max(out.magnet_top, hi - lo);
      if (c < r.rotor_surface_radius + deep) out.magnet_deep = std::max(out.magnet_deep, hi - lo);
    } else if (b.m.region[j] != corvane::kRegionAir && c > r.gap_stator_radius && c < r.gap_stator_radius + depth) {
      out.stator_bore = std::max(out.stator_bore, hi - lo);
    }
  }
  return out;
}

// The slotting field (tooth tips, slot openings, the top of the magnets) is
// meshed at the airgap step and graded away from the gap on both sides: a
// magnet band meshed at the coarse step read the cogging torque 10-15 %
// high on its own.
TEST(SectorMesh, MagnetsAndBoreAreGradedFromTheAirgap) {
  Built b;
  const FeaInput in = solver_test::default_input();
  build(b, in, 32, 6);
  ASSERT_EQ(b.rc, 0);
  const double hg = in.airgap_m / 6, h = b.info.h;
  const GapSideSizes s = gap_side_sizes(b, 0.5 * hg, 0.5 * h);
  EXPECT_LT(s.magnet_top, 1.5 * hg);
  EXPECT_LT(s.stator_bore, 1.5 * hg);
  // Deep in the magnet the rings have grown towards h again.
  EXPECT_GT(s.magnet_deep, 0.5 * h);
  const solver_test::MeshCheck chk = solver_test::check_mesh(b.m, b.g, b.info);
  EXPECT_EQ(chk.errors, "");
}

// Angular divisions set the angular resolution of the airgap and the magnet
// band: more divisions, more nodes there, and nowhere else; values outside
// the page's 48 .. 480 act as the nearer bound.
TEST(SectorMesh, AngularDivisionsSetTheResolutionOfGapAndBand) {
  const MachineGeometry g = machine_geometry_from_input(solver_test::default_input());
  int nodes[5] = {};
  const int settings[5] = {48, 168, 480, 20, 100000};
  for (int i = 0; i < 5; ++i) {
    Built b;
    b.g = g;
    ASSERT_EQ(build_sector_mesh(g, 32, settings[i], 6, b.m, &b.info, 0, 40), MESH_OK) << settings[i];
    const solver_test::MeshCheck chk = solver_test::check_mesh(b.m, b.g, b.info);
    EXPECT_EQ(chk.errors, "") << settings[i];
    const solver_test::EdgeCheck edge = solver_test::check_magnet_edges(b.m, b.g, b.info);
    EXPECT_EQ(edge.wrong, 0) << settings[i] << ": " << edge.first;
    nodes[i] = b.m.n_nodes;
  }
  EXPECT_LT(nodes[0], nodes[1]);
  EXPECT_LT(nodes[1], nodes[2]);
  EXPECT_EQ(nodes[3], nodes[0]);  // held to 48
  EXPECT_EQ(nodes[4], nodes[2]);  // held to 480
  MeshEstimate lo, hi;
  ASSERT_EQ(estimate_sector_mesh(g, 32, 6, lo, 0, 40, 48), MESH_OK);
  ASSERT_EQ(estimate_sector_mesh(g, 32, 6, hi, 0, 40, 480), MESH_OK);
  EXPECT_LT(lo.points, hi.points);
  EXPECT_GE(hi.points, nodes[2]);
}

TEST(SectorMesh, OuterRotorFineMesh) {
  if (corvane::testing::sanitizedBuild()) GTEST_SKIP() << "optimised builds only";
  Built b;
  build(b, solver_test::outer_rotor_input(), 120, 48);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(b.info.unrecovered, 0);
  const solver_test::MeshCheck chk = solver_test::check_mesh(b.m, b.g, b.info);
  EXPECT_EQ(chk.errors, "");
  EXPECT_LT(chk.mislabelled_fraction, 0.5 / (120.0 * 120.0));
  const solver_test::EdgeCheck edge = solver_test::check_magnet_edges(b.m, b.g, b.info);
  EXPECT_EQ(edge.wrong, 0) << edge.first;
}

}  // namespace
