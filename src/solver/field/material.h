// Magnetic materials of the field solve: the reluctivity nu = H / B of a
// material and its derivative with respect to B^2, as the Newton assembly
// needs them. A linear record carries a relative permeability (and, for a
// magnet, a remanence); a nonlinear record carries its own B-H table.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "field/lamination.h"

// Permeability of free space (H/m), 4 pi 1e-7.
constexpr double MU0 = corvane::kMu0;

// One solver material. A linear record has no tables (both null, n_points
// 0). A nonlinear record owns its two tables: separate std::malloc blocks of
// n_points doubles each, released by material_free_tables. Records are never
// shared: each nonlinear record holds its own copy.
struct MaterialRecord {
  int32_t nonlinear = 0;      // 0: linear; non-zero: the B-H tables apply
  double mu_r = 1.0;          // relative permeability (linear records)
  double remanence = 0.0;     // remanent flux density (T), magnets only
  double* b_table = nullptr;  // flux density points (T), ascending. Owned.
  double* h_table = nullptr;  // field strength (A/m) at the same points. Owned.
  int32_t n_points = 0;       // points in both tables
};

// Result codes of the material family.
enum MaterialResult : int {
  MATERIAL_OK = 0,
  MATERIAL_NO_MEMORY = 1,  // a table could not be allocated; record left linear
  MATERIAL_BAD_TABLE = 2,  // a B-H table or stacking factor that fails its check; record left linear
};

// A caller's B-H table: n_points flux densities (T) and field strengths (A/m)
// at the same points. Not owned: the arrays are only read.
struct BhTable {
  const double* b = nullptr;
  const double* h = nullptr;
  int32_t n_points = 0;
};

// Linear material of relative permeability mu_r, no remanence, no tables.
MaterialRecord material_linear(double mu_r);

// Permanent magnet: linear with recoil permeability mu_r and remanence br (T).
MaterialRecord material_magnet(double br, double mu_r);

// Built-in electrical steel: a 21-point B-H curve from 0 to 2.6 T, copied
// into two fresh tables that `out` then owns. On allocation failure returns
// MATERIAL_NO_MEMORY and leaves `out` as a linear record (mu_r 1) holding no
// tables.
MaterialResult material_builtin_steel(MaterialRecord& out);

// MATERIAL_OK when `t` can serve as an iron's curve: both arrays present and
// corvane::bhTableUsable (at least two points, every value finite, the
// first point (0, 0), and B and H strictly rising from point to point).
// Else MATERIAL_BAD_TABLE.
MaterialResult material_check_table(const BhTable& t);

// Laminated iron of stacking factor k (corvane::stackingFactorUsable) from
// the steel's table t: a stack of steel sheets and the insulation between them
// carries, at the same field strength, corvane::laminatedFluxDensity,
// B_eff(H) = k B_steel(H) + (1 - k) mu0 H. The
// record keeps t's field strengths and holds B_eff at each of them, which is
// the exact effective curve since both terms are linear in H between points
// (and beyond the last one, where the last segment is extended). k = 1 gives
// t's values exactly. A bad table or factor returns MATERIAL_BAD_TABLE,
// allocation failure MATERIAL_NO_MEMORY; either way `out` is left a linear
// record (mu_r 1) holding no tables.
MaterialResult material_laminated_steel(const BhTable& t, double k, MaterialRecord& out);

// Releases both tables of m (std::free), sets them to null and n_points to 0.
// A null record is ignored; releasing twice is harmless.
void material_free_tables(MaterialRecord* m);

// Reluctivity at squared flux density b2 (T^2):
//   linear:    nu = 1 / (mu_r mu0), dnu/d(B^2) = 0;
//   nonlinear: B = max(sqrt(b2), 1e-4); H = H_a + (B - B_a) k on the table
//              segment that holds B (first segment below the table, last one
//              extended above it), k = dH/dB of that segment
//              (corvane::readBhTable);
//              nu = H / B, dnu/d(B^2) = (k B - H) / (2 B^3).
// Writes *nu, and *dnu_db2 only when it is not null. A nonlinear record with
// fewer than two points is evaluated as vacuum (nu = 1/mu0, derivative 0).
void material_reluctivity(const MaterialRecord& m, double b2, double* nu, double* dnu_db2);

// True when material_reluctivity reads m's table: a nonlinear record with
// at least two points and both tables.
inline bool material_reads_table(const MaterialRecord& m) {
  return m.nonlinear != 0 && m.n_points >= 2 && m.b_table != nullptr && m.h_table != nullptr;
}

// nu = H / B of a table reading, and dnu/d(B^2) when dnu_db2 is not null.
inline double material_reading_reluctivity(const corvane::BhTableReading& t, double* dnu_db2) {
  if (dnu_db2 != nullptr) *dnu_db2 = (t.slope * t.b - t.h) / (t.b * t.b) / (2.0 * t.b);
  return t.h / t.b;
}

// material_reluctivity of a record that reads its table (see
// material_reads_table): nu, and dnu/d(B^2) when dnu_db2 is not null.
inline double material_table_reluctivity(const MaterialRecord& m, double b2, double* dnu_db2) {
  // A NaN b2 fails the test and is evaluated like a field-free element.
  return material_reading_reluctivity(
      corvane::readBhTable(m.b_table, m.h_table, static_cast<std::size_t>(m.n_points), b2 > 0.0 ? std::sqrt(b2) : 0.0),
      dnu_db2);
}
