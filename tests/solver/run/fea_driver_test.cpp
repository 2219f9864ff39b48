// Whole analyses through the exported interface, on coarse meshes: energy
// balance and symmetry of the waveforms, linearity, an analytic airgap
// field, skew sectors, the outer rotor's torque sign, the getters'
// contract and the rejection paths with their causes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

#include "run/fea_driver.h"
#include "halvik.h"
#include "logic/winding_logic.h"
#include "solver_test_support.h"
#include "support/build_kind.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The default design on a coarse mesh with few rotor steps.
FeaInput coarse(FeaInput in, int steps) {
  in.radial_layers = 9;
  in.airgap_layers = 2;
  in.rotor_steps = steps;
  return in;
}

// A result handle released on scope exit.
struct Analysis {
  void* h;
  explicit Analysis(const FeaInput& in, FeaProgressCallback cb = nullptr, void* user = nullptr)
      : h(fea_run(&in, cb, user)) {}
  ~Analysis() { fea_free(h); }
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;
  int n() const { return fea_n_steps(h); }
  std::vector<double> series(void (*get)(void*, double*)) const {
    std::vector<double> v(static_cast<size_t>(n()));
    get(h, v.data());
    return v;
  }
  const FeaRunStats& stats() const { return *fea_run_stats(h); }
};

double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::fmax(m, std::fabs(x));
  return m;
}

// Mean power converted from electrical to mechanical form, sum_j i_j dpsi_j/dt,
// from the reported back-EMF (e = -dpsi/dt) and the phase currents of each step.
double converted_power(const Analysis& r, const FeaInput& in) {
  const auto angle = r.series(fea_get_angle);
  const auto ea = r.series(fea_get_emf_a), eb = r.series(fea_get_emf_b), ec = r.series(fea_get_emf_c);
  const double gamma = fea_park_gamma(r.h);
  double p = 0;
  for (int k = 0; k < r.n(); ++k) {
    const double e[3] = {ea[k], eb[k], ec[k]};
    for (int j = 0; j < 3; ++j) {
      const double phi = angle[k] + gamma - j * 2 * kPi / 3;
      const double i = -in.iq_a * std::sin(phi) - in.id_a * std::cos(phi);
      p -= i * e[j];
    }
  }
  return p / r.n();
}

struct TopologyCase {
  const char* name;
  FeaInput (*input)();
};

void PrintTo(const TopologyCase& c, std::ostream* os) { *os << c.name; }

class Motoring : public ::testing::TestWithParam<TopologyCase> {};

// Positive q current motors either topology (torque on the rotor, in the
// direction the steps turn it), and the mean torque times the mechanical
// speed matches the electrical power the EMF and currents imply.
TEST_P(Motoring, PositiveTorqueAndEnergyBalance) {
  FeaInput in = coarse(GetParam().input(), 24);
  // The stress integral needs a few element layers across the gap; on the
  // coarsest meshes its error alone exceeds the few per cent checked here.
  in.radial_layers = 12;
  in.airgap_layers = 3;
  in.iq_a = 10;
  in.id_a = -3;
  Analysis r(in);
  ASSERT_NE(r.h, nullptr);
  const double t = fea_avg_torque(r.h);
  EXPECT_GT(t, 0.0) << GetParam().name;
  const double omega = in.speed_rpm * 2 * kPi / 60;
  const double p = converted_power(r, in);
  EXPECT_NEAR(t * omega, p, 0.06 * std::fabs(p)) << GetParam().name;
  EXPECT_EQ(r.stats().steps.unconverged + r.stats().extra.unconverged, 0);
  EXPECT_EQ(r.stats().steps.failed + r.stats().extra.failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Topologies, Motoring,
                         ::testing::Values(TopologyCase{"inner rotor", solver_test::default_input},
                                           TopologyCase{"outer rotor", solver_test::outer_rotor_input}),
                         [](const auto& row) { return std::string(row.param.name).substr(0, 5); });

TEST(FeaRun, HalfPeriodSymmetry) {
  // Half an electrical period turns the rotor by one pole pitch and
  // reverses the currents: same torque, flux linkage of opposite sign.
  // 8 steps keep every magnet edge off the element centroids.
  FeaInput in = coarse(solver_test::default_input(), 8);
  in.iq_a = 12;
  Analysis r(in);
  ASSERT_NE(r.h, nullptr);
  const auto t = r.series(fea_get_torque);
  const double tscale = max_abs(t);
  for (auto get : {fea_get_flux_a, fea_get_flux_b, fea_get_flux_c}) {
    const auto f = r.series(get);
    const double fscale = max_abs(f);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f[k], -f[k + 4], 1e-3 * fscale) << k;
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(t[k], t[k + 4], 2e-3 * tscale) << k;
}

TEST(FeaRun, LinearMaterialsScaleAndIgnoreTheWarmStart) {
  FeaInput in = coarse(solver_test::default_input(), 4);
  in.steel_nonlinear = 0;
  in.iq_a = 8;
  in.id_a = 2;
  Analysis one(in);
  FeaInput twice = in;
  twice.remanence_t *= 2;
  twice.iq_a *= 2;
  twice.id_a *= 2;
  Analysis two(twice);
  ASSERT_NE(one.h, nullptr);
  ASSERT_NE(two.h, nullptr);
  const auto f1 = one.series(fea_get_flux_a), f2 = two.series(fea_get_flux_a);
  const auto t1 = one.series(fea_get_torque), t2 = two.series(fea_get_torque);
  const double fs = max_abs(f1), ts = max_abs(t1);
  for (int k = 0; k < one.n(); ++k) {
    EXPECT_NEAR(f2[k], 2 * f1[k], 1e-5 * fs);
    EXPECT_NEAR(t2[k], 4 * t1[k], 1e-4 * ts);
  }
  // The same rotor positions reached from other warm starts, on the same
  // mesh (the step count shapes the rotor's mesh): a second skew sector
  // one step (45 degrees) ahead meets at step k the position of step
  // k + 1, coming from the first sector's solution. Open circuit, so the
  // currents of the steps do not differ.
  FeaInput idle = in;
  idle.iq_a = idle.id_a = 0;
  Analysis plain(idle);
  FeaInput ahead = idle;
  ahead.skew_sectors = 2;
  ahead.sector_angles_deg[1] = 45.0;
  Analysis skewed(ahead);
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(skewed.h, nullptr);
  ASSERT_EQ(fea_n_nodes(skewed.h), fea_n_nodes(plain.h));
  const auto tp = plain.series(fea_get_torque);
  std::vector<double> ts1(4);
  fea_get_sector_torque(skewed.h, 1, ts1.data());
  const double tps = max_abs(tp);
  const int nn = fea_n_nodes(plain.h);
  std::vector<double> ap(nn), as(nn);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(2 * ts1[k], tp[(k + 1) % 4], 1e-4 * tps) << k;
    ASSERT_EQ(fea_get_az(plain.h, (k + 1) % 4, ap.data()), 0);
    ASSERT_EQ(fea_get_sector_az(skewed.h, k, 1, as.data()), 0);
    const double scale = max_abs(ap);
    for (int i = 0; i < nn; ++i) ASSERT_NEAR(as[i], ap[i], 1e-5 * scale) << k << " node " << i;
  }
}

TEST(FeaRun, NearSlotlessAirgapFieldMatchesTheMagneticCircuit) {
  // Closed slots, very permeable linear iron, full-pitch radial magnets on
  // a large bore (radius 50 x the magnet), so that curvature is small:
  // under the pole centre B = Br hm / (hm + mu_r g).
  FeaInput in = solver_test::default_input();
  in.stator_outer_d_m = 0.44;
  in.stator_inner_d_m = 0.40;
  in.rotor_inner_d_m = 0.36;
  in.tooth_depth_m = 0.012;
  in.tooth_width_m = 0.012;
  in.tooth_tip_depth_m = 0.001;
  in.slots = 48;
  in.pole_pairs = 8;
  in.radial_layers = 24;
  in.airgap_layers = 3;
  in.rotor_steps = 1;
  in.steel_nonlinear = 0;
  in.steel_mu_r = 1e5;
  in.slot_opening_m = 1e-5;
  in.magnet_arc_deg = 180;
  in.magnet_type = 1;
  in.magnet_reduction = 0;
  Analysis r(in);
  ASSERT_NE(r.h, nullptr);
  const int ne = fea_n_elems(r.h), nn = fea_n_nodes(r.h);
  std::vector<double> nodes(2 * nn), bx(ne), by(ne);
  std::vector<int32_t> tris(3 * ne);
  fea_get_nodes(r.h, nodes.data());
  fea_get_tris(r.h, tris.data());
  ASSERT_EQ(fea_get_bfield(r.h, 0, bx.data(), by.data(), nullptr), 0);
  // Mean |B_r| of the airgap elements within 15 % of a pole pitch of a
  // pole centre (pole k centred at -pitch/2 + k pitch).
  const double r_bore = in.stator_inner_d_m / 2, g = in.airgap_m;
  const double pitch = kPi / in.pole_pairs;
  double sum = 0, area = 0;
  for (int e = 0; e < ne; ++e) {
    double cx = 0, cy = 0;
    for (int m = 0; m < 3; ++m) {
      cx += nodes[2 * tris[3 * e + m]] / 3;
      cy += nodes[2 * tris[3 * e + m] + 1] / 3;
    }
    const double rc = std::hypot(cx, cy);
    if (rc <= r_bore - g || rc >= r_bore) continue;
    const double phi = std::atan2(cy, cx);
    const double centre = -pitch / 2;  // pole 0
    double d = std::fmod(phi - centre, pitch);
    if (d < 0) d += pitch;
    if (d > pitch / 2) d -= pitch;
    if (std::fabs(d) > 0.15 * pitch) continue;
    const double br = bx[e] * std::cos(phi) + by[e] * std::sin(phi);
    sum += std::fabs(br);
    area += 1;
  }
  ASSERT_GT(area, 0);
  const double expected = in.remanence_t * in.magnet_height_m / (in.magnet_height_m + in.recoil_mu_r * g);
  EXPECT_NEAR(sum / area, expected, 0.02 * expected);
}

TEST(FeaRun, SkewSectorsAtOneAngleEqualTheUnskewedRun) {
  FeaInput in = coarse(solver_test::default_input(), 4);
  in.iq_a = 10;
  Analysis plain(in);
  FeaInput sk = in;
  sk.skew_sectors = 3;  // zero step, all explicit angles zero: 3 x L/3 at offset 0
  Analysis skewed(sk);
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(skewed.h, nullptr);
  EXPECT_EQ(fea_n_skew_sectors(skewed.h), 3);
  const auto t0 = plain.series(fea_get_torque), t1 = skewed.series(fea_get_torque);
  const auto f0 = plain.series(fea_get_flux_b), f1 = skewed.series(fea_get_flux_b);
  const double ts = max_abs(t0), fs = max_abs(f0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(t1[k], t0[k], 1e-3 * ts);
    EXPECT_NEAR(f1[k], f0[k], 1e-4 * fs);
  }
  EXPECT_NEAR(fea_avg_torque(skewed.h), fea_avg_torque(plain.h), 1e-3 * ts);
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(fea_sector_avg_torque(skewed.h, s), fea_avg_torque(plain.h) / 3, 1e-3 * ts);

  // Two sectors at one equal explicit angle: identical sector series and
  // fields, each half of the total.
  FeaInput same = in;
  same.skew_sectors = 2;
  same.sector_angles_deg[0] = same.sector_angles_deg[1] = 5.0;
  Analysis two(same);
  ASSERT_NE(two.h, nullptr);
  std::vector<double> s0(4), s1(4);
  fea_get_sector_torque(two.h, 0, s0.data());
  fea_get_sector_torque(two.h, 1, s1.data());
  const auto tt = two.series(fea_get_torque);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s0[k], s1[k], 1e-3 * ts);
    EXPECT_DOUBLE_EQ(tt[k], s0[k] + s1[k]);
  }
  const int nn = fea_n_nodes(two.h);
  std::vector<double> a0(nn), a1(nn), am(nn);
  ASSERT_EQ(fea_get_sector_az(two.h, 2, 0, a0.data()), 0);
  ASSERT_EQ(fea_get_sector_az(two.h, 2, 1, a1.data()), 0);
  ASSERT_EQ(fea_get_az(two.h, 2, am.data()), 0);
  const double as = max_abs(a0);
  for (int i = 0; i < nn; ++i) {
    EXPECT_NEAR(a0[i], a1[i], 1e-4 * as);
    EXPECT_DOUBLE_EQ(am[i], (a0[i] + a1[i]) / 2);  // az holds the sector mean
  }
}

struct OffsetCase {
  int n, p;
  double step_deg;
  std::vector<double> angles_deg;  // explicit angles (first entries)
  std::vector<double> expected_deg;
};

class SkewOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(SkewOffsets, MechanicalOffsets) {
  const OffsetCase c = GetParam();
  FeaInput in;
  std::memset(&in, 0, sizeof in);
  in.pole_pairs = c.p;
  in.skew_step_deg = c.step_deg;
  for (size_t i = 0; i < c.angles_deg.size(); ++i) in.sector_angles_deg[i] = c.angles_deg[i];
  double out[16];
  skew_offsets(in, c.n, out);
  for (int i = 0; i < 16; ++i) {
    const double e = i < static_cast<int>(c.expected_deg.size()) ? c.expected_deg[i] * kPi / 180 : 0.0;
    EXPECT_NEAR(out[i], e, 1e-15) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SkewOffsets,
    ::testing::Values(
        OffsetCase{.n = 3, .p = 4, .step_deg = 10.0, .angles_deg = {}, .expected_deg = {-2.5, 0.0, 2.5}},
        OffsetCase{.n = 2, .p = 4, .step_deg = 0.0, .angles_deg = {0.0, 5.0}, .expected_deg = {0.0, 5.0}},
        OffsetCase{.n = 2, .p = 4, .step_deg = 0.0, .angles_deg = {}, .expected_deg = {0.0, 0.0}},
        OffsetCase{
            .n = 1, .p = 4, .step_deg = 10.0, .angles_deg = {7.0}, .expected_deg = {0.0}},  // one sector: offset 0
        OffsetCase{.n = 4,
                   .p = 0,
                   .step_deg = 6.0,
                   .angles_deg = {},
                   .expected_deg = {-9.0, -3.0, 3.0, 9.0}}));  // p = 0: step unchanged

TEST(FeaRun, ProgressAndClampedSettings) {
  FeaInput in = coarse(solver_test::default_input(), 0);  // 0 steps become 30
  in.coil_pitch = 0;
  in.parallel_paths = 0;
  in.radial_layers = 9;
  std::vector<double> fractions;
  auto cb = [](double f, void* u) { static_cast<std::vector<double>*>(u)->push_back(f); };
  Analysis r(in, cb, &fractions);
  ASSERT_NE(r.h, nullptr);
  ASSERT_EQ(r.n(), 30);
  ASSERT_EQ(fractions.size(), 30u);
  for (int k = 0; k < 30; ++k) EXPECT_DOUBLE_EQ(fractions[k], (k + 1) / 30.0);
  const auto angle = r.series(fea_get_angle);
  for (int k = 0; k < 30; ++k) EXPECT_NEAR(angle[k], 2 * kPi * k / 30, 1e-12);
  // An even step count: the first half period is solved, the second derived.
  EXPECT_EQ(r.stats().steps.solves, 15);
  EXPECT_EQ(r.stats().derived_steps, 15);
  EXPECT_EQ(r.stats().extra.solves, 5);  // open circuit + four inductance solves
  EXPECT_GT(fea_ld_incremental(r.h), 0.0);
  EXPECT_GT(fea_lq_incremental(r.h), 0.0);
  // Zero current: the Park angle makes the open-circuit flux lie on d.
  EXPECT_NEAR(fea_avg_torque(r.h), fea_avg_torque_vw(r.h), 0.0);
  EXPECT_EQ(fea_torque_ripple(r.h), fea_torque_vw_ripple(r.h));
}

TEST(FeaRun, TwoStepsGiveZeroEmfAndZeroSpeedUsesOneSecond) {
  FeaInput in = coarse(solver_test::default_input(), 2);
  Analysis r(in);
  ASSERT_NE(r.h, nullptr);
  for (double e : r.series(fea_get_emf_a)) EXPECT_EQ(e, 0.0);

  FeaInput still = coarse(solver_test::default_input(), 4);
  still.speed_rpm = 0;
  Analysis s(still);
  ASSERT_NE(s.h, nullptr);
  const auto f = s.series(fea_get_flux_a), e = s.series(fea_get_emf_a);
  // T = 1 s: four samples hold the fundamental a cos + b sin with a = (f0 -
  // f2) / 2, whose -d/dt at t = T/4 is 2 pi a.
  EXPECT_NEAR(e[1], kPi * (f[0] - f[2]), 1e-12 * std::fabs(f[0] - f[2]) + 1e-15);
}

// The back-EMF of a flux linkage with known harmonics is its exact
// derivative at every step count, however high the harmonic, up to the
// highest the samples resolve; a difference quotient would read the 13th
// 56 % low at 40 steps. The period follows the speed, and a standstill
// stands in 1 s.
TEST(BackEmf, ExactDerivativeOfKnownHarmonics) {
  struct Harmonic {
    int order;
    double amplitude, phase;
  };
  for (int32_t steps : {40, 200}) {
    const std::vector<Harmonic> harmonics = {
        {1, 0.21, 0.3},    {3, 0.02, -1.1},  {5, 0.011, 2.0},           {7, 0.006, 0.7},
        {11, 0.003, -2.5}, {13, 0.002, 1.4}, {steps / 2 - 1, 1e-4, 0.9}};
    for (const double speed : {1500.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << steps << " steps at " << speed << " rpm");
      const int32_t p = 4;
      const double period = speed > 0 ? 60.0 / (p * speed) : 1.0;
      const double omega = 2 * kPi / period;
      std::vector<double> psi(3 * steps), emf(3 * steps, -1.0), expected(3 * steps, 0.0);
      for (int j = 0; j < 3; ++j) {
        for (int32_t k = 0; k < steps; ++k) {
          const double t = period * k / steps;
          double v = 0.05 * (j + 1);  // a constant part has no EMF
          double e = 0.0;
          for (const Harmonic& h : harmonics) {
            const double arg = h.order * (omega * t - j * 2 * kPi / 3) + h.phase;
            v += h.amplitude * std::cos(arg);
            e += h.amplitude * h.order * omega * std::sin(arg);  // -d/dt
          }
          psi[j * steps + k] = v;
          expected[j * steps + k] = e;
        }
      }
      FeaResultRecord record{};
      record.pole_pairs = p;
      record.result.n_steps = steps;
      record.result.flux_a = psi.data();
      record.result.flux_b = psi.data() + steps;
      record.result.flux_c = psi.data() + 2 * steps;
      record.result.emf_a = emf.data();
      record.result.emf_b = emf.data() + steps;
      record.result.emf_c = emf.data() + 2 * steps;
      derive_back_emf(record, speed);
      const double peak = 0.21 * omega;
      for (int32_t k = 0; k < 3 * steps; ++k) ASSERT_NEAR(emf[k], expected[k], 1e-12 * peak) << k;
    }
  }
}

TEST(FeaRun, GettersOfOneSectorResultAndBadIndices) {
  FeaInput in = coarse(solver_test::default_input(), 3);
  Analysis r(in);
  ASSERT_NE(r.h, nullptr);
  const int nn = fea_n_nodes(r.h), ne = fea_n_elems(r.h);
  EXPECT_EQ(fea_n_skew_sectors(r.h), 1);
  std::vector<double> a(nn), sa(nn), b(ne), sb(ne);
  ASSERT_EQ(fea_get_az(r.h, 1, a.data()), 0);
  ASSERT_EQ(fea_get_sector_az(r.h, 1, 0, sa.data()), 0);
  EXPECT_EQ(a, sa);
  ASSERT_EQ(fea_get_bfield(r.h, 1, nullptr, nullptr, b.data()), 0);
  ASSERT_EQ(fea_get_sector_bfield(r.h, 1, 0, nullptr, nullptr, sb.data()), 0);
  EXPECT_EQ(b, sb);
  std::vector<double> untouched(nn, 42.0);
  EXPECT_EQ(fea_get_az(r.h, 3, untouched.data()), 1);
  EXPECT_EQ(fea_get_az(r.h, -1, untouched.data()), 1);
  EXPECT_EQ(fea_get_sector_az(r.h, 0, 1, untouched.data()), 1);
  for (double v : untouched) EXPECT_EQ(v, 42.0);
  EXPECT_EQ(fea_sector_avg_torque(r.h, 1), 0.0);
}

// Fundamental (complex amplitude) of a series sampled over one period.
std::complex<double> fundamental(const std::vector<double>& v) {
  std::complex<double> s = 0;
  for (size_t k = 0; k < v.size(); ++k) s += v[k] * std::polar(1.0, -2 * kPi * k / v.size());
  return s * (2.0 / v.size());
}

struct Balance {
  double spread = 1;       // (max - min) / max of the three fundamentals
  double angle_err = 180;  // largest deviation of a separation from 120 degrees
};

// Open-circuit flux linkage of a single-layer winding, 6 steps, coarse mesh.
Balance phase_balance(FeaInput in, int slots, int pole_pairs, int pitch) {
  in = coarse(in, 6);
  in.slots = slots;
  in.pole_pairs = pole_pairs;
  in.layers = 1;
  in.coil_pitch = pitch;
  in.steel_nonlinear = 0;
  const double slot_pitch = kPi * in.stator_inner_d_m / slots;
  in.tooth_width_m = 0.5 * slot_pitch;
  in.slot_opening_m = 0.25 * slot_pitch;
  Analysis r(in);
  Balance b;
  if (r.h == nullptr) return b;
  std::complex<double> f[3] = {fundamental(r.series(fea_get_flux_a)), fundamental(r.series(fea_get_flux_b)),
                               fundamental(r.series(fea_get_flux_c))};
  const double hi = std::max({std::abs(f[0]), std::abs(f[1]), std::abs(f[2])});
  const double lo = std::min({std::abs(f[0]), std::abs(f[1]), std::abs(f[2])});
  b.spread = hi > 0 ? (hi - lo) / hi : 1;
  b.angle_err = 0;
  for (int j = 0; j < 3; ++j)
    b.angle_err = std::max(b.angle_err, std::fabs(std::fabs(std::arg(f[j] / f[(j + 1) % 3])) * 180 / kPi - 120));
  return b;
}

struct WindingCase {
  int slots, pole_pairs, pitch;
};

// The layout rates the coil sides the solver winds: a 36-slot / 6-pole
// single layer of pitch 5 (18 coils) against the full-pitch double layer
// (36 coils, both halves of a slot in one phase, so that the two differ only
// in the sides laid), the open-circuit flux linkage's fundamentals are in the
// ratio of coils x kw1: 18 x 0.966 / (36 x 0.966) = 0.5, where kd kp for the
// single layer (0.933) would give 0.483.
TEST(FeaRun, SingleLayerFluxFollowsTheLaidWindingFactor) {
  double fundamentals[2] = {0, 0};
  const int layers[2] = {1, 2};
  const int pitches[2] = {5, 6};
  for (int i = 0; i < 2; ++i) {
    FeaInput in = coarse(solver_test::default_input(), 6);
    in.slots = 36;
    in.pole_pairs = 3;
    in.layers = layers[i];
    in.coil_pitch = pitches[i];
    in.steel_nonlinear = 0;
    const double slot_pitch = kPi * in.stator_inner_d_m / in.slots;
    in.tooth_width_m = 0.5 * slot_pitch;
    in.slot_opening_m = 0.25 * slot_pitch;
    Analysis r(in);
    ASSERT_NE(r.h, nullptr);
    fundamentals[i] = std::abs(fundamental(r.series(fea_get_flux_a)));
  }
  const double kwSingle = corvane::computeWinding(36, 3, 5, corvane::WindingLayers::single, 1).kw.at(1);
  const double kwDouble = corvane::computeWinding(36, 3, 6, corvane::WindingLayers::double_, 1).kw.at(1);
  const double expected = 18 * kwSingle / (36 * kwDouble);
  EXPECT_NEAR(expected, 0.5, 1e-12);
  EXPECT_NEAR(fundamentals[0] / fundamentals[1], expected, 0.003 * expected);
}

class SingleLayer : public ::testing::TestWithParam<WindingCase> {};

// Single-layer windings whose smallest sector holds an odd number of slots,
// on the default cross-section: open-circuit flux linkage of three equal
// phases 120 degrees apart (on the smallest sector the amplitudes differed
// by 40 to 70 per cent).
TEST_P(SingleLayer, PhasesAreBalanced) {
  const WindingCase c = GetParam();
  const Balance b = phase_balance(solver_test::default_input(), c.slots, c.pole_pairs, c.pitch);
  EXPECT_LT(b.spread, 0.01);
  EXPECT_LT(b.angle_err, 1.0);
}

INSTANTIATE_TEST_SUITE_P(OddSectors, SingleLayer,
                         ::testing::Values(WindingCase{36, 4, 5}, WindingCase{18, 4, 1}, WindingCase{18, 8, 1}),
                         [](const auto& row) {
                           return std::to_string(row.param.slots) + "s" + std::to_string(2 * row.param.pole_pairs) +
                                  "p";
                         });

// Every slot/pole pair up to 96 slots that the application calls a feasible
// single-layer winding, with its pitch, on a cross-section whose bore grows
// with the pole count (pole pitch at least 10 mm, the default radial
// build), so that the coarsest mesh still resolves a pole: the phases'
// fundamentals agree within 1 % and lie 120 degrees apart within 1 degree.
// Sanitizer builds take the pairs up to 24 slots. Each pair is a case of its
// own, so that the test runner spreads them over the cores.
std::vector<WindingCase> feasible_single_layer_pairs() {
  const int max_slots = corvane::testing::sanitizedBuild() ? 24 : 96;
  std::vector<WindingCase> pairs;
  for (int q = 1; q <= max_slots; ++q)
    for (int p = 1; p < q; ++p) {
      if (!corvane::isWindingFeasible(q, p)) continue;
      const int pitch = corvane::singleLayerPitch(q, 2 * p);
      if (!corvane::singleLayerPitchFeasible(q, p, pitch)) continue;
      pairs.push_back({q, p, pitch});
    }
  return pairs;
}

class SingleLayerWindings : public ::testing::TestWithParam<WindingCase> {};

TEST(SingleLayerWindingPairs, SomePairIsFeasible) { EXPECT_FALSE(feasible_single_layer_pairs().empty()); }

TEST_P(SingleLayerWindings, EveryFeasiblePairIsBalanced) {
  const WindingCase c = GetParam();
  FeaInput in = solver_test::default_input();
  const double bore_r = std::max(in.stator_inner_d_m / 2, 2 * c.pole_pairs * 0.010 / (2 * kPi));
  const double build = (in.stator_outer_d_m - in.stator_inner_d_m) / 2;
  in.stator_inner_d_m = 2 * bore_r;
  in.stator_outer_d_m = 2 * (bore_r + build);
  in.rotor_inner_d_m = 2 * (bore_r - in.airgap_m - in.magnet_height_m - 0.010);
  const Balance b = phase_balance(in, c.slots, c.pole_pairs, c.pitch);
  EXPECT_LT(b.spread, 0.01);
  EXPECT_LT(b.angle_err, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SingleLayerWindings, ::testing::ValuesIn(feasible_single_layer_pairs()),
                         [](const auto& row) {
                           return std::to_string(row.param.slots) + "s" + std::to_string(2 * row.param.pole_pairs) +
                                  "p";
                         });

// The torque waveform at the default mesh (32 radial, 6 airgap layers, 30
// steps). The rotor's magnet band is meshed so that each rotor step maps its
// element edges onto element edges, so no staircase noise of magnet edges
// crossing elements enters the torque.
double peak_to_peak(const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

TEST(FeaRun, CoggingCarriesOnlySlottingOrders) {
  // 24 slots, 8 poles: slotting orders are the multiples of 6 per
  // electrical period; every other order came from the staircase (up to
  // 11 % of the largest on the relabelled fixed mesh).
  FeaInput in = solver_test::default_input();
  in.pole_pairs = 4;
  in.coil_pitch = 3;
  Analysis r(in);
  ASSERT_NE(r.h, nullptr);
  const auto t = r.series(fea_get_torque);
  const int n = r.n();
  std::vector<double> amp(n / 2, 0.0);
  for (int k = 1; k < n / 2; ++k) {
    std::complex<double> s = 0;
    for (int i = 0; i < n; ++i) s += t[i] * std::polar(1.0, -2 * kPi * k * i / n);
    amp[k] = std::abs(s);
  }
  const double largest = *std::max_element(amp.begin(), amp.end());
  ASSERT_GT(largest, 0.0);
  for (int k = 1; k < n / 2; ++k) {
    if (k % 6 != 0) {
      EXPECT_LT(amp[k], 0.05 * largest) << "order " << k;
    }
  }
}

// The cogging torque of the default design at the default mesh against the
// converged figure: the same no-load 120-step analysis at 256 radial layers
// gives a peak-to-peak of 0.3095 N m (cogging_bench agrees). With the stator
// meshed at the radial step up to the bore, the default mesh gave twice that.
TEST(FeaRun, CoggingAtTheDefaultMeshIsNearTheConvergedFigure) {
  if (corvane::testing::sanitizedBuild())
    GTEST_SKIP() << "optimised builds only (a 120-step analysis at the default mesh)";
  constexpr double converged = 0.3095;
  FeaInput in = solver_test::default_input();
  in.rotor_steps = 120;
  Analysis idle(in);
  ASSERT_NE(idle.h, nullptr);
  EXPECT_NEAR(peak_to_peak(idle.series(fea_get_torque)), converged, 0.2 * converged);
}

// The loaded ripple at the default mesh (32 radial, 6 airgap layers, 40
// steps) against the same run refined three times over in both layer
// counts: the mesher grades the tooth tips, slot openings and magnet tops
// from the airgap step, and a stator and magnets meshed at the coarse step
// there read the ripple 5-19 % high on the machines measured.
TEST(FeaRun, RippleAtTheDefaultMeshIsWithinThreePercentOfARefinedRun) {
  if (corvane::testing::sanitizedBuild()) GTEST_SKIP() << "optimised builds only (a refined 40-step analysis)";
  FeaInput in = solver_test::default_input();
  in.rotor_steps = 40;
  in.iq_a = 20;
  FeaInput fine = in;
  fine.radial_layers = 3 * in.radial_layers;
  fine.airgap_layers = 3 * in.airgap_layers;
  Analysis coarse_run(in), fine_run(fine);
  ASSERT_NE(coarse_run.h, nullptr);
  ASSERT_NE(fine_run.h, nullptr);
  const double reference = peak_to_peak(fine_run.series(fea_get_torque));
  EXPECT_NEAR(peak_to_peak(coarse_run.series(fea_get_torque)), reference, 0.03 * reference);
}

TEST(FeaRun, DefaultDesignNoLoadAndLoadFigures) {
  if (corvane::testing::sanitizedBuild())
    GTEST_SKIP() << "optimised builds only (two full analyses at the default mesh)";
  // No load: the mean torque vanishes against the cogging swing (2.1 %
  // of it on the relabelled fixed mesh).
  Analysis idle(solver_test::default_input());
  ASSERT_NE(idle.h, nullptr);
  const double swing = peak_to_peak(idle.series(fea_get_torque));
  EXPECT_GT(swing, 0.0);
  EXPECT_LT(std::fabs(fea_avg_torque(idle.h)), 0.02 * swing);
  // Load: mean torque, flux linkage and back-EMF fundamentals keep their
  // figures of the fixed-mesh relabelling within 0.5 %.
  FeaInput in = solver_test::default_input();
  in.iq_a = 10;
  Analysis load(in);
  ASSERT_NE(load.h, nullptr);
  EXPECT_NEAR(fea_avg_torque(load.h), 6.423345, 0.005 * 6.423345);
  const double psi1 = std::abs(fundamental(load.series(fea_get_flux_a)));
  const double e1 = std::abs(fundamental(load.series(fea_get_emf_a)));
  EXPECT_NEAR(psi1, 0.219401, 0.005 * 0.219401);
  EXPECT_NEAR(e1, 137.854, 0.005 * 137.854);
  // The EMF is the flux linkage's exact derivative: its fundamental is the
  // electrical angular frequency times psi's (the 30-step central difference
  // read it 0.73 % low).
  const double omega = 2 * kPi * in.pole_pairs * in.speed_rpm / 60;
  EXPECT_NEAR(e1, omega * psi1, 1e-9 * e1);
}

// A run that gives no handle keeps why, one cause per kind of failure.
struct RejectedCase {
  const char* name;
  void (*spoil)(FeaInput&);
  FeaRunStatus expected;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

const RejectedCase kRejected[] = {
    {.name = "no_slots", .spoil = [](FeaInput& in) { in.slots = 0; }, .expected = FEA_RUN_DEGENERATE_GEOMETRY},
    {.name = "no_pole_pairs",
     .spoil = [](FeaInput& in) { in.pole_pairs = 0; },
     .expected = FEA_RUN_DEGENERATE_GEOMETRY},
    {.name = "negative_airgap",
     .spoil = [](FeaInput& in) { in.airgap_m = -0.001; },
     .expected = FEA_RUN_DEGENERATE_GEOMETRY},
    {.name = "nan_current",
     .spoil = [](FeaInput& in) { in.iq_a = std::numeric_limits<double>::quiet_NaN(); },
     .expected = FEA_RUN_INVALID_INPUT},
    {.name = "infinite_airgap",
     .spoil = [](FeaInput& in) { in.airgap_m = std::numeric_limits<double>::infinity(); },
     .expected = FEA_RUN_INVALID_INPUT},
    {.name = "mesh_beyond_its_limit",
     .spoil = [](FeaInput& in) { in.radial_layers = 1000000; },
     .expected = FEA_RUN_MESH_TOO_LARGE},
    {.name = "fields_beyond_memory",
     .spoil = [](FeaInput& in) { in.rotor_steps = 2000000000; },
     .expected = FEA_RUN_MESH_TOO_LARGE},
    // A negative permeability would make the system indefinite, and a
    // finite remanence of 1e308 T overflow the source: neither is a
    // material, and both are refused with the record's other values before
    // any mesh is built.
    {.name = "negative_permeability",
     .spoil =
         [](FeaInput& in) {
           in.steel_nonlinear = 0;
           in.steel_mu_r = -1000.0;
         },
     .expected = FEA_RUN_INVALID_INPUT},
    {.name = "overflowing_remanence",
     .spoil = [](FeaInput& in) { in.remanence_t = 1e308; },
     .expected = FEA_RUN_INVALID_INPUT},
};

class Rejected : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(Rejected, GivesNoHandleNoProgressAndItsCause) {
  const RejectedCase& c = GetParam();
  int calls = 0;
  auto cb = [](double, void* u) { ++*static_cast<int*>(u); };
  FeaInput in = coarse(solver_test::default_input(), 4);
  c.spoil(in);
  EXPECT_EQ(fea_run(&in, cb, &calls), nullptr);
  EXPECT_EQ(fea_run_last_status(), c.expected);
  EXPECT_EQ(calls, 0);
  // The same cause through the internal entry, and a good run afterwards
  // clears it.
  EXPECT_EQ(run_field_analysis(in, nullptr, nullptr), nullptr);
  EXPECT_EQ(fea_run_last_status(), c.expected);
  const Analysis good(coarse(solver_test::default_input(), 2));
  ASSERT_NE(good.h, nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_OK);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Rejected, ::testing::ValuesIn(kRejected),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FeaRun, RejectedCallsAndTablesNameTheirCause) {
  int calls = 0;
  auto cb = [](double, void* u) { ++*static_cast<int*>(u); };
  EXPECT_EQ(fea_run(nullptr, cb, &calls), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
  EXPECT_EQ(fea_run_stats(nullptr), nullptr);

  // A table that does not start at the origin, through the export and
  // through the options (which the analysis checks itself).
  const FeaInput in = coarse(solver_test::default_input(), 2);
  const double b[] = {0.1, 1.0, 2.0}, h[] = {10.0, 100.0, 10000.0};
  EXPECT_EQ(fea_run_bh(&in, b, h, 3, b, h, 3, cb, &calls), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
  const BhTable table{b, h, 3};
  FeaRunOptions options;
  options.stator_iron = &table;
  options.rotor_iron = &table;
  EXPECT_EQ(run_field_analysis(in, cb, &calls, options), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
  EXPECT_EQ(calls, 0);

  // Each thread keeps the status of its own last run.
  FeaRunStatus other = FEA_RUN_OK;
  std::thread([&other] {
    FeaInput bad = coarse(solver_test::default_input(), 2);
    bad.slots = 0;
    EXPECT_EQ(fea_run(&bad, nullptr, nullptr), nullptr);
    other = fea_run_last_status();
  }).join();
  EXPECT_EQ(other, FEA_RUN_DEGENERATE_GEOMETRY);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
}

// A caller's cancel poll reaches the mesher and the field solves: the run
// ends without a handle, FEA_RUN_CANCELLED, and the poll is not called
// again after the answer that stopped it. Counted in polls, never timed.
struct CancelCounts {
  int polls = 0;
  int reports = 0;
  int cancel_at_poll = 0;  // 0: not by count
  bool cancel_after_report = false;
  int polls_after_cancel = 0;
  bool cancelled = false;
};

int32_t cancel_poll(void* user) {
  auto* c = static_cast<CancelCounts*>(user);
  if (c->cancelled) ++c->polls_after_cancel;
  ++c->polls;
  c->cancelled =
      (c->cancel_at_poll != 0 && c->polls >= c->cancel_at_poll) || (c->cancel_after_report && c->reports > 0);
  return c->cancelled ? 1 : 0;
}

void cancel_report(double, void* user) { ++static_cast<CancelCounts*>(user)->reports; }

TEST(FeaRun, CancelReachesTheMesherAndTheSolves) {
  const FeaInput in = coarse(solver_test::default_input(), 4);
  // Never cancelled: the result of fea_run, and the mesher polled.
  CancelCounts never;
  void* h = fea_run_cancellable(&in, cancel_report, cancel_poll, &never);
  ASSERT_NE(h, nullptr);
  const Analysis plain(in);
  EXPECT_EQ(fea_avg_torque(h), fea_avg_torque(plain.h));
  EXPECT_EQ(never.reports, 4);
  EXPECT_GE(never.polls, 1);
  fea_free(h);

  // Cancelled at the third poll: inside the mesher, before any solve.
  CancelCounts early{.cancel_at_poll = 3};
  EXPECT_EQ(fea_run_cancellable(&in, cancel_report, cancel_poll, &early), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_CANCELLED);
  EXPECT_EQ(early.polls, 3);
  EXPECT_EQ(early.reports, 0);

  // Cancelled once a step has been reported: among the solves.
  CancelCounts late{.cancel_after_report = true};
  EXPECT_EQ(fea_run_cancellable(&in, cancel_report, cancel_poll, &late), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_CANCELLED);
  EXPECT_TRUE(late.cancelled);
  EXPECT_GE(late.reports, 1);
  EXPECT_EQ(late.polls_after_cancel, 0);

  // A null poll is fea_run.
  void* h2 = fea_run_cancellable(&in, nullptr, nullptr, nullptr);
  EXPECT_NE(h2, nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_OK);
  fea_free(h2);
  EXPECT_EQ(fea_run_cancellable(nullptr, nullptr, cancel_poll, &never), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
}

}  // namespace
