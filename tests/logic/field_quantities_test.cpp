#include "logic/field_quantities.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "models/numeric.h"

namespace corvane {
namespace {

FieldFrame frameAt(double deg, int step = 0) {
  FieldFrame f;
  f.step = step;
  f.angleElecRad = deg * kPi / 180;
  return f;
}

std::vector<FieldFrame> framesAt(std::initializer_list<double> degs) {
  std::vector<FieldFrame> out;
  int k = 0;
  for (double d : degs) out.push_back(frameAt(d, k++));
  return out;
}

TEST(FieldFrames, ElectricalDegreesWrapIntoOneTurn) {
  const struct {
    double rad;
    double deg;
  } cases[] = {{0, 0}, {kPi, 180}, {2 * kPi, 0}, {-kPi / 2, 270}, {5 * kPi, 180}, {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_NEAR(frameElecDeg(FieldFrame{0, c.rad, {}, {}, {}}), c.deg, 1e-9) << c.rad;
}

TEST(FieldFrames, IndexForAngleIsNearestAroundTheCircle) {
  const auto frames = framesAt({0, 90, 180, 270});
  const struct {
    double deg;
    int index;
  } cases[] = {{359, 0}, {300, 3}, {180, 2}, {135, 1}, {225, 2}, {45, 0}, {1, 0}, {360, 0}};
  for (const auto& c : cases) EXPECT_EQ(indexForElecDeg(frames, c.deg), c.index) << c.deg;
  EXPECT_EQ(indexForElecDeg({}, 120), 0);
  // Frames of one turn in 40 steps: 359 lies nearer 0 than 351 across the wrap.
  std::vector<FieldFrame> forty;
  for (int k = 0; k < 40; ++k) forty.push_back(frameAt(9.0 * k, k));
  EXPECT_EQ(indexForElecDeg(forty, 359), 0);
  EXPECT_EQ(indexForElecDeg(forty, 180), 20);
}

TEST(FieldFrames, IndexClampAndSectorChoice) {
  EXPECT_EQ(clampFrameIndex(7, 3), 2);
  EXPECT_EQ(clampFrameIndex(-4, 3), 0);
  EXPECT_EQ(clampFrameIndex(5, 0), 0);

  SimulationResult r;
  r.fieldFrames = framesAt({0, 90});
  EXPECT_FALSE(hasSkewSectors(r));
  EXPECT_EQ(&fieldFrameList(r, 1), &r.fieldFrames);
  r.sectorFieldFrames = std::vector<std::vector<FieldFrame>>{framesAt({0})};  // one sector: no skew
  EXPECT_FALSE(hasSkewSectors(r));
  EXPECT_EQ(&fieldFrameList(r, 0), &r.fieldFrames);
  r.sectorFieldFrames = std::vector<std::vector<FieldFrame>>{framesAt({0}), framesAt({10, 20, 30})};
  EXPECT_EQ(skewSectorCount(r), 2);
  EXPECT_EQ(&fieldFrameList(r, 1), &(*r.sectorFieldFrames)[1]);
  EXPECT_EQ(&fieldFrameList(r, 2), &r.fieldFrames);  // out of range: the per-step frames
  EXPECT_EQ(&fieldFrameList(r, -1), &r.fieldFrames);
}

// One element around a centroid at polar angle theta, with a linear potential
// whose B = (dA/dy, -dA/dx) has magnitude b along (cos t, sin t) rotated by
// `turn` from the radius.
MeshData elementAt(double theta) {
  const double cx = 20 * std::cos(theta), cy = 20 * std::sin(theta);
  return MeshData{3,
                  1,
                  {static_cast<float>(cx - 1), static_cast<float>(cy - 1), static_cast<float>(cx + 2),
                   static_cast<float>(cy - 1), static_cast<float>(cx - 1), static_cast<float>(cy + 2)},
                  {0, 1, 2},
                  {kRegionAir}};
}

FieldFrame linearPotential(const MeshData& m, double bx, double by) {
  FieldFrame f;
  for (int i = 0; i < 3; ++i) {
    const double x = m.nodesXyMm[2 * i] * 1e-3, y = m.nodesXyMm[2 * i + 1] * 1e-3;
    f.az.push_back(static_cast<float>(-by * x + bx * y));  // dA/dy = bx, -dA/dx = by
  }
  return f;
}

TEST(FieldComponents, RadialFieldHasNoTangentialPart) {
  for (double theta : {0.3, 2.0, -2.5, -0.7}) {
    const MeshData m = elementAt(theta);
    // The centroid's angle, as the component uses it.
    const double t = std::atan2((m.nodesXyMm[1] + m.nodesXyMm[3] + m.nodesXyMm[5]) / 3.0,
                                (m.nodesXyMm[0] + m.nodesXyMm[2] + m.nodesXyMm[4]) / 3.0);
    const double b = 1.3;
    const FieldFrame f = linearPotential(m, b * std::cos(t), b * std::sin(t));
    const ElementAngles a = ElementAngles::of(m);
    EXPECT_NEAR(polarComponentValues(m, f, BFieldComponent::radial, a)[0], b, 1e-4) << theta;
    EXPECT_NEAR(polarComponentValues(m, f, BFieldComponent::tangential, a)[0], 0, 1e-4) << theta;
    // Turned a quarter: all tangential, and signed.
    const FieldFrame g = linearPotential(m, -b * std::sin(t), b * std::cos(t));
    EXPECT_NEAR(polarComponentValues(m, g, BFieldComponent::radial, a)[0], 0, 1e-4);
    EXPECT_NEAR(polarComponentValues(m, g, BFieldComponent::tangential, a)[0], b, 1e-4);
    const FieldFrame h = linearPotential(m, -b * std::cos(t), -b * std::sin(t));
    EXPECT_NEAR(polarComponentValues(m, h, BFieldComponent::radial, a)[0], -b, 1e-4);
  }
}

TEST(FieldComponents, DegenerateAndInconsistentElementsGiveZero) {
  const struct {
    const char* name;
    MeshData mesh;
    std::vector<float> az;
  } cases[] = {
      {"zero area", MeshData{3, 1, {0, 0, 1, 1, 2, 2}, {0, 1, 2}, {kRegionAir}}, {0, 1, 2}},
      {"node out of range", MeshData{3, 1, {0, 0, 1, 0, 0, 1}, {0, 1, 9}, {kRegionAir}}, {0, 1, 2}},
      {"no potentials", MeshData{3, 1, {0, 0, 1, 0, 0, 1}, {0, 1, 2}, {kRegionAir}}, {}},
  };
  for (const auto& c : cases) {
    FieldFrame f;
    f.az = c.az;
    const auto v = polarComponentValues(c.mesh, f, BFieldComponent::radial, ElementAngles::of(c.mesh));
    ASSERT_EQ(v.size(), 1u) << c.name;
    EXPECT_EQ(v[0], 0.0f) << c.name;
  }
}

// The viewer reads each iron's curve as the solve used it: the stator grade
// in stator iron, the rotor grade in rotor iron, laminated by the stacking
// factor, with the solver's interpolation and extension.
TEST(FieldPermeability, ByRegionOnEachIronsLaminatedCurve) {
  const SteelGrade& stator = steelByKey("M19_29G");
  const SteelGrade& rotor = steelByKey("Hiperco50");
  const MeshData m{3,
                   7,
                   {0, 0, 1, 0, 0, 1},
                   {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2},
                   {kRegionAir, kRegionCoil, kRegionMagnet, kRegionRotorIron, kRegionStatorIron, kRegionStatorIron,
                    kRegionStatorIron}};
  FieldFrame f;
  f.bmagT = {0.8f, 0.8f, 0.8f, 1.2f, 1.2f, 0.0f, 3.0f};
  const double k = 0.95;
  const LaminatedSteelCurve sc(stator, k), rc(rotor, k);
  const IronSteels irons{&stator, &rotor, k};
  const std::vector<float> mur = murValues(m, f, irons, 1.05);
  EXPECT_EQ(mur[0], 1.0f);
  EXPECT_EQ(mur[1], 1.0f);
  EXPECT_EQ(mur[2], 1.05f);
  EXPECT_EQ(mur[3], static_cast<float>(1.0 / (rc.nu(1.2f) * kMu0)));
  EXPECT_EQ(mur[4], static_cast<float>(1.0 / (sc.nu(1.2f) * kMu0)));
  EXPECT_GT(mur[3], 1.5f * mur[4]);  // cobalt iron is far from saturation at 1.2 T
  const std::vector<float> h = hValues(m, f, irons, 1.05);
  EXPECT_FLOAT_EQ(h[0], static_cast<float>(0.8f / kMu0 / 1000));
  EXPECT_FLOAT_EQ(h[4], static_cast<float>(sc.nu(1.2f) * 1.2f / 1000));
  EXPECT_EQ(h[5], 0.0f);
  // Beyond the table the field follows the last segment, not its last H.
  EXPECT_GT(h[6], 80.0f);  // the table ends at 80 kA/m
  // Without a rotor grade the rotor iron takes the stator's.
  EXPECT_EQ(murValues(m, f, IronSteels{&stator, nullptr, k}, 1.05)[3], mur[4]);
}

TEST(FieldPermeability, LaminatedCurve) {
  const SteelGrade& g = steelByKey("M800_50A");
  const struct {
    const char* name;
    double k, b, nu;
  } cases[] = {
      // k = 1: the grade's table itself, on the segment (0.85, 1.1)
      {.name = "on a segment", .k = 1.0, .b = 1.0, .nu = (125.0 + 0.15 / 0.25 * 55.0) / 1.0},
      {.name = "table point", .k = 1.0, .b = 1.6, .nu = 2500.0 / 1.6},
      // below 0.1 mT the solver evaluates at 0.1 mT on the first segment
      {.name = "field free", .k = 1.0, .b = 0.0, .nu = 55.0 / 0.25},
      // beyond the last point (2.1 T, 85000 A/m) the last segment goes on
      {.name = "extension", .k = 1.0, .b = 2.2, .nu = (85000.0 + 0.1 * 59000.0 / 0.2) / 2.2},
      // the whole stack at the last point: B = k B + (1 - k) mu0 H at H = 85000
      {.name = "laminated point",
       .k = 0.9,
       .b = 0.9 * 2.1 + 0.1 * kMu0 * 85000.0,
       .nu = 85000.0 / (0.9 * 2.1 + 0.1 * kMu0 * 85000.0)},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(LaminatedSteelCurve(g, c.k).nu(c.b), c.nu, 1e-9 * c.nu) << c.name;
  }
  // A factor the solver refuses gives vacuum.
  for (double bad : {0.0, -0.5, 1.5, std::nan("")}) EXPECT_EQ(LaminatedSteelCurve(g, bad).nu(1.0), 1.0 / kMu0) << bad;
  EXPECT_EQ(LaminatedSteelCurve(SteelGrade{}, 1.0).nu(1.0), 1.0 / kMu0);
}

TEST(FieldEddy, StepFromTheWaveforms) {
  const struct {
    const char* name;
    std::vector<double> time, angle;
    bool frames;
    double dt;
  } cases[] = {
      {.name = "time list", .time = {0.0, 0.001, 0.002, 0.003}, .angle = {0, 1, 2, 3}, .frames = true, .dt = 0.001},
      {.name = "angles: one turn",
       .time = {},
       .angle = {0, kPi / 2, kPi, 3 * kPi / 2},
       .frames = true,
       .dt = 1 / (3 * kPi / 2 / kPi / (2 * kPi) * 4)},
      {.name = "middle angle 0 divides by zero", .time = {}, .angle = {0.5, 0.0, 1.0}, .frames = true, .dt = 1.0},
      {.name = "falling angles give a negative step", .time = {}, .angle = {0, 1, -4}, .frames = true, .dt = 1.0},
      {.name = "falling time list", .time = {0.003, 0.0}, .angle = {}, .frames = true, .dt = 1.0},
      {.name = "no frames", .time = {}, .angle = {0, 1, 2}, .frames = false, .dt = 1.0},
      {.name = "nothing", .time = {}, .angle = {}, .frames = true, .dt = 1.0},
  };
  for (const auto& c : cases) {
    SimulationResult r;
    r.waveforms.timeS = c.time;
    r.waveforms.angleElecRad = c.angle;
    if (c.frames) r.fieldFrames = framesAt({0});
    EXPECT_NEAR(fieldStepDt(r), c.dt, 1e-12) << c.name;
  }
}

TEST(FieldEddy, FallbackFromTheNeighbouringFrames) {
  // Element 0 magnet, element 1 air.
  const MeshData m{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {kRegionMagnet, kRegionAir}};
  auto withAz = [](float a) {
    FieldFrame f;
    f.az = {a, a, a, a};
    return f;
  };
  const std::vector<FieldFrame> frames = {withAz(0.0f), withAz(1.0f), withAz(3.0f), withAz(7.0f)};
  // Displayed frame 0: next 1, previous 3 (wrapped): |1 - 7| / (2 · 0.5) · 2.
  const std::vector<float> j = fallbackEddyJ(m, frames, 0, 0.5, 2.0);
  EXPECT_FLOAT_EQ(j[0], 12.0f);
  EXPECT_EQ(j[1], 0.0f);
  EXPECT_FLOAT_EQ(fallbackEddyJ(m, frames, 5, 0.5, 2.0)[0], 6.0f);   // index 5 wraps to 1: |3 - 0|
  EXPECT_FLOAT_EQ(fallbackEddyJ(m, frames, -1, 0.5, 2.0)[0], 6.0f);  // -1 is frame 3: |0 - 3|
  EXPECT_FLOAT_EQ(fallbackEddyJ(m, frames, 0, 0.0, 2.0)[0], 6.0f);   // a step of 0 counts as 1
  for (int n : {0, 1, 2}) {
    const std::vector<FieldFrame> few(frames.begin(), frames.begin() + n);
    EXPECT_EQ(fallbackEddyJ(m, few, 0, 0.5, 2.0), (std::vector<float>{0, 0})) << n;
  }
}

TEST(FieldValues, MaximumOverEveryFrameIsKept) {
  auto r = std::make_shared<SimulationResult>();
  r->mesh = MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {kRegionMagnet, kRegionAir}};
  for (int k = 0; k < 3; ++k) {
    FieldFrame f = frameAt(120.0 * k, k);
    f.bmagT = {0.1f * static_cast<float>(k + 1), -2.5f * static_cast<float>(k == 1)};
    f.az = {0, 0, 0, 0};
    r->fieldFrames.push_back(f);
  }
  const std::shared_ptr<const SimulationResult> result = r;
  FieldValueSet set(result, &result->fieldFrames, FieldValueRequest{}, 0);
  EXPECT_DOUBLE_EQ(set.globalMax(), 2.5);  // by magnitude, from the middle frame
  // |B| is the frame's own list: the same object on every call.
  EXPECT_EQ(set.values(0).get(), &result->fieldFrames[0].bmagT);
  EXPECT_EQ(set.values(9).get(), &result->fieldFrames[2].bmagT);

  FieldValueRequest eddy;
  eddy.quantity = FieldQuantity::eddyJ;
  FieldValueSet zero(result, &result->fieldFrames, eddy, 0);
  EXPECT_DOUBLE_EQ(zero.globalMax(), 1e-9);  // constant potentials: no eddy currents

  // A request matches its own set only.
  EXPECT_TRUE(set.matches(result.get(), &result->fieldFrames, FieldValueRequest{}, 2));
  FieldValueRequest br;
  br.component = BFieldComponent::radial;
  EXPECT_FALSE(set.matches(result.get(), &result->fieldFrames, br, 0));
  EXPECT_TRUE(zero.matches(result.get(), &result->fieldFrames, eddy, 0));
  EXPECT_FALSE(zero.matches(result.get(), &result->fieldFrames, eddy, 1));  // the estimate follows the frame

  // No frames: a maximum of 1e-9 and empty values.
  const std::vector<FieldFrame> none;
  FieldValueSet empty(result, &none, FieldValueRequest{}, 0);
  EXPECT_DOUBLE_EQ(empty.globalMax(), 1e-9);
  EXPECT_TRUE(empty.values(0)->empty());
}

TEST(MeshHit, BarycentricToleranceAndLowerIndexFirst) {
  // Two triangles sharing the diagonal 0-2 of the unit square, and a
  // degenerate one in front of them.
  const MeshData m{5, 3, {0, 0, 1, 0, 1, 1, 0, 1, 2, 2}, {0, 1, 4, 0, 1, 2, 0, 2, 3}, {3, 3, 3}};
  const MeshData flat{5, 3, {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0}, {0, 1, 4, 0, 1, 2, 0, 2, 3}, {3, 3, 3}};
  const struct {
    double x, y;
    std::optional<int> hit;
  } cases[] = {
      {0.7, 0.2, 1},
      {0.2, 0.7, 2},
      {0.5, 0.5, 1},    // on the shared edge: the lower index
      {1.015, 0.5, 1},  // just outside, within 2 %
      {1.05, 0.5, std::nullopt},
      {-0.5, -0.5, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hitElement(flat, c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(hitElement(m, 0.7, 0.2), 0);  // a real element 0 wins where it covers the point
  EXPECT_EQ(hitElement(MeshData{}, 0, 0), std::nullopt);
  const MeshData bad{3, 1, {0, 0, 1, 0, 0, 1}, {0, 1, 5}, {3}};
  EXPECT_EQ(hitElement(bad, 0.2, 0.2), std::nullopt);
}

TEST(MeshFit, CentresAndInverts) {
  const MeshFit f = MeshFit::of(MeshBounds{0, 10, 0, 5}, 108, 108);
  EXPECT_DOUBLE_EQ(f.g, 10);
  EXPECT_DOUBLE_EQ(f.sx(0), 4);
  EXPECT_DOUBLE_EQ(f.sy(0), 54 + 25);
  EXPECT_DOUBLE_EQ(f.mmX(f.sx(7.5)), 7.5);
  EXPECT_DOUBLE_EQ(f.mmY(f.sy(1.25)), 1.25);
  const MeshFit line = MeshFit::of(MeshBounds{0, 10, 3, 3}, 108, 108);  // nodes on one line
  EXPECT_TRUE(std::isfinite(line.g));
  EXPECT_DOUBLE_EQ(line.g, 10);
}

}  // namespace
}  // namespace corvane
