// Winding assignment: the slot star, the double-layer return sides, the
// single-layer alternation and the turns density, on hand-made coil
// elements whose slot and side are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

#include "mesh/fea_records.h"
#include "field/field_post.h"
#include "logic/winding_logic.h"
#include "mesh/sector_geometry.h"
#include "support/build_kind.h"
#include "solver_test_support.h"
#include "field/winding.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct BeltCase {
  int slots, pole_pairs;
  std::vector<SlotBelt> first;  // expected belts of slots 0, 1, ...
};

class SlotStar : public ::testing::TestWithParam<BeltCase> {};

TEST_P(SlotStar, BeltsInSlotOrder) {
  const BeltCase c = GetParam();
  for (size_t q = 0; q < c.first.size(); ++q) {
    const SlotBelt b = slot_belt(c.slots, c.pole_pairs, static_cast<int>(q));
    EXPECT_EQ(b.phase, c.first[q].phase) << "slot " << q;
    EXPECT_EQ(b.sign, c.first[q].sign) << "slot " << q;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, SlotStar,
                         ::testing::Values(
                             // beta = 30 q: a+ a+ c- c- b+ b+ a- a- c+ c+ b- b-, then repeating
                             BeltCase{36,
                                      3,
                                      {{0, 1},
                                       {0, 1},
                                       {2, -1},
                                       {2, -1},
                                       {1, 1},
                                       {1, 1},
                                       {0, -1},
                                       {0, -1},
                                       {2, 1},
                                       {2, 1},
                                       {1, -1},
                                       {1, -1},
                                       {0, 1}}},
                             // beta = 120 q: a+ b+ c+ a+
                             BeltCase{12, 4, {{0, 1}, {1, 1}, {2, 1}, {0, 1}}}));

// A mesh of hand-made coil elements (plus one air element); arrays owned here.
struct CoilMesh {
  std::vector<int32_t> region, phase;
  std::vector<double> area, r, angle, td;
  SectorMesh mesh{};
  void add(int32_t code, double ang, double rad, double a) {
    region.push_back(code);
    angle.push_back(ang);
    r.push_back(rad);
    area.push_back(a);
    phase.push_back(-7);
    td.push_back(0.0);
  }
  SectorMesh& bind() {
    mesh.n_elems = static_cast<int32_t>(region.size());
    mesh.region = region.data();
    mesh.phase = phase.data();
    mesh.area = area.data();
    mesh.centroid_r = r.data();
    mesh.centroid_angle = angle.data();
    mesh.turns_density = td.data();
    return mesh;
  }
};

MachineGeometry geometry(int slots, int pole_pairs) {
  MachineGeometry g;
  g.slots = slots;
  g.pole_pairs = pole_pairs;
  g.stator_inner_d = 0.1;  // bore radius 50 mm
  g.stator_outer_d = 0.16;
  g.tooth_depth = 0.02;  // mid-slot radius 60 mm
  return g;
}

TEST(AssignWinding, DoubleLayerReturnSides) {
  const MachineGeometry g = geometry(36, 3);
  DriveSettings d;
  d.turns_per_coil = 10;
  d.coil_pitch = 5;
  d.layers = 2;
  d.parallel_paths = 0;  // behaves as 1
  const double pitch = 2 * kPi / 36;
  CoilMesh cm;
  cm.add(corvane::kRegionCoil, 5.5 * pitch, 0.055, 2e-6);  // slot 5, lower half
  cm.add(corvane::kRegionCoil, 5.4 * pitch, 0.056, 1e-6);  // slot 5, lower half
  cm.add(corvane::kRegionCoil, 5.5 * pitch, 0.065, 4e-6);  // slot 5, upper half
  cm.add(corvane::kRegionAir, 5.5 * pitch, 0.049, 1e-6);   // opening: no winding
  SectorMesh& m = cm.bind();
  ASSERT_EQ(assign_winding(m, g, d), WINDING_OK);
  EXPECT_EQ(m.parallel_paths, 1);
  // Lower: the return side of slot 0's coil (a+), so phase a with sign -1,
  // spread over the 3e-6 m^2 of the lower half.
  EXPECT_EQ(cm.phase[0], 0);
  EXPECT_DOUBLE_EQ(cm.td[0], -10.0 / 3e-6);
  EXPECT_DOUBLE_EQ(cm.td[1], -10.0 / 3e-6);
  // Upper: slot 5's own belt, b+.
  EXPECT_EQ(cm.phase[2], 1);
  EXPECT_DOUBLE_EQ(cm.td[2], 10.0 / 4e-6);
  EXPECT_EQ(cm.phase[3], -1);
  EXPECT_EQ(cm.td[3], 0.0);
}

TEST(AssignWinding, SingleLayerAlternatesOwnAndReturnSlots) {
  const MachineGeometry g = geometry(36, 3);
  DriveSettings d;
  d.turns_per_coil = 8;
  d.coil_pitch = 0;  // behaves as 1
  d.layers = 1;
  d.parallel_paths = 2;
  const double pitch = 2 * kPi / 36;
  CoilMesh cm;
  cm.add(corvane::kRegionCoil, 0.5 * pitch, 0.055, 1e-6);  // slot 0: own belt a+
  cm.add(corvane::kRegionCoil, 0.5 * pitch, 0.065, 1e-6);  // same slot, other half: same side
  cm.add(corvane::kRegionCoil, 2.5 * pitch, 0.055, 1e-6);  // slot 2 (even): own belt c-
  cm.add(corvane::kRegionCoil, 1.5 * pitch, 0.065, 1e-6);  // slot 1 (odd): return of slot 0, a-
  SectorMesh& m = cm.bind();
  ASSERT_EQ(assign_winding(m, g, d), WINDING_OK);
  EXPECT_EQ(m.parallel_paths, 2);
  EXPECT_EQ(cm.phase[0], 0);
  EXPECT_DOUBLE_EQ(cm.td[0], 8.0 / 2e-6);  // whole slot area divides N
  EXPECT_DOUBLE_EQ(cm.td[1], 8.0 / 2e-6);
  EXPECT_EQ(cm.phase[2], 2);
  EXPECT_DOUBLE_EQ(cm.td[2], -8.0 / 1e-6);
  EXPECT_EQ(cm.phase[3], 0);
  EXPECT_DOUBLE_EQ(cm.td[3], -8.0 / 1e-6);
}

// The solver's slots and the application's winding layout agree side by
// side: each slot's phase and sign as assign_winding winds it (one coil
// element at each slot's centre, on the side that starts a coil) equal the
// laid sides the diagrams, the pattern export and the winding factors read.
TEST(AssignWinding, SlotsAgreeWithTheApplicationsLaidSides) {
  struct Case {
    int slots, pole_pairs, pitch, layers;
  };
  const Case cases[] = {{36, 3, 5, 1}, {12, 5, 1, 1}, {24, 2, 5, 1}, {24, 4, 3, 1}, {48, 4, 5, 1}, {18, 4, 1, 1},
                        {36, 3, 5, 2}, {12, 5, 1, 2}, {9, 4, 1, 2},  {24, 8, 1, 2}, {36, 3, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << "/" << 2 * c.pole_pairs << " pitch " << c.pitch << " layers "
                                    << c.layers);
    const MachineGeometry g = geometry(c.slots, c.pole_pairs);
    DriveSettings d;
    d.turns_per_coil = 4;
    d.coil_pitch = c.pitch;
    d.layers = c.layers;
    const double slot = 2 * kPi / c.slots;
    CoilMesh cm;
    for (int s = 0; s < c.slots; ++s) cm.add(corvane::kRegionCoil, (s + 0.5) * slot, 0.065, 1e-6);
    ASSERT_EQ(assign_winding(cm.bind(), g, d), WINDING_OK);
    const corvane::PhaseSigns laid =
        corvane::laidPhaseSigns(c.slots, c.pole_pairs, c.pitch,
                                c.layers == 1 ? corvane::WindingLayers::single : corvane::WindingLayers::double_);
    for (int s = 0; s < c.slots; ++s) {
      EXPECT_EQ(cm.phase[s], laid.phase[s]) << "slot " << s;
      EXPECT_EQ(cm.td[s] > 0 ? 1 : -1, laid.sign[s]) << "slot " << s;
    }
  }
}

// The path counts the solver accepts are the ones the Winding page offers,
// over every slot count and pole pair a form can reach in this range.
TEST(AssignWinding, PathCountsAgreeWithTheApplications) {
  for (int slots = 3; slots <= 96; slots += 3) {
    for (int pp = 1; pp <= 24; ++pp) {
      for (const int layers : {1, 2}) {
        const std::vector<int32_t> solver = feasible_parallel_paths(slots, pp, layers);
        const std::vector<int> app = corvane::feasibleParallelPaths(
            slots, pp, layers == 1 ? corvane::WindingLayers::single : corvane::WindingLayers::double_);
        ASSERT_EQ(std::vector<int>(solver.begin(), solver.end()), app) << slots << "/" << 2 * pp << " " << layers;
      }
    }
  }
}

TEST(AssignWinding, ReturnSlotWrapsBelowZeroAndOuterRotorSplitsTowardsTheGap) {
  // Slot 0 with pitch 5 returns from slot 31 (beta = 930 mod 360 = 210,
  // belt 3, a-), so the lower side of slot 0 carries phase a with sign +1.
  MachineGeometry g = geometry(36, 3);
  DriveSettings d;
  d.turns_per_coil = 1;
  d.coil_pitch = 5;
  d.layers = 2;
  const double pitch = 2 * kPi / 36;
  CoilMesh cm;
  cm.add(corvane::kRegionCoil, 0.5 * pitch, 0.055, 1e-6);
  ASSERT_EQ(assign_winding(cm.bind(), g, d), WINDING_OK);
  EXPECT_EQ(cm.phase[0], 0);
  EXPECT_GT(cm.td[0], 0.0);

  // Outer rotor: the slot opens outwards, so the half below the mid radius
  // (the lower side) lies towards the slot bottom.
  g.outer_rotor = 1;
  g.stator_outer_d = 0.16;  // gap surface at 80 mm
  g.tooth_depth = 0.02;     // slot bottom 60 mm, mid 70 mm
  EXPECT_DOUBLE_EQ(winding_mid_radius(g), 0.07);
  g.tooth_depth = 0.05;                                         // bottom would fall inside the yoke: split at the
  EXPECT_DOUBLE_EQ(winding_mid_radius(g), (0.065 + 0.08) / 2);  // middle of 50..80 mm
}

struct SymmetryCase {
  int slots, pole_pairs, layers;
  int expected;  // sectors in the machine
};

class SectorSymmetry : public ::testing::TestWithParam<SymmetryCase> {};

TEST_P(SectorSymmetry, SectorHoldsAWholeWindingPeriod) {
  const SymmetryCase c = GetParam();
  MachineGeometry g = geometry(c.slots, c.pole_pairs);
  DriveSettings d;
  d.layers = c.layers;
  EXPECT_EQ(winding_sector_symmetry(g, d), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SectorSymmetry,
    ::testing::Values(
        SymmetryCase{.slots = 36, .pole_pairs = 4, .layers = 2, .expected = 4},  // double layer keeps gcd(Q, 2p)
        SymmetryCase{.slots = 36, .pole_pairs = 4, .layers = 1, .expected = 2},  // 9 slots per sector: doubled
        SymmetryCase{.slots = 18, .pole_pairs = 4, .layers = 1, .expected = 1},  // 9 slots on half the machine: whole
        SymmetryCase{.slots = 24, .pole_pairs = 2, .layers = 1, .expected = 4},  // 6 slots per sector: kept
        SymmetryCase{.slots = 12, .pole_pairs = 5, .layers = 1, .expected = 2},  // 6 slots, 5 poles: kept
        SymmetryCase{.slots = 45, .pole_pairs = 3, .layers = 1, .expected = 1},  // g = 3 is odd: the whole machine
        SymmetryCase{.slots = 9, .pole_pairs = 4, .layers = 1, .expected = 1},
        SymmetryCase{.slots = 0, .pole_pairs = 4, .layers = 1, .expected = 0}));  // no slots: no sector

// Every slot/pole pair up to 96 slots that the application calls a feasible
// single-layer winding, meshed on the sector the solver uses, with its
// pitch: the flux linkage of a pure fundamental airgap field, taken on the
// sector and scaled by the symmetry as the solver does, has three phases of
// equal amplitude 120 electrical degrees apart. (Whole analyses of the pairs
// the fault was found on are in the analysis tests.) A sector with an odd number
// of single-layer slots repeats the wrong pattern and fails this by tens of
// per cent (36/8, 18/8, 18/16 checked below). Sanitizer builds take the
// pairs up to 36 slots.
struct Balance {
  double spread = 0;     // (max - min) / max of the three amplitudes
  double angle_err = 0;  // largest deviation from 120 degrees (degrees)
};

Balance phase_balance(int q, int p, int pitch, int symmetry, int* out_anti = nullptr) {
  FeaInput in = solver_test::default_input();
  in.slots = q;
  in.pole_pairs = p;
  const double slot_pitch = kPi * in.stator_inner_d_m / q;
  in.tooth_width_m = 0.5 * slot_pitch;
  in.slot_opening_m = 0.25 * slot_pitch;
  const MachineGeometry g = machine_geometry_from_input(in);
  SectorMesh m{};
  Balance out{1.0, 180.0};
  if (build_sector_mesh(g, 9, 168, 2, m, nullptr, symmetry) != 0) return out;
  DriveSettings d;
  d.turns_per_coil = 10;
  d.coil_pitch = pitch;
  d.layers = 1;
  if (assign_winding(m, g, d) == WINDING_OK) {
    std::vector<double> re(m.n_nodes), im(m.n_nodes);
    // The field of each slot taken at the slot's centre, so that the
    // sum weighs every slot's conductors alike however its area is
    // meshed: sum of N sign exp(j p angle) over the phase's slots.
    const double sigma = 2 * kPi / q;
    for (int i = 0; i < m.n_nodes; ++i) {
      double at = std::atan2(m.y[i], m.x[i]);
      if (at < 0) at += 2 * kPi;
      const double a = p * (std::floor(at / sigma) + 0.5) * sigma;
      re[i] = std::cos(a);
      im[i] = std::sin(a);
    }
    double amp[3], ang[3];
    for (int j = 0; j < 3; ++j) {
      const std::complex<double> psi(phase_flux_linkage(m, re.data(), 1.0, j) * m.symmetry,
                                     phase_flux_linkage(m, im.data(), 1.0, j) * m.symmetry);
      amp[j] = std::abs(psi);
      ang[j] = std::arg(psi) * 180 / kPi;
    }
    const double hi = std::max({amp[0], amp[1], amp[2]}), lo = std::min({amp[0], amp[1], amp[2]});
    out.spread = hi > 0 ? (hi - lo) / hi : 1.0;
    out.angle_err = 0;
    for (int j = 0; j < 3; ++j) {
      const double sep = std::fabs(std::remainder(ang[j] - ang[(j + 1) % 3], 360.0));
      out.angle_err = std::max(out.angle_err, std::fabs(sep - 120.0));
    }
    if (out_anti) *out_anti = m.anti_periodic;
  }
  free_sector_mesh(&m);
  return out;
}

// 608 pairs, 392 of them on a doubled sector; sanitizer builds: the first 96.
int maxSlots() { return corvane::testing::sanitizedBuild() ? 36 : 96; }

std::vector<std::array<int, 3>> feasible_single_layer_pairs() {
  std::vector<std::array<int, 3>> pairs;
  for (int q = 1; q <= maxSlots(); ++q)
    for (int p = 1; p < q; ++p) {
      if (!corvane::isWindingFeasible(q, p)) continue;
      const int pitch = corvane::singleLayerPitch(q, 2 * p);
      if (!corvane::singleLayerPitchFeasible(q, p, pitch)) continue;
      pairs.push_back({q, p, pitch});
    }
  return pairs;
}

int single_layer_symmetry(int q, int p) {
  MachineGeometry g = geometry(q, p);
  DriveSettings d;
  d.layers = 1;
  return winding_sector_symmetry(g, d);
}

TEST(SingleLayerSector, FeasiblePairsAndTheirDoubledSectors) {
  const auto pairs = feasible_single_layer_pairs();
  int doubled = 0;
  for (auto [q, p, pitch] : pairs) doubled += single_layer_symmetry(q, p) != std::gcd(q, 2 * p);
  EXPECT_EQ(pairs.size(), maxSlots() == 96 ? 608u : 96u);
  EXPECT_EQ(doubled, maxSlots() == 96 ? 392 : 64);
  // The smallest sector of the pairs the fault was found on.
  for (auto [q, p, pitch] : {std::array<int, 3>{36, 4, 5}, {18, 4, 1}, {18, 8, 1}})
    EXPECT_GT(phase_balance(q, p, pitch, std::gcd(q, 2 * p)).spread, 0.2) << q << "/" << 2 * p;
}

// The pairs are shared among a few cases so that the test runner spreads
// them over the cores.
constexpr int kPairShards = 8;
class SingleLayerSectorPairs : public ::testing::TestWithParam<int> {};

TEST_P(SingleLayerSectorPairs, EveryFeasiblePairIsABalancedThreePhaseWinding) {
  const auto pairs = feasible_single_layer_pairs();
  for (size_t i = GetParam(); i < pairs.size(); i += kPairShards) {
    const auto [q, p, pitch] = pairs[i];
    const int sym = single_layer_symmetry(q, p);
    int anti = -1;
    const Balance b = phase_balance(q, p, pitch, sym, &anti);
    EXPECT_LT(b.spread, 0.01) << q << " slots, " << 2 * p << " poles";
    EXPECT_LT(b.angle_err, 1.0) << q << " slots, " << 2 * p << " poles";
    EXPECT_EQ(anti, (2 * p / sym) % 2) << q << " slots, " << 2 * p << " poles";
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, SingleLayerSectorPairs, ::testing::Range(0, kPairShards));

}  // namespace
