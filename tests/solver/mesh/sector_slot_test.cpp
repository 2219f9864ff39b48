// The slot the solver meshes is the slot the application draws: its conductor
// area against the drawn outline's, and the opening's air at the bore, over
// designs of both topologies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "logic/slot_outline.h"
#include "models/geometry.h"
#include "mesh/region_codes.h"
#include "mesh/sector_geometry.h"
#include "halvik.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The slot shape of a design, as the run's input sends it.
FeaSlotShape slotShapeOf(const corvane::Geometry& g) { return {g.toothAngleDeg, g.slotFilletMm * 1e-3}; }

// The solver's input record of a design's cross-section, as the run's input
// converts it (lengths in metres; an outer rotor's stator runs down to its
// shaft).
FeaInput solverInput(const corvane::Geometry& g) {
  FeaInput in = solver_test::default_input();
  in.slots = g.slots;
  in.pole_pairs = g.polePairs;
  in.stator_outer_d_m = g.effectiveStatorOuterDmm() * 1e-3;
  in.stator_inner_d_m = (g.isOuterRotor() ? g.rotorInnerDmm : g.statorInnerDmm) * 1e-3;
  in.tooth_depth_m = g.toothDepthMm * 1e-3;
  in.slot_opening_m = g.slotOpeningMm * 1e-3;
  in.airgap_m = g.airgapMm * 1e-3;
  in.magnet_height_m = g.magnetHeightMm * 1e-3;
  in.tooth_width_m = g.toothWidthMm * 1e-3;
  in.tooth_tip_depth_m = g.toothTipDepthMm * 1e-3;
  in.rotor_inner_d_m = g.rotorInnerDmm * 1e-3;
  in.rotor_outer_d_m = g.rotorOuterDmm * 1e-3;
  in.magnet_arc_deg = g.magnetArcDeg;
  in.magnet_type = 1;
  in.magnet_reduction = 0;
  in.outer_rotor = g.isOuterRotor() ? 1 : 0;
  return in;
}

// The cross-section the run decodes from the design's record and slot shape.
MachineGeometry solverGeometry(const corvane::Geometry& g) {
  const FeaSlotShape shape = slotShapeOf(g);
  return machine_geometry_from_input(solverInput(g), &shape);
}

// The drawn slot's area (mm^2): the outline's corners joined by straight
// edges, the filleted ones rounded by their quadratic curves.
double drawnSlotAreaMm2(const corvane::Geometry& g) {
  const corvane::SlotOutline o = corvane::slotOutline(g);
  std::vector<corvane::Pt> corners;
  for (const corvane::SlotCorner& c : o.corners()) {
    const double a = c.angle(0.0);
    corners.push_back({c.r * std::cos(a), c.r * std::sin(a)});
  }
  const std::array<double, 6> radii = o.cornerRadii();
  std::vector<corvane::Pt> poly;
  for (const corvane::RoundedCorner& rc :
       corvane::roundCorners(corners, std::vector<double>(radii.begin(), radii.end()))) {
    constexpr int kSamples = 64;
    for (int k = 0; k <= (rc.rounded ? kSamples : 0); ++k) {
      const double t = static_cast<double>(k) / kSamples, u = 1 - t;
      poly.push_back({u * u * rc.from.x + 2 * u * t * rc.corner.x + t * t * rc.to.x,
                      u * u * rc.from.y + 2 * u * t * rc.corner.y + t * t * rc.to.y});
    }
  }
  double twice = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const corvane::Pt& a = poly[i];
    const corvane::Pt& b = poly[(i + 1) % poly.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

struct SlotCase {
  std::string name;
  corvane::Geometry g;
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

// An outer-rotor hub: slots Q, pole pairs p, slot bottoms at `bottomD`, the
// bore `depth` further out; rotor ring beyond the magnets.
corvane::Geometry hub(int q, int p, double bottomD, double depth, double tooth, double opening, double tip) {
  corvane::Geometry g;
  g.topology = corvane::MotorTopology::outerRotor;
  g.slots = q;
  g.polePairs = p;
  g.statorInnerDmm = bottomD;
  g.toothDepthMm = depth;
  g.toothWidthMm = tooth;
  g.slotOpeningMm = opening;
  g.toothTipDepthMm = tip;
  g.rotorInnerDmm = 0.4 * bottomD;
  g.airgapMm = 0.8;
  g.magnetHeightMm = 3.0;
  g.rotorYokeWidthMm = 6.0;
  g.rotorOuterDmm = bottomD + 2 * depth + 2 * (0.8 + 3.0 + 6.0);
  return g;
}

std::vector<SlotCase> slotCases() {
  const corvane::Geometry base;
  std::vector<SlotCase> out{
      {"default", base},
      {"narrow_opening", base.copyWith({.slotOpeningMm = 0.6})},
      {"wide_opening_short_chamfer", base.copyWith({.slotOpeningMm = 3.0})},
      {"deep_tips", base.copyWith({.toothTipDepthMm = 2.5})},
      {"forty_eight_slots", base.copyWith({.statorOuterDmm = 200.0,
                                           .statorInnerDmm = 130.0,
                                           .slots = 48,
                                           .toothWidthMm = 4.5,
                                           .toothDepthMm = 20.0,
                                           .slotOpeningMm = 2.0,
                                           .rotorInnerDmm = 50.0,
                                           .polePairs = 4})},
      {"hub_18_20", hub(18, 10, 70.0, 20.0, 9.6, 2.5, 1.5)},
      {"hub_24_22", hub(24, 11, 80.0, 18.0, 6.5, 2.0, 1.2)},
      {"hub_narrow_tips", hub(18, 10, 70.0, 20.0, 9.6, 1.0, 0.6)},
  };
  return out;
}

class SlotAsDrawn : public ::testing::TestWithParam<SlotCase> {};

// The solver's conductor area per slot is the drawn slot's (opening,
// tips, chamfer, body and the fillets at the slot bottom), within 1 %; and
// at the bore the air of the opening is no wider than the drawn opening:
// iron (the tooth tips) on both of its sides.
TEST_P(SlotAsDrawn, ConductorAreaAndOpeningAreTheDrawnOnes) {
  const corvane::Geometry& g = GetParam().g;
  ASSERT_FALSE(g.validationError().has_value()) << *g.validationError();
  const MachineGeometry mg = solverGeometry(g);
  SectorMesh m{};
  MeshBuildInfo info;
  ASSERT_EQ(build_sector_mesh(mg, 32, 168, 6, m, &info, 0, 40), MESH_OK);
  const solver_test::MeshCheck chk = solver_test::check_mesh(m, mg, info);
  EXPECT_EQ(chk.errors, "");

  MachineRadii r;
  ASSERT_TRUE(compute_radii(mg, r));
  const double slotsInSector = g.slots * info.sector_angle / (2 * kPi);
  double coil = 0;
  // Air elements that touch the bore inside the stator's tip zone: their
  // angle from the nearest slot centre, the largest.
  double widestAir = 0;
  const double tipZone = mg.tooth_tip_depth;
  for (int j = 0; j < m.n_elems; ++j) {
    const int* t = &m.tris[3 * j];
    const double ax = m.x[t[1]] - m.x[t[0]], ay = m.y[t[1]] - m.y[t[0]];
    const double bx = m.x[t[2]] - m.x[t[0]], by = m.y[t[2]] - m.y[t[0]];
    if (m.region[j] == corvane::kRegionCoil) coil += std::fabs(ax * by - ay * bx) / 2;
    const double depth = r.outer_rotor ? r.gap_stator_radius - m.centroid_r[j] : m.centroid_r[j] - r.gap_stator_radius;
    if (m.region[j] != corvane::kRegionAir || !(depth > 0) || depth > tipZone) continue;
    for (int k = 0; k < 3; ++k) {
      const double phi = std::atan2(m.y[t[k]], m.x[t[k]]);
      const double centre = (std::floor(phi / r.slot_pitch) + 0.5) * r.slot_pitch;
      widestAir = std::max(widestAir, std::fabs(phi - centre));
    }
  }
  free_sector_mesh(&m);

  const double drawn = drawnSlotAreaMm2(g);
  const double meshed = coil / slotsInSector * 1e6;
  EXPECT_NEAR(meshed / drawn, 1.0, 0.01) << "meshed " << meshed << " mm2, drawn " << drawn << " mm2";
  const corvane::SlotOutline o = corvane::slotOutline(g);
  // The chamfer ends where the drawn one does, and a straight bottom's
  // corners are rounded by the drawn fillet (each held to half the bottom).
  EXPECT_NEAR(r.slot.r_wedge * 1e3, o.rWedge, 1e-6) << "the chamfer is not at the design's tooth angle";
  if (r.slot.straight_bottom) {
    const double leg = std::hypot(r.slot.tu - r.slot.u[2], r.slot.tv - r.slot.v[2]) * 1e3;
    EXPECT_NEAR(leg, std::min(g.slotFilletMm, r.slot.v[2] * 1e3), 1e-6) << "the fillet is not the design's";
  }
  const double drawnHalfAngle = o.halfOpening / std::min(o.rTip, g.rBore());
  EXPECT_LE(widestAir, drawnHalfAngle * (1 + 1e-6)) << "air reaches past the opening at the bore";
}

INSTANTIATE_TEST_SUITE_P(BothTopologies, SlotAsDrawn, ::testing::ValuesIn(slotCases()),
                         [](const ::testing::TestParamInfo<SlotCase>& i) { return i.param.name; });

// The design's own tooth angle and fillet, not the defaults: each topology
// at a shallow, the default and a steep chamfer, with sharp, small and
// large bottom corners.
std::vector<SlotCase> shapeCases() {
  const std::pair<const char*, corvane::Geometry> designs[] = {{"inner", corvane::Geometry{}},
                                                               {"hub", hub(18, 10, 70.0, 20.0, 9.6, 2.5, 1.5)}};
  std::vector<SlotCase> out;
  for (const auto& [name, g] : designs)
    for (const int angle : {15, 28, 45})
      for (const auto& [fillet, tag] : {std::pair{0.0, "0"}, std::pair{0.3, "0p3"}, std::pair{1.5, "1p5"}})
        out.push_back({std::string(name) + "_" + std::to_string(angle) + "deg_fillet_" + tag,
                       g.copyWith({.toothAngleDeg = static_cast<double>(angle), .slotFilletMm = fillet})});
  return out;
}

INSTANTIATE_TEST_SUITE_P(SlotShapes, SlotAsDrawn, ::testing::ValuesIn(shapeCases()),
                         [](const ::testing::TestParamInfo<SlotCase>& i) { return i.param.name; });

// The coil area of one slot (mm^2) of a solved run, from its mesh.
double runSlotAreaMm2(void* h, int slots) {
  const int nn = fea_n_nodes(h), ne = fea_n_elems(h);
  std::vector<double> xy(2 * static_cast<std::size_t>(nn));
  std::vector<int32_t> tris(3 * static_cast<std::size_t>(ne)), regions(static_cast<std::size_t>(ne));
  fea_get_nodes(h, xy.data());
  fea_get_tris(h, tris.data());
  fea_get_regions(h, regions.data());
  double coil = 0;
  for (int j = 0; j < ne; ++j) {
    if (regions[j] != corvane::kRegionCoil) continue;
    const int32_t* t = &tris[3 * static_cast<std::size_t>(j)];
    const double ax = xy[2 * t[1]] - xy[2 * t[0]], ay = xy[2 * t[1] + 1] - xy[2 * t[0] + 1];
    const double bx = xy[2 * t[2]] - xy[2 * t[0]], by = xy[2 * t[2] + 1] - xy[2 * t[0] + 1];
    coil += std::fabs(ax * by - ay * bx) / 2;
  }
  const double slotsInSector = static_cast<double>(slots) / fea_sector_symmetry(h);
  return coil / slotsInSector * 1e6;
}

// Through the exported run: the shape given is the shape meshed, and no
// shape is the default one, figure for figure.
TEST(SlotShapeRun, TheExportMeshesTheShapeItIsGiven) {
  const corvane::Geometry g = corvane::Geometry{}.copyWith({.toothAngleDeg = 45.0, .slotFilletMm = 0.3});
  FeaInput in = solverInput(g);
  in.radial_layers = 24;
  in.angular_divisions = 96;
  in.rotor_steps = 2;
  const FeaSlotShape shape = slotShapeOf(g);
  void* shaped =
      fea_run_cached_slot(nullptr, &in, &shape, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(shaped, nullptr) << fea_last_refusal();
  EXPECT_NEAR(runSlotAreaMm2(shaped, g.slots) / drawnSlotAreaMm2(g), 1.0, 0.01);
  fea_free(shaped);

  void* plain = fea_run_cached(nullptr, &in, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  void* unshaped =
      fea_run_cached_slot(nullptr, &in, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  const FeaSlotShape defaults{28.0, 0.001};
  void* defaulted =
      fea_run_cached_slot(nullptr, &in, &defaults, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(unshaped, nullptr);
  ASSERT_NE(defaulted, nullptr);
  const corvane::Geometry drawnDefault;
  EXPECT_NEAR(runSlotAreaMm2(plain, g.slots) / drawnSlotAreaMm2(drawnDefault), 1.0, 0.01);
  for (void* h : {unshaped, defaulted}) {
    EXPECT_EQ(fea_n_nodes(h), fea_n_nodes(plain));
    EXPECT_EQ(fea_avg_torque(h), fea_avg_torque(plain));
    EXPECT_EQ(fea_torque_ripple(h), fea_torque_ripple(plain));
    fea_free(h);
  }
  fea_free(plain);
}

// A cache keeps one geometry: a run of another slot shape meshes anew and
// gives the figures it gives without the cache.
TEST(SlotShapeRun, TheCacheTellsShapesApart) {
  FeaInput in = solver_test::default_input();
  in.radial_layers = 24;
  in.angular_divisions = 96;
  in.rotor_steps = 2;
  void* cache = fea_cache_new();
  ASSERT_NE(cache, nullptr);
  const FeaSlotShape shapes[] = {{28.0, 0.001}, {45.0, 0.001}, {45.0, 0.0003}};
  for (const FeaSlotShape& shape : shapes) {
    void* cached =
        fea_run_cached_slot(cache, &in, &shape, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    void* fresh =
        fea_run_cached_slot(nullptr, &in, &shape, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fea_n_elems(cached), fea_n_elems(fresh)) << shape.tooth_angle_deg << " " << shape.slot_fillet_m;
    EXPECT_EQ(fea_avg_torque(cached), fea_avg_torque(fresh)) << shape.tooth_angle_deg << " " << shape.slot_fillet_m;
    fea_free(cached);
    fea_free(fresh);
  }
  fea_cache_free(cache);
}

}  // namespace
