// The irons on their own B-H tables: fea_run keeps its figures, the run on
// tables checks them and laminates them by the stacking factor, and the d
// axis of a skewed rotor lies at the centre of its skew span.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "run/fea_driver.h"
#include "logic/field_quantities.h"
#include "halvik.h"
#include "field/material.h"
#include "models/material_db.h"
#include "solver_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

FeaInput coarse(FeaInput in, int steps) {
  in.radial_layers = 9;
  in.airgap_layers = 2;
  in.rotor_steps = steps;
  return in;
}

// A grade's table as the two arrays the export reads.
struct Table {
  std::vector<double> b, h;
  static Table of(const corvane::SteelGrade& g) {
    Table t;
    for (const corvane::BhPoint& p : g.bhCurve) {
      t.b.push_back(p.b);
      t.h.push_back(p.h);
    }
    return t;
  }
  static Table builtin() {
    MaterialRecord m;
    EXPECT_EQ(material_builtin_steel(m), MATERIAL_OK);
    Table t{{m.b_table, m.b_table + m.n_points}, {m.h_table, m.h_table + m.n_points}};
    material_free_tables(&m);
    return t;
  }
  int32_t n() const { return static_cast<int32_t>(b.size()); }
  BhTable view() const { return {b.data(), h.data(), n()}; }
};

const Table& grade(const char* key) {
  static std::vector<std::pair<std::string, std::unique_ptr<Table>>> tables;
  for (auto& [k, t] : tables)
    if (k == key) return *t;
  tables.emplace_back(key, std::make_unique<Table>(Table::of(corvane::steelByKey(key))));
  return *tables.back().second;
}

struct Handle {
  void* h = nullptr;
  explicit Handle(void* handle) : h(handle) {}
  ~Handle() { fea_free(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  std::vector<double> series(void (*get)(void*, double*)) const {
    std::vector<double> v(static_cast<size_t>(fea_n_steps(h)));
    get(h, v.data());
    return v;
  }
};

void* run_bh(const FeaInput& in, const Table& stator, const Table& rotor, FeaProgressCallback cb = nullptr,
             void* user = nullptr) {
  return fea_run_bh(&in, stator.b.data(), stator.h.data(), stator.n(), rotor.b.data(), rotor.h.data(), rotor.n(), cb,
                    user);
}

// FNV-1a over the bytes of every series, field and scalar a result reports.
uint64_t result_hash(void* h) {
  uint64_t x = 1469598103934665603ull;
  auto add = [&x](const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      x ^= c[i];
      x *= 1099511628211ull;
    }
  };
  const int32_t steps = fea_n_steps(h), nodes = fea_n_nodes(h), elems = fea_n_elems(h);
  std::vector<double> s(static_cast<size_t>(steps));
  for (auto get : {fea_get_angle, fea_get_torque, fea_get_torque_vw, fea_get_flux_a, fea_get_flux_b, fea_get_flux_c,
                   fea_get_emf_a, fea_get_emf_b, fea_get_emf_c}) {
    get(h, s.data());
    add(s.data(), s.size() * sizeof(double));
  }
  std::vector<double> az(static_cast<size_t>(nodes)), bx(static_cast<size_t>(elems)), by(bx), bm(bx);
  for (int32_t k = 0; k < steps; ++k) {
    EXPECT_EQ(fea_get_az(h, k, az.data()), 0);
    EXPECT_EQ(fea_get_bfield(h, k, bx.data(), by.data(), bm.data()), 0);
    for (const auto* v : {&az, &bx, &by, &bm}) add(v->data(), v->size() * sizeof(double));
  }
  return x;
}

// A figure as recorded and how far it may move, relative to it, before it
// counts as moved; within that a change of its bits still fails, after all
// the figures, and so does the hash.
struct Figure {
  double value;
  double rel_tol;
};

// fea_run's figures on the built-in curve, bit for bit. The irons' own
// tables are a separate export and the d axis at the skew centre leaves an
// unskewed rotor where it was, so neither may move them. (Captured with the
// full Newton step; the damped step they replaced gave figures within the
// Newton tolerance of these. The outer rotor's mesh is large enough for
// the supernodal factorisation, whose own rounding moved its figures by
// at most 3.3e-13 relative when it replaced the up-looking one there, and
// by at most 3.0e-13 when its multifrontal form, which sums in another
// order, replaced the left-looking one, and by at most 3.6e-13 when kernels
// of its own, which sum some blocks in another order, replaced Eigen's.
// The lengthened guarded step and the stop on the bound of the error left
// moved them by at most 5.9e-6 relative, the default design's Park angle,
// and the line search of the guarded step by at most 5.9e-6 again, the
// same angle. The outer rotor's shaft circle carrying A = 0, as its yoke's
// inner edge, moved its figures by at most 1.9e-4 relative. The mesh graded
// from the airgap on both sides (tooth tips, slot openings, magnet tops)
// moved the default design's mean torque by -1.9 % and the outer rotor's by
// -0.2 % at these coarse settings, 9 radial and 2 airgap layers. The hash also
// covers the back-EMF, which the exact derivative of the flux linkage
// replaced; every figure checked here stayed. The slot as drawn (chamfer,
// straight bottom and fillets for both topologies; the outer rotor's tooth
// tips, where its slots had been open to the body's width) moved the
// default design's mean torque by +1.9 %, Ld -9.6 % and Lq -5.5 %, and the
// outer rotor's mean torque by -9.5 %, Ld +32 % and Lq +15 %. An outer
// rotor's rings whole per slot pitch, its opening corners graded and its
// bore circle at half the bore step moved its mean torque by +0.10 %, Ld by
// +0.07 % and Lq by -0.38 %. Its magnet band's lines at three times the
// first ring spacing, its bore circle at the bore step and its stator grown
// faster moved its mean torque by -0.13 %, Ld by -3.5 % and Lq by -3.0 % at
// these coarse settings; at the default ones Ld and Lq came 0.7 % and 0.2 %
// short of a mesh three times finer where they had come 1.4 % and 0.9 %
// short.)
struct Golden {
  const char* name;
  FeaInput in;
  Figure avg, gamma, ld, lq, torque0, flux_a0;
  uint64_t hash;
};

FeaInput loaded(FeaInput in, double id, double iq) {
  in = coarse(in, 6);
  in.id_a = id;
  in.iq_a = iq;
  return in;
}

const Golden kGolden[] = {
    {.name = "default design",
     .in = loaded(solver_test::default_input(), 0, 30),
     .avg = {0x1.2428c2fc5d19bp+4, 1e-9},
     .gamma = {0x1.0d8fda9f0051fp-2, 1e-9},
     .ld = {0x1.800c7a320acp-9, 1e-9},
     .lq = {0x1.cbdf13875d84bp-9, 1e-9},
     .torque0 = {0x1.22fa9d2d0fdcfp+4, 1e-9},
     .flux_a0 = {0x1.3699bb83d3584p-3, 1e-9},
     .hash = 0x8e82aab2c0c02dc4ull},
    {.name = "outer rotor",
     .in = loaded(solver_test::outer_rotor_input(), -5, 30),
     .avg = {0x1.a1ffd0b07d6d3p+3, 1e-9},
     .gamma = {0x1.0d6141f509b39p-2, 1e-9},
     .ld = {0x1.25f2fdd726b16p-9, 1e-9},
     .lq = {0x1.afd6329400f56p-9, 1e-9},
     .torque0 = {0x1.a200811b28b9p+3, 1e-9},
     .flux_a0 = {0x1.e24a0fec790f8p-4, 1e-9},
     .hash = 0x7f39aebd4964ec8cull},
};

class FeaRunFigures : public ::testing::TestWithParam<Golden> {};

// Every figure bit for bit; and the run on tables, given the built-in curve
// unlaminated, is the same run.
TEST_P(FeaRunFigures, AreThoseOfTheBuiltInCurve) {
  const Golden& g = GetParam();
  Handle r(fea_run(&g.in, nullptr, nullptr));
  ASSERT_NE(r.h, nullptr);
  // CORVANE_PRINT_IRON_GOLDEN=1 prints the figures of this build, to
  // re-record them after a deliberate change.
  const double got[] = {fea_avg_torque(r.h),     fea_park_gamma(r.h),         fea_ld_incremental(r.h),
                        fea_lq_incremental(r.h), r.series(fea_get_torque)[0], r.series(fea_get_flux_a)[0]};
  const char* const names[] = {"avg", "gamma", "ld", "lq", "torque0", "flux_a0"};
  const Figure want[] = {g.avg, g.gamma, g.ld, g.lq, g.torque0, g.flux_a0};
  if (std::getenv("CORVANE_PRINT_IRON_GOLDEN") != nullptr) {
    std::printf("%s:", g.name);
    for (int k = 0; k < 6; ++k) std::printf(" .%s = {%a, %.3g},", names[k], got[k], want[k].rel_tol);
    std::printf(" .hash = 0x%016llxull\n", static_cast<unsigned long long>(result_hash(r.h)));
  }
  // Every figure against its tolerance first, saying how far it moved; then
  // every bit of each, and of the whole result.
  for (int k = 0; k < 6; ++k) {
    EXPECT_LE(std::abs(got[k] - want[k].value), want[k].rel_tol * std::abs(want[k].value))
        << names[k] << " moved from " << want[k].value << " to " << got[k] << " ("
        << (got[k] - want[k].value) / std::abs(want[k].value) << " relative, tolerance " << want[k].rel_tol << ")";
  }
  for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k].value) << names[k] << ", bit for bit";
  EXPECT_EQ(result_hash(r.h), g.hash);

  FeaInput unlaminated = g.in;
  unlaminated.stacking_factor = 1.0;
  const Table builtin = Table::builtin();
  Handle t(run_bh(unlaminated, builtin, builtin));
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(result_hash(t.h), g.hash);
}

INSTANTIATE_TEST_SUITE_P(Designs, FeaRunFigures, ::testing::ValuesIn(kGolden), [](const auto& row) {
  return std::string(row.param.name) == "outer rotor" ? "outer" : "inner";
});

struct BadTable {
  const char* name;
  std::vector<double> b, h;
};

class BadTables : public ::testing::TestWithParam<BadTable> {};

// A table that fails its check gives no handle and no progress, as the
// stator's table and as the rotor's.
TEST_P(BadTables, GiveNoHandle) {
  const BadTable& c = GetParam();
  const Table bad{c.b, c.h};
  const Table& good = grade("M19_29G");
  const FeaInput in = coarse(solver_test::default_input(), 2);
  int calls = 0;
  auto cb = [](double, void* u) { ++*static_cast<int*>(u); };
  EXPECT_EQ(run_bh(in, bad, good, cb, &calls), nullptr);
  EXPECT_EQ(run_bh(in, good, bad, cb, &calls), nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(material_check_table(bad.view()), MATERIAL_BAD_TABLE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTables,
    ::testing::Values(BadTable{"nan_b", {0, 1.0, kNaN, 2.0}, {0, 100, 1000, 10000}},
                      BadTable{"infinite_h", {0, 1.0, 2.0}, {0, 100, std::numeric_limits<double>::infinity()}},
                      BadTable{"one_point", {0}, {0}}, BadTable{"no_points", {}, {}},
                      BadTable{"not_from_zero_b", {0.1, 1.0, 2.0}, {0, 100, 1000}},
                      BadTable{"not_from_zero_h", {0, 1.0, 2.0}, {10, 100, 1000}},
                      BadTable{"falling_b", {0, 1.5, 1.4, 2.0}, {0, 100, 1000, 10000}},
                      BadTable{"flat_b", {0, 1.5, 1.5, 2.0}, {0, 100, 1000, 10000}},
                      BadTable{"falling_h", {0, 1.0, 1.5, 2.0}, {0, 100, 90, 10000}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RunOnTables, NullTablesAndBadStackingFactorsGiveNoHandle) {
  const Table& t = grade("M19_29G");
  FeaInput in = coarse(solver_test::default_input(), 2);
  EXPECT_EQ(fea_run_bh(&in, nullptr, t.h.data(), t.n(), t.b.data(), t.h.data(), t.n(), nullptr, nullptr), nullptr);
  EXPECT_EQ(fea_run_bh(&in, t.b.data(), t.h.data(), t.n(), t.b.data(), nullptr, t.n(), nullptr, nullptr), nullptr);
  EXPECT_EQ(fea_run_bh(nullptr, t.b.data(), t.h.data(), t.n(), t.b.data(), t.h.data(), t.n(), nullptr, nullptr),
            nullptr);
  for (double k : {0.0, -0.2, 1.01, kNaN, std::numeric_limits<double>::infinity()}) {
    in.stacking_factor = k;
    EXPECT_EQ(run_bh(in, t, t), nullptr) << k;
  }
  in.stacking_factor = 1.0;
  Handle ok(run_bh(in, t, t));
  EXPECT_NE(ok.h, nullptr);
}

// The solves after the open-circuit one run in fixed chains on any number of
// threads: the run on tables gives the same bits whatever the pool.
TEST(RunOnTables, ThreadCountDoesNotChangeABit) {
  FeaInput in = coarse(solver_test::default_input(), 6);
  in.iq_a = 30;
  in.skew_sectors = 2;
  in.skew_step_deg = 15;
  const BhTable stator = grade("M800_50A").view();
  const BhTable rotor = grade("Hiperco50").view();
  uint64_t first = 0;
  for (int threads : {1, 3, 8}) {
    FeaRunOptions o;
    o.threads = threads;
    o.stator_iron = &stator;
    o.rotor_iron = &rotor;
    Handle r(run_field_analysis(in, nullptr, nullptr, o));
    ASSERT_NE(r.h, nullptr) << threads;
    const uint64_t h = result_hash(r.h);
    if (threads == 1) first = h;
    EXPECT_EQ(h, first) << threads;
  }
}

double fundamental(const std::vector<double>& v) {
  std::complex<double> c = 0;
  for (size_t k = 0; k < v.size(); ++k) c += v[k] * std::polar(1.0, -2 * kPi * k / v.size());
  return std::abs(c) * 2.0 / v.size();
}

// The grade decides the field: a steel that saturates earlier gives less
// torque at a saturating current, cobalt iron more; each iron reads its own
// table.
TEST(RunOnTables, TheGradeChangesTheField) {
  FeaInput in = coarse(solver_test::default_input(), 6);
  in.iq_a = 60;
  in.stacking_factor = 0.97;
  auto torque = [&](const char* stator, const char* rotor) {
    Handle r(run_bh(in, grade(stator), grade(rotor)));
    EXPECT_NE(r.h, nullptr) << stator << " " << rotor;
    return fea_avg_torque(r.h);
  };
  const double m19 = torque("M19_29G", "M19_29G");
  const double m800 = torque("M800_50A", "M800_50A");
  const double cobalt = torque("Hiperco50", "Hiperco50");
  EXPECT_GT(std::fabs(m800 - m19), 1e-3 * m19);
  EXPECT_GT(cobalt, m19 * 1.01);
  // A rotor-only change reaches the field too.
  EXPECT_NE(torque("M19_29G", "Hiperco50"), m19);
}

// Laminating moves the curve towards vacuum in proportion to 1 - k: at
// k = 1 the run is that of the grade's own table, at 0.9 the saturated iron
// carries less flux.
TEST(RunOnTables, StackingFactorLowersTheSaturatedFlux) {
  FeaInput in = coarse(solver_test::default_input(), 6);
  in.iq_a = 60;
  const Table& t = grade("M19_29G");
  auto flux = [&](double k) {
    in.stacking_factor = k;
    Handle r(run_bh(in, t, t));
    EXPECT_NE(r.h, nullptr) << k;
    return fundamental(r.series(fea_get_flux_a));
  };
  const double full = flux(1.0), laminated = flux(0.9);
  EXPECT_LT(laminated, full * 0.995);
  EXPECT_GT(laminated, full * 0.8);

  // k = 1 keeps the table's values exactly; 0.9 lowers each B by a tenth of
  // the steel's polarisation.
  for (double k : {1.0, 0.9}) {
    MaterialRecord m;
    ASSERT_EQ(material_laminated_steel(t.view(), k, m), MATERIAL_OK);
    ASSERT_EQ(m.n_points, t.n());
    for (int32_t i = 0; i < t.n(); ++i) {
      EXPECT_EQ(m.h_table[i], t.h[i]);
      if (k == 1.0) {
        EXPECT_EQ(m.b_table[i], t.b[i]) << i;
      } else {
        EXPECT_DOUBLE_EQ(m.b_table[i], 0.9 * t.b[i] + 0.1 * MU0 * t.h[i]) << i;
      }
    }
    material_free_tables(&m);
  }
}

// The field viewer computes µr and |H| with the application's copy of the
// solve's rule (the library links nothing of the application): both give the
// same reluctivity on every grade, lamination and flux density, beyond the
// table and near zero included.
TEST(RunOnTables, TheViewersCurveIsTheSolversCurve) {
  for (const corvane::SteelGrade& g : corvane::steelGrades()) {
    for (double k : {1.0, 0.97, 0.5}) {
      const corvane::LaminatedSteelCurve viewer(g, k);
      MaterialRecord m;
      ASSERT_EQ(material_laminated_steel(Table::of(g).view(), k, m), MATERIAL_OK) << g.key;
      for (int i = 0; i <= 300; ++i) {
        const double b = i * 0.01;
        double nu = 0;
        material_reluctivity(m, b * b, &nu, nullptr);
        ASSERT_DOUBLE_EQ(viewer.nu(b), nu) << g.key << " k " << k << " B " << b;
      }
      material_free_tables(&m);
    }
  }
}

TEST(SkewSpanCentre, MeanOfTheOffsets) {
  const struct {
    const char* name;
    int32_t n;
    std::vector<double> offsets;
    double centre;
  } cases[] = {
      {.name = "one sector", .n = 1, .offsets = {0.0}, .centre = 0.0},
      {.name = "symmetric odd", .n = 3, .offsets = {-0.1, 0.0, 0.1}, .centre = 0.0},
      {.name = "symmetric even", .n = 4, .offsets = {-0.3, -0.1, 0.1, 0.3}, .centre = 0.0},
      {.name = "explicit, one side", .n = 3, .offsets = {0.0, 0.05, 0.1}, .centre = 0.05},
      {.name = "explicit, reversed", .n = 3, .offsets = {0.1, 0.05, 0.0}, .centre = 0.05},
      {.name = "two at one angle", .n = 2, .offsets = {0.2, 0.2}, .centre = 0.2},
  };
  for (const auto& c : cases) {
    double o[16] = {};
    for (size_t i = 0; i < c.offsets.size(); ++i) o[i] = c.offsets[i];
    EXPECT_DOUBLE_EQ(skew_span_centre(o, c.n), c.centre) << c.name;
  }
  // Offsets the skew step spreads symmetrically give exactly 0.
  for (int32_t n = 2; n <= 16; ++n) {
    FeaInput in;
    std::memset(&in, 0, sizeof in);
    in.pole_pairs = 3;
    in.skew_step_deg = 7.3;
    double o[16];
    skew_offsets(in, n, o);
    EXPECT_EQ(skew_span_centre(o, n), 0.0) << n;
  }
}

// The d axis of a skewed rotor is that of the mean rotor, so the current
// lies on every sector's q axis on average and the skew costs the mean
// torque about the fundamental's skew factor, no more. Sector order does
// not matter.
TEST(SkewedRotor, LosesAboutTheSkewFactorAndIgnoresTheSectorOrder) {
  // The default mesh, which relabelling at 10 degrees needs, and 10 steps,
  // which sample the slot ripple (15 degrees) at five phases.
  FeaInput in = solver_test::default_input();
  in.rotor_steps = 10;
  in.iq_a = 10;
  Handle plain(fea_run(&in, nullptr, nullptr));
  FeaInput sk = in;
  sk.skew_sectors = 3;
  sk.skew_step_deg = 20;  // electrical, between neighbouring sectors
  Handle skewed(fea_run(&sk, nullptr, nullptr));
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(skewed.h, nullptr);
  const double half = 20.0 / 2 * kPi / 180;
  const double skew_factor = std::sin(3 * half) / (3 * std::sin(half));
  EXPECT_NEAR(fea_avg_torque(skewed.h) / fea_avg_torque(plain.h), skew_factor, 0.01);
  // The centre of symmetric offsets is the unskewed rotor: the same d axis.
  EXPECT_EQ(fea_park_gamma(skewed.h), fea_park_gamma(plain.h));

  // The same three positions, given explicitly in both orders.
  FeaInput fwd = in;
  fwd.skew_sectors = 3;
  const double mech[3] = {0.0, 5.0, 10.0};
  for (int i = 0; i < 3; ++i) fwd.sector_angles_deg[i] = mech[i];
  FeaInput rev = fwd;
  for (int i = 0; i < 3; ++i) rev.sector_angles_deg[i] = mech[2 - i];
  Handle a(fea_run(&fwd, nullptr, nullptr));
  Handle b(fea_run(&rev, nullptr, nullptr));
  ASSERT_NE(a.h, nullptr);
  ASSERT_NE(b.h, nullptr);
  EXPECT_EQ(fea_park_gamma(a.h), fea_park_gamma(b.h));
  EXPECT_NEAR(fea_avg_torque(a.h), fea_avg_torque(b.h), 1e-4 * std::fabs(fea_avg_torque(a.h)));
  const double step = 5.0 * in.pole_pairs * kPi / 180;  // electrical
  EXPECT_NEAR(fea_avg_torque(a.h) / fea_avg_torque(plain.h), std::sin(1.5 * step) / (3 * std::sin(step / 2)), 0.01);
}

}  // namespace
