/*
 * Builds material records and evaluates their reluctivity. The two steel builders fill fresh
 * tables and attach them to the record only after every step that can fail, so a failure leaves a
 * linear record behind. A caller's table passes material_check_table first, while the built-in
 * curve is copied unchecked. material_reluctivity then chooses between a constant value and the
 * table.
 */
#include "field/material.h"

#include <cmath>
#include <cstdlib>

namespace {

// Built-in steel curve: flux density (T) and field strength (A/m).
constexpr int STEEL_POINTS = 21;
// Points pair by index with STEEL_H. Both arrays must start at 0 and rise strictly, because the
// segment slope divides by the difference of neighbouring B values and this curve is not checked
// at run time.
constexpr double STEEL_B[STEEL_POINTS] = {0.0, 0.1,  0.2, 0.4, 0.6, 0.8, 1.0, 1.1, 1.2, 1.3, 1.4,
                                          1.5, 1.55, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.3, 2.6};
constexpr double STEEL_H[STEEL_POINTS] = {0.0,     22.8,    35.0,    51.0,     70.0,     95.0,     140.0,
                                          180.0,   250.0,   380.0,   700.0,    1700.0,   3000.0,   5500.0,
                                          16000.0, 40000.0, 90000.0, 160000.0, 300000.0, 800000.0, 2000000.0};

}  // namespace

MaterialRecord material_linear(double mu_r) {
  MaterialRecord m;
  m.mu_r = mu_r;
  return m;
}

MaterialRecord material_magnet(double br, double mu_r) {
  MaterialRecord m;
  m.mu_r = mu_r;
  m.remanence = br;
  return m;
}

MaterialResult material_builtin_steel(MaterialRecord& out) {
  // Overwrites the record without releasing tables it may hold, so one being reused must go
  // through material_free_tables first.
  out = MaterialRecord{};
  auto* b = static_cast<double*>(std::malloc(sizeof(double) * STEEL_POINTS));
  auto* h = static_cast<double*>(std::malloc(sizeof(double) * STEEL_POINTS));
  if (b == nullptr || h == nullptr) {
    std::free(b);
    std::free(h);
    return MATERIAL_NO_MEMORY;
  }
  for (int i = 0; i < STEEL_POINTS; ++i) {
    b[i] = STEEL_B[i];
    h[i] = STEEL_H[i];
  }
  out.nonlinear = 1;
  out.mu_r = 1.0;
  out.b_table = b;
  out.h_table = h;
  out.n_points = STEEL_POINTS;
  return MATERIAL_OK;
}

MaterialResult material_check_table(const BhTable& t) {
  // Testing the count here also keeps a negative one from turning huge in the cast to size_t.
  if (t.b == nullptr || t.h == nullptr || t.n_points < 2) return MATERIAL_BAD_TABLE;
  const bool usable = corvane::bhTableUsable(
      static_cast<std::size_t>(t.n_points), [&](std::size_t i) { return t.b[i]; },
      [&](std::size_t i) { return t.h[i]; });
  return usable ? MATERIAL_OK : MATERIAL_BAD_TABLE;
}

MaterialResult material_laminated_steel(const BhTable& t, double k, MaterialRecord& out) {
  out = MaterialRecord{};
  if (material_check_table(t) != MATERIAL_OK || !corvane::stackingFactorUsable(k)) return MATERIAL_BAD_TABLE;
  const auto n = static_cast<std::size_t>(t.n_points);
  auto* b = static_cast<double*>(std::malloc(sizeof(double) * n));
  auto* h = static_cast<double*>(std::malloc(sizeof(double) * n));
  if (b == nullptr || h == nullptr) {
    std::free(b);
    std::free(h);
    return MATERIAL_NO_MEMORY;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // With k 0.95, the point 1.5 T at 1700 A/m becomes 1.425 T from the steel plus about 0.0001 T
    // from the insulation.
    b[i] = corvane::laminatedFluxDensity(k, t.b[i], t.h[i]);
    h[i] = t.h[i];
  }
  if (!corvane::strictlyRising(b, n)) {
    std::free(b);
    std::free(h);
    return MATERIAL_BAD_TABLE;
  }
  out.nonlinear = 1;
  out.mu_r = 1.0;
  out.b_table = b;
  out.h_table = h;
  out.n_points = t.n_points;
  return MATERIAL_OK;
}

void material_free_tables(MaterialRecord* m) {
  if (m == nullptr) return;
  std::free(m->b_table);
  std::free(m->h_table);
  m->b_table = nullptr;
  m->h_table = nullptr;
  m->n_points = 0;
}

void material_reluctivity(const MaterialRecord& m, double b2, double* nu, double* dnu_db2) {
  if (!material_reads_table(m)) {
    // A linear mu_r of 1000 gives a nu of about 796 m/H; mu_r must not be zero, as it is a divisor
    // here.
    const double mu = m.nonlinear == 0 ? m.mu_r : 1.0;
    *nu = 1.0 / (mu * MU0);
    if (dnu_db2 != nullptr) *dnu_db2 = 0.0;
    return;
  }
  *nu = material_table_reluctivity(m, b2, dnu_db2);
}
