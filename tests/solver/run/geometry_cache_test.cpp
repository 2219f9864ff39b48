// Runs that reuse an earlier run's geometry: the mesh, the matrix structure,
// the workspaces and the open-circuit solve taken from a cache give the
// same bits as a run that builds them, what differs from the cached input
// is rebuilt, and a cache that is not one, or is in use, is never trusted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/fea_driver.h"
#include "mesh/fea_records.h"
#include "run/geometry_cache.h"
#include "halvik.h"
#include "field/material.h"
#include "solver_test_support.h"

namespace {

struct ResultDeleter {
  void operator()(FeaResult* r) const { fea_free(r); }
};
using Result = std::unique_ptr<FeaResult, ResultDeleter>;

struct CacheDeleter {
  void operator()(FeaGeometryCache* c) const { geometry_cache_free(c); }
};
using Cache = std::unique_ptr<FeaGeometryCache, CacheDeleter>;

FeaInput coarse(FeaInput in) {
  in.radial_layers = 9;
  in.airgap_layers = 2;
  in.rotor_steps = 6;
  in.iq_a = 10;
  return in;
}

Result run(const FeaInput& in, FeaGeometryCache* cache = nullptr, int threads = 0) {
  FeaRunOptions o;
  o.threads = threads;
  o.geometry_cache = cache;
  return Result(run_field_analysis(in, nullptr, nullptr, o));
}

bool same_doubles(const double* a, const double* b, size_t n) {
  if (n == 0) return true;
  return a != nullptr && b != nullptr && std::memcmp(a, b, n * sizeof(double)) == 0;
}

// The names of the reported figures in which b differs from a in any bit
// (empty when none does).
std::string differences(const FeaResult& a, const FeaResult& b) {
  if (a.n_steps != b.n_steps || a.n_nodes != b.n_nodes || a.n_elems != b.n_elems ||
      a.n_skew_sectors != b.n_skew_sectors)
    return "counts";
  const size_t ns = static_cast<size_t>(a.n_steps), nn = static_cast<size_t>(a.n_nodes),
               ne = static_cast<size_t>(a.n_elems), nk = static_cast<size_t>(a.n_skew_sectors);
  std::string out;
  auto check = [&](bool same, const char* name) {
    if (!same) out += std::string(out.empty() ? "" : " ") + name;
  };
  check(same_doubles(a.nodes, b.nodes, 2 * nn), "nodes");
  check(std::memcmp(a.tris, b.tris, 3 * ne * sizeof(int32_t)) == 0, "tris");
  check(std::memcmp(a.regions, b.regions, ne * sizeof(int32_t)) == 0, "regions");
  check(std::memcmp(a.magnet_piece, b.magnet_piece, ne * sizeof(int32_t)) == 0, "magnet_piece");
  check(same_doubles(a.angle, b.angle, ns), "angle");
  check(same_doubles(a.torque, b.torque, ns), "torque");
  check(same_doubles(a.flux_a, b.flux_a, ns) && same_doubles(a.flux_b, b.flux_b, ns) &&
            same_doubles(a.flux_c, b.flux_c, ns),
        "flux");
  check(same_doubles(a.emf_a, b.emf_a, ns) && same_doubles(a.emf_b, b.emf_b, ns) && same_doubles(a.emf_c, b.emf_c, ns),
        "emf");
  check(same_doubles(a.az, b.az, ns * nn), "az");
  check(same_doubles(a.bx, b.bx, ns * ne) && same_doubles(a.by, b.by, ns * ne) && same_doubles(a.bmag, b.bmag, ns * ne),
        "b");
  if (nk > 1) {
    check(same_doubles(a.sector_torque, b.sector_torque, ns * nk), "sector_torque");
    check(same_doubles(a.sector_az, b.sector_az, ns * nk * nn), "sector_az");
    check(same_doubles(a.sector_bmag, b.sector_bmag, ns * nk * ne), "sector_bmag");
  }
  check(same_doubles(a.sector_avg_torque, b.sector_avg_torque, 16), "sector_avg_torque");
  check(same_doubles(a.sector_offsets, b.sector_offsets, 16), "sector_offsets");
  for (auto [field, name] : {std::pair{&FeaResult::avg_torque, "avg_torque"},
                             {&FeaResult::torque_ripple, "torque_ripple"},
                             {&FeaResult::park_gamma, "park_gamma"},
                             {&FeaResult::ld_incremental, "ld"},
                             {&FeaResult::lq_incremental, "lq"}})
    check(same_doubles(&(a.*field), &(b.*field), 1), name);
  check(a.symmetry == b.symmetry && a.anti_periodic == b.anti_periodic, "symmetry");
  check(fea_run_unconverged(&a) == fea_run_unconverged(&b), "unconverged");
  const FeaRunStats& sa = *fea_run_stats(&a);
  const FeaRunStats& sb = *fea_run_stats(&b);
  check(sa.steps.newton_steps == sb.steps.newton_steps && sa.extra.newton_steps == sb.extra.newton_steps &&
            sa.extra.factorisations == sb.extra.factorisations,
        "effort");
  return out;
}

struct DesignCase {
  const char* name;
  FeaInput in;
};
void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

std::vector<DesignCase> designs() {
  const FeaInput load = coarse(solver_test::default_input());
  FeaInput skewed = load;
  skewed.skew_sectors = 3;
  skewed.skew_step_deg = 15;
  FeaInput linear = load;
  linear.steel_nonlinear = 0;
  FeaInput single = load;  // a sector twice the machine's smallest
  single.layers = 1;
  FeaInput finer = load;  // the supernodal factorisation
  finer.radial_layers = 20;
  finer.airgap_layers = 4;
  finer.rotor_steps = 4;
  // Ordered by nested dissection, whose analysis is made beside the first
  // run's open-circuit solve.
  FeaInput dissected = load;
  dissected.radial_layers = 64;
  dissected.airgap_layers = 24;
  dissected.rotor_steps = 2;
  return {{"default", load},       {"skewed", skewed},       {"outer_rotor", coarse(solver_test::outer_rotor_input())},
          {"linear_iron", linear}, {"single_layer", single}, {"supernodal", finer},
          {"dissected", dissected}};
}

class CachedRuns : public ::testing::TestWithParam<DesignCase> {};

// A sweep's sequence of current points on one cache, each on another number
// of threads: every run gives the bits of the same run built from nothing,
// and all but the first take the geometry and the open circuit from the cache.
TEST_P(CachedRuns, GiveTheBitsOfRunsWithoutTheCache) {
  Cache cache(geometry_cache_new());
  ASSERT_TRUE(cache);
  const double points[][2] = {{0.0, 10.0}, {-4.0, 12.0}, {0.0, 0.0}, {3.0, -8.0}, {0.0, 10.0}};
  const int threads[] = {1, 8, 2, 3, 1};
  for (int k = 0; k < 5; ++k) {
    FeaInput in = GetParam().in;
    in.id_a = points[k][0];
    in.iq_a = points[k][1];
    in.speed_rpm = 1000.0 + 500.0 * k;
    Result fresh = run(in, nullptr, threads[k]);
    Result cached = run(in, cache.get(), threads[k]);
    ASSERT_TRUE(fresh && cached) << k;
    EXPECT_EQ(differences(*fresh, *cached), "") << "point " << k;
    EXPECT_EQ(fea_run_stats(fresh.get())->geometry_reused, 0);
    EXPECT_EQ(fea_run_stats(cached.get())->geometry_reused, k == 0 ? 0 : 1) << k;
    EXPECT_EQ(fea_run_stats(cached.get())->open_circuit_reused, k == 0 ? 0 : 1) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, CachedRuns, ::testing::ValuesIn(designs()),
                         [](const auto& row) { return std::string(row.param.name); });

struct ChangeCase {
  const char* name;
  void (*change)(FeaInput&);
  int geometry_reused;
  int open_circuit_reused;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase kChanges[] = {
    {"airgap", [](FeaInput& in) { in.airgap_m *= 1.05; }, 0, 0},
    {"outer_rotor", [](FeaInput& in) { in = coarse(solver_test::outer_rotor_input()); }, 0, 0},
    {"radial_layers", [](FeaInput& in) { in.radial_layers = 10; }, 0, 0},
    {"rotor_steps", [](FeaInput& in) { in.rotor_steps = 8; }, 0, 0},
    {"turns_per_coil", [](FeaInput& in) { in.turns_per_coil += 1; }, 0, 0},
    {"layers", [](FeaInput& in) { in.layers = 1; }, 0, 0},
    // The same value in another bit pattern is another input.
    {"negative_zero_reduction", [](FeaInput& in) { in.magnet_reduction = -0.0; }, 0, 0},
    {"remanence", [](FeaInput& in) { in.remanence_t *= 0.9; }, 1, 0},
    {"linear_iron", [](FeaInput& in) { in.steel_nonlinear = 0; }, 1, 0},
    // Offsets not symmetric about 0 move the skew span's centre.
    {"skew_off_centre",
     [](FeaInput& in) {
       in.skew_sectors = 2;
       in.skew_step_deg = 0;
       in.sector_angles_deg[0] = 0.0;
       in.sector_angles_deg[1] = 4.0;
     },
     1, 0},
    // Symmetric offsets keep the centre at 0, and the open circuit with it.
    {"skew_symmetric",
     [](FeaInput& in) {
       in.skew_sectors = 3;
       in.skew_step_deg = 15;
     },
     1, 1},
    {"currents_and_speed",
     [](FeaInput& in) {
       in.id_a = -5;
       in.iq_a = 20;
       in.speed_rpm = 4000;
     },
     1, 1},
};

class ChangedInput : public ::testing::TestWithParam<ChangeCase> {};

// The cache holds the default design; a run of a changed input rebuilds
// exactly what the change touches and still gives the bits of a run
// without the cache. The cache then holds the changed design.
TEST_P(ChangedInput, RebuildsWhatItTouches) {
  const FeaInput first = coarse(solver_test::default_input());
  FeaInput second = first;
  GetParam().change(second);
  Cache cache(geometry_cache_new());
  ASSERT_TRUE(run(first, cache.get()));
  Result cached = run(second, cache.get());
  Result fresh = run(second);
  ASSERT_TRUE(cached && fresh);
  EXPECT_EQ(differences(*fresh, *cached), "");
  EXPECT_EQ(fea_run_stats(cached.get())->geometry_reused, GetParam().geometry_reused);
  EXPECT_EQ(fea_run_stats(cached.get())->open_circuit_reused, GetParam().open_circuit_reused);
  Result again = run(second, cache.get());
  ASSERT_TRUE(again);
  EXPECT_EQ(differences(*fresh, *again), "");
  EXPECT_EQ(fea_run_stats(again.get())->open_circuit_reused, 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedInput, ::testing::ValuesIn(kChanges),
                         [](const auto& row) { return std::string(row.param.name); });

// A run that finds the cache held by another run goes on without it: here
// the second run starts, on its own thread, while the first holds the
// cache inside its progress report.
TEST(CachedRun, CacheInUseIsLeftAlone) {
  const FeaInput in = coarse(solver_test::default_input());
  Cache cache(geometry_cache_new());
  ASSERT_TRUE(run(in, cache.get()));
  struct Inner {
    FeaGeometryCache* cache;
    FeaInput in;
    Result result;
  } inner{cache.get(), in, nullptr};
  FeaRunOptions o;
  o.geometry_cache = cache.get();
  auto progress = [](double, void* user) {
    auto* p = static_cast<Inner*>(user);
    if (p->result) return;
    std::thread t([p] { p->result = run(p->in, p->cache); });
    t.join();
  };
  Result outer(run_field_analysis(in, progress, &inner, o));
  ASSERT_TRUE(outer && inner.result);
  EXPECT_EQ(fea_run_stats(outer.get())->geometry_reused, 1);
  EXPECT_EQ(fea_run_stats(inner.result.get())->geometry_reused, 0);
  EXPECT_EQ(differences(*outer, *inner.result), "");
}

// A cancel while the cache's mesh is rebuilt leaves the cache empty, and
// the next run builds it again.
TEST(CachedRun, CancelledRebuildLeavesNothingBehind) {
  Cache cache(geometry_cache_new());
  const FeaInput in = coarse(solver_test::default_input());
  ASSERT_TRUE(run(in, cache.get()));
  FeaInput other = in;
  other.airgap_m *= 1.1;
  FeaRunOptions o;
  o.geometry_cache = cache.get();
  o.cancel = [](void*) -> int32_t { return 1; };
  EXPECT_EQ(run_field_analysis(other, nullptr, nullptr, o), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_CANCELLED);
  Result next = run(in, cache.get());
  Result fresh = run(in);
  ASSERT_TRUE(next && fresh);
  EXPECT_EQ(fea_run_stats(next.get())->geometry_reused, 0);
  EXPECT_EQ(differences(*fresh, *next), "");
}

struct Table {
  std::vector<double> b, h;
  int32_t n() const { return static_cast<int32_t>(b.size()); }
};

Table builtin_scaled(double scale) {
  MaterialRecord m;
  EXPECT_EQ(material_builtin_steel(m), MATERIAL_OK);
  Table t{{m.b_table, m.b_table + m.n_points}, {m.h_table, m.h_table + m.n_points}};
  material_free_tables(&m);
  for (double& h : t.h) h *= scale;
  return t;
}

// The exported run: the tables as fea_run_bh takes them, a table changed
// between runs re-solves the open circuit, and what is not a cache or not
// a pair of tables gives no handle.
TEST(CachedRunExport, TablesAndRefusals) {
  FeaInput in = coarse(solver_test::default_input());
  in.stacking_factor = 0.95;
  const Table soft = builtin_scaled(1.0), hard = builtin_scaled(1.5);
  void* cache = fea_cache_new();
  ASSERT_NE(cache, nullptr);
  const Table* rotors[] = {&soft, &hard, &hard};
  for (int k = 0; k < 3; ++k) {
    const Table* rotor = rotors[k];
    void* plain = fea_run_bh(&in, soft.b.data(), soft.h.data(), soft.n(), rotor->b.data(), rotor->h.data(), rotor->n(),
                             nullptr, nullptr);
    void* cached = fea_run_cached(cache, &in, soft.b.data(), soft.h.data(), soft.n(), rotor->b.data(), rotor->h.data(),
                                  rotor->n(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(plain && cached);
    EXPECT_EQ(differences(*result_behind(plain), *result_behind(cached)), "");
    EXPECT_EQ(fea_run_stats(cached)->geometry_reused, k == 0 ? 0 : 1) << k;
    EXPECT_EQ(fea_run_stats(cached)->open_circuit_reused, k == 2 ? 1 : 0) << k;
    fea_free(plain);
    fea_free(cached);
  }
  // Without tables it is fea_run_cancellable; without a cache, a plain run.
  for (void* c : {cache, static_cast<void*>(nullptr)}) {
    void* plain = fea_run(&in, nullptr, nullptr);
    void* cached = fea_run_cached(c, &in, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(plain && cached);
    EXPECT_EQ(differences(*result_behind(plain), *result_behind(cached)), "");
    fea_free(plain);
    fea_free(cached);
  }
  // A result handle is not a cache; one table alone is not a pair.
  void* result = fea_run(&in, nullptr, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(fea_run_cached(result, &in, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
  fea_cache_free(result);  // not a cache: ignored
  EXPECT_EQ(fea_n_steps(result), in.rotor_steps);
  fea_free(result);
  EXPECT_EQ(fea_run_cached(cache, &in, soft.b.data(), soft.h.data(), soft.n(), nullptr, nullptr, 0, nullptr, nullptr,
                           nullptr),
            nullptr);
  EXPECT_EQ(fea_run_cached(cache, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
            nullptr);
  fea_cache_free(cache);
  fea_cache_free(nullptr);
  // A released cache is told apart by its address, never read: refused, and
  // releasing it again is ignored.
  EXPECT_EQ(fea_run_cached(cache, &in, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(fea_run_last_status(), FEA_RUN_INVALID_INPUT);
  fea_cache_free(cache);
}

// One row per field of the records the cache key covers, made from the
// key's own tables: a field added to a table gets its row here.
struct KeyFieldCase {
  std::string name;
  bool in_key;
  std::function<void(GeometryKey&)> change;
};
void PrintTo(const KeyFieldCase& c, std::ostream* os) { *os << c.name; }

// The next value in bits: one ulp up for a real, one up for a count.
template <class T>
void nudge(T& v) {
  if constexpr (std::is_floating_point_v<T>) {
    v = std::nextafter(v, std::numeric_limits<T>::infinity());
  } else {
    v += 1;
  }
}

std::vector<KeyFieldCase> key_field_cases() {
  std::vector<KeyFieldCase> rows;
#define KEY_ROW(record, field, in_key) \
  rows.push_back({#record "_" #field, in_key, [](GeometryKey& k) { nudge(k.record.field); }});
#define GEOM_ROW(field, in_key) KEY_ROW(geom, field, in_key)
#define RUN_ROW(field, in_key) KEY_ROW(run, field, in_key)
#define DRIVE_ROW(field, in_key) KEY_ROW(drive, field, in_key)
#define OWN_ROW(field, in_key) rows.push_back({"own_" #field, in_key, [](GeometryKey& k) { nudge(k.field); }});
  GEOMETRY_KEY_MACHINE_FIELDS(GEOM_ROW)
  GEOMETRY_KEY_RUN_FIELDS(RUN_ROW)
  GEOMETRY_KEY_DRIVE_FIELDS(DRIVE_ROW)
  GEOMETRY_KEY_OWN_FIELDS(OWN_ROW)
#undef OWN_ROW
#undef DRIVE_ROW
#undef RUN_ROW
#undef GEOM_ROW
#undef KEY_ROW
  return rows;
}

// The key of the default design as a run decodes it.
GeometryKey default_key() {
  const FeaInput in = solver_test::default_input();
  GeometryKey key;
  key.geom = machine_geometry_from_input(in);
  key.run = run_settings_from_input(in);
  key.drive = drive_settings_from_input(in);
  key.symmetry = 2;
  return key;
}

class GeometryKeyField : public ::testing::TestWithParam<KeyFieldCase> {};

// A change of a key field alone misses the cache; a change of any other
// field of the covered records still finds it.
TEST_P(GeometryKeyField, MissesExactlyWhenPartOfTheKey) {
  const GeometryKey base = default_key();
  ASSERT_TRUE(same_geometry(base, base));
  GeometryKey changed = base;
  GetParam().change(changed);
  EXPECT_EQ(same_geometry(base, changed), !GetParam().in_key);
  EXPECT_EQ(same_geometry(changed, base), !GetParam().in_key);
}

INSTANTIATE_TEST_SUITE_P(Fields, GeometryKeyField, ::testing::ValuesIn(key_field_cases()),
                         [](const auto& row) { return row.param.name; });

// Every solver setting is part of the open-circuit key, and the sign of a
// zero is a change of its own.
TEST(OpenCircuitKey, EverySettingAndTheSignOfZero) {
  SolverSettings base;
  solver_settings_default(base);
  std::vector<std::pair<const char*, std::function<void(SolverSettings&)>>> changes;
#define SETTING_ROW(field, in_key)                                       \
  static_assert(in_key, #field " must be part of the open-circuit key"); \
  changes.push_back({#field, [](SolverSettings& s) { nudge(s.field); }});
  OPEN_CIRCUIT_KEY_SETTINGS_FIELDS(SETTING_ROW)
#undef SETTING_ROW
  ASSERT_TRUE(same_settings(base, base));
  for (const auto& [name, change] : changes) {
    SolverSettings changed = base;
    change(changed);
    EXPECT_FALSE(same_settings(base, changed)) << name;
  }
  GeometryKey zero = default_key();
  zero.geom.magnet_reduction = 0.0;
  GeometryKey negative = zero;
  negative.geom.magnet_reduction = -0.0;
  EXPECT_FALSE(same_geometry(zero, negative));
}

}  // namespace
