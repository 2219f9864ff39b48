// Reluctivity of the solver materials: the linear law, the built-in steel
// curve on each kind of segment, and the ownership of the curve tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "field/material.h"

namespace {

struct SteelCase {
  const char* what;
  double b;
  double nu;
  double dnu;  // NaN: not checked
  double tol;
};

class SteelCurve : public ::testing::TestWithParam<SteelCase> {
 protected:
  void SetUp() override { ASSERT_EQ(material_builtin_steel(steel_), MATERIAL_OK); }
  void TearDown() override { material_free_tables(&steel_); }
  MaterialRecord steel_;
};

TEST_P(SteelCurve, ReluctivityAndDerivative) {
  const SteelCase c = GetParam();
  double nu = 0, dnu = -1;
  material_reluctivity(steel_, c.b * c.b, &nu, &dnu);
  EXPECT_NEAR(nu, c.nu, c.tol * c.nu) << c.what;
  if (!std::isnan(c.dnu)) {
    EXPECT_NEAR(dnu, c.dnu, 1e-4 * std::fabs(c.dnu) + 1e-9) << c.what;
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Examples, SteelCurve,
    ::testing::Values(
        // field-free: evaluated at 0.1 mT on the first segment through the origin
        SteelCase{.what = "B = 0", .b = 0.0, .nu = 228.0, .dnu = 0.0, .tol = 1e-12},
        SteelCase{.what = "segment (0.8, 1.0)", .b = 1.0, .nu = 140.0, .dnu = 42.5, .tol = 1e-12},
        SteelCase{.what = "segment (1.4, 1.5)", .b = 1.5, .nu = 1700.0 / 1.5, .dnu = 1970.37037, .tol = 1e-12},
        // above the table: the line through the last two points, 4e6 A/m per T
        SteelCase{.what = "B = 3 T, extension", .b = 3.0, .nu = 1200000.0, .dnu = kNaN, .tol = 1e-12},
        SteelCase{.what = "interior point of a segment",
                  .b = 1.25,
                  .nu = (250.0 + 0.05 * 1300.0) / 1.25,
                  .dnu = kNaN,
                  .tol = 1e-12}));

TEST(MaterialLinear, VacuumAndMagnet) {
  double nu = 0, dnu = -1;
  material_reluctivity(material_linear(1.0), 0.7, &nu, &dnu);
  EXPECT_NEAR(nu, 795774.7, 0.1);
  EXPECT_EQ(dnu, 0.0);

  // The remanence plays no part in the reluctivity of a magnet.
  const MaterialRecord mag = material_magnet(1.2, 1.05);
  EXPECT_EQ(mag.remanence, 1.2);
  EXPECT_EQ(mag.nonlinear, 0);
  material_reluctivity(mag, 0.0, &nu, nullptr);
  EXPECT_DOUBLE_EQ(nu, 1.0 / (1.05 * MU0));
}

TEST(MaterialSteel, DerivativeMatchesFiniteDifference) {
  // The Newton Jacobian relies on dnu/d(B^2); check it inside segments.
  MaterialRecord s;
  ASSERT_EQ(material_builtin_steel(s), MATERIAL_OK);
  for (double b : {0.15, 0.7, 1.05, 1.35, 1.52, 1.75, 2.2, 2.9}) {
    const double b2 = b * b, h = 1e-7;
    double nu_p = 0, nu_m = 0, nu = 0, dnu = 0;
    material_reluctivity(s, b2 + h, &nu_p, nullptr);
    material_reluctivity(s, b2 - h, &nu_m, nullptr);
    material_reluctivity(s, b2, &nu, &dnu);
    EXPECT_NEAR(dnu, (nu_p - nu_m) / (2 * h), 1e-5 * std::fabs(dnu) + 1e-6) << "B = " << b;
  }
  material_free_tables(&s);
}

TEST(MaterialSteel, NullDerivativeAndNonFiniteInput) {
  MaterialRecord s;
  ASSERT_EQ(material_builtin_steel(s), MATERIAL_OK);
  double nu = 0;
  material_reluctivity(s, 1.0, &nu, nullptr);  // only nu written
  EXPECT_DOUBLE_EQ(nu, 140.0);
  double dnu = 0;
  material_reluctivity(s, kNaN, &nu, &dnu);  // treated as field-free, stays finite
  EXPECT_DOUBLE_EQ(nu, 228.0);
  EXPECT_EQ(dnu, 0.0);
  material_free_tables(&s);
}

TEST(MaterialSteel, EachRecordOwnsItsTablesAndReleaseIsIdempotent) {
  MaterialRecord a, b;
  ASSERT_EQ(material_builtin_steel(a), MATERIAL_OK);
  ASSERT_EQ(material_builtin_steel(b), MATERIAL_OK);
  EXPECT_EQ(a.n_points, 21);
  EXPECT_NE(a.b_table, b.b_table);
  EXPECT_NE(a.h_table, b.h_table);
  material_free_tables(&a);
  EXPECT_EQ(a.b_table, nullptr);
  EXPECT_EQ(a.n_points, 0);
  material_free_tables(&a);  // second release: harmless
  material_free_tables(nullptr);
  double nu = 0;
  material_reluctivity(b, 1.0, &nu, nullptr);  // b unaffected by a's release
  EXPECT_DOUBLE_EQ(nu, 140.0);
  material_free_tables(&b);
}

}  // namespace

namespace {

// The segment search written as a plain scan from the start of the table.
void scan_reluctivity(const MaterialRecord& m, double b2, double* nu, double* dnu) {
  const int n = m.n_points;
  double b = b2 > 0.0 ? std::sqrt(b2) : 0.0;
  if (!(b >= 1e-4)) b = 1e-4;
  int lo = 0, anchor = 0;
  if (b > m.b_table[0]) {
    int found = -1;
    for (int i = 1; i < n && found < 0; ++i)
      if (m.b_table[i] >= b) found = i;
    lo = found > 0 ? found - 1 : n - 2;
    anchor = found > 0 ? lo : n - 1;
  }
  const double k = (m.h_table[lo + 1] - m.h_table[lo]) / (m.b_table[lo + 1] - m.b_table[lo]);
  const double h = m.h_table[anchor] + (b - m.b_table[anchor]) * k;
  *nu = h / b;
  *dnu = (k * b - h) / (b * b) / (2.0 * b);
}

TEST(MaterialSteel, SegmentSearchFindsTheSameSegmentAsAScan) {
  MaterialRecord s;
  ASSERT_EQ(material_builtin_steel(s), MATERIAL_OK);
  std::vector<double> bs = {0.0, 1e-5, 3.5, 100.0};
  for (int i = 0; i < s.n_points; ++i) {
    const double knot = s.b_table[i];
    for (double b : {knot, std::nextafter(knot, 0.0), std::nextafter(knot, 10.0)}) bs.push_back(b);
  }
  for (int i = 0; i <= 300; ++i) bs.push_back(i * 0.01);
  for (double b : bs) {
    double nu = 0, dnu = 0, nu_ref = 0, dnu_ref = 0;
    material_reluctivity(s, b * b, &nu, &dnu);
    scan_reluctivity(s, b * b, &nu_ref, &dnu_ref);
    EXPECT_EQ(nu, nu_ref) << "B = " << b;
    EXPECT_EQ(dnu, dnu_ref) << "B = " << b;
  }
  material_free_tables(&s);
}

}  // namespace
