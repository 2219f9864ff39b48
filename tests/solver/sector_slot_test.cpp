// The slot the solver meshes is the slot the application draws: its conductor
// area against the drawn outline's, and the opening's air at the bore, over
// designs of both topologies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "logic/slot_outline.h"
#include "models/geometry.h"
#include "region_codes.h"
#include "sector_geometry.h"
#include "sector_mesh.h"
#include "solver_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The solver's record of a design's cross-section, as the run's input
// converts it (lengths in metres; an outer rotor's stator runs down to its
// shaft).
MachineGeometry solverGeometry(const corvane::Geometry& g) {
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
  return machine_geometry_from_input(in);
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
  const double drawnHalfAngle = o.halfOpening / std::min(o.rTip, g.rBore());
  EXPECT_LE(widestAir, drawnHalfAngle * (1 + 1e-6)) << "air reaches past the opening at the bore";
}

INSTANTIATE_TEST_SUITE_P(BothTopologies, SlotAsDrawn, ::testing::ValuesIn(slotCases()),
                         [](const ::testing::TestParamInfo<SlotCase>& i) { return i.param.name; });

}  // namespace
