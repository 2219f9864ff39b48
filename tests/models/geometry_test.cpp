/*
 * Checks the motor geometry record from storage to shape: JSON in and out, equality and copies,
 * derived radii and end-winding lengths, magnet outlines, and validation messages. Tests typically
 * start from a default Geometry, change a few fields with copyWith and compare with worked
 * numbers, so a changed default breaks many of them at once. The two topologies read the same
 * fields differently. For an inner rotor the stator inner diameter is the bore, while for an outer
 * rotor the bore is that diameter plus twice the tooth depth, and the stored stator outer diameter
 * is not used.
 */
#include "models/geometry.h"

#include <cmath>
#include <unordered_set>

#include <gtest/gtest.h>

#include "models/json.h"

namespace corvane {
namespace {

// Applies the topology first and the caller's changes second, so on a clash the caller wins.
Geometry outerRotor(const GeometryChanges& more = {}) {
  return Geometry{}.copyWith({.topology = MotorTopology::outerRotor}).copyWith(more);
}

// ---- Record and JSON -------------------------------------------------------------

TEST(GeometryJson, DefaultWritesTheKeysInOrder) {
  const Json j = Geometry{}.toJson();
  const std::vector<std::string> keys = {"topology",
                                         "stator_outer_d_mm",
                                         "stator_inner_d_mm",
                                         "tooth_depth_mm",
                                         "slot_width_mm",
                                         "slot_opening_mm",
                                         "airgap_mm",
                                         "magnet_height_mm",
                                         "stack_length_mm",
                                         "end_winding_extension_mm",
                                         "pole_pairs",
                                         "slots",
                                         "tooth_width_mm",
                                         "tooth_tip_depth_mm",
                                         "tooth_angle_deg",
                                         "slot_fillet_mm",
                                         "rotor_inner_d_mm",
                                         "rotor_outer_d_mm",
                                         "rotor_yoke_width_mm",
                                         "magnet_arc_deg",
                                         "magnet_reduction",
                                         "magnet_type",
                                         "skew_sectors",
                                         "skew_inter_sector_angle_deg"};
  std::vector<std::string> got;
  for (auto it = j.begin(); it != j.end(); ++it) got.push_back(it.key());
  EXPECT_EQ(got, keys);
  // The slot opening goes out twice, under its current key and the older slot_width_mm, so both
  // must carry the same 2.2.
  EXPECT_EQ(j["slot_width_mm"], 2.2);
  EXPECT_EQ(j["slot_opening_mm"], 2.2);
  EXPECT_TRUE(j["stator_outer_d_mm"].is_number_float());
  EXPECT_EQ(j["stator_outer_d_mm"], 100.0);
  EXPECT_TRUE(j["slots"].is_number_integer());
  EXPECT_EQ(j["topology"], "innerRotor");
  EXPECT_EQ(j["magnet_type"], "radial");
  EXPECT_NE(writeJson(j).find("\"stator_outer_d_mm\": 100.0,"), std::string::npos);
}

TEST(GeometryJson, RoundTripsEveryField) {
  // Designated initialisers must follow the member order of GeometryChanges, so keep to that order
  // when adding fields.
  const Geometry g = Geometry{}.copyWith({.slots = 36,
                                          .toothWidthMm = 3.5,
                                          .polePairs = 3,
                                          .magnetReduction = 0.25,
                                          .magnetType = MagnetType::breadloaf,
                                          .skewSectors = 3,
                                          .skewInterSectorAngleDeg = 7.5});
  const Geometry back = Geometry::fromJson(Json::parse(writeJson(g.toJson())));
  EXPECT_EQ(back, g);
  EXPECT_EQ(back.hashCode(), g.hashCode());
}

TEST(GeometryJson, OuterRotorWritesTheDerivedStatorDiameter) {
  // The written diameter is derived as 60 + 2 * 15 = 90 and takes the place of the stored 100 in
  // the output.
  const Geometry g = outerRotor({.statorOuterDmm = 100.0, .statorInnerDmm = 60.0, .toothDepthMm = 15.0});
  const Json j = g.toJson();
  EXPECT_EQ(j["stator_outer_d_mm"], 90.0);
  const Geometry back = Geometry::fromJson(j);
  EXPECT_EQ(back.statorOuterDmm, 90.0);
  EXPECT_NE(back, g);                                                      // the stored field differs ...
  EXPECT_EQ(back.effectiveStatorOuterDmm(), g.effectiveStatorOuterDmm());  // ... the machine does not
  EXPECT_EQ(back.rBore(), g.rBore());
}

TEST(GeometryJson, EnumerationsAndOptionalKeys) {
  Json j = Geometry{}.toJson();
  j.erase("topology");
  j.erase("magnet_type");
  j.erase("slot_opening_mm");
  j.erase("slot_width_mm");
  j.erase("rotor_outer_d_mm");
  j.erase("rotor_yoke_width_mm");
  j.erase("end_winding_extension_mm");
  j.erase("skew_sectors");
  j.erase("skew_inter_sector_angle_deg");
  Geometry g = Geometry::fromJson(j);
  EXPECT_EQ(g.topology, MotorTopology::innerRotor);
  EXPECT_EQ(g.magnetType, MagnetType::radial);
  // With both slot keys gone the opening is 0, not the record's default of 2.2, and
  // validationError would then reject the geometry.
  EXPECT_EQ(g.slotOpeningMm, 0.0);
  EXPECT_EQ(g.rotorOuterDmm, 120.0);
  EXPECT_EQ(g.rotorYokeWidthMm, 8.0);
  EXPECT_EQ(g.endWindingExtensionMm, 3.0);
  EXPECT_EQ(g.skewSectors, 1);
  EXPECT_EQ(g.skewInterSectorAngleDeg, 0.0);

  j["topology"] = "OuterRotor";  // names are case-sensitive
  j["magnet_type"] = 3;          // not a text: the default, no error
  j["slot_width_mm"] = 3;
  g = Geometry::fromJson(j);
  EXPECT_EQ(g.topology, MotorTopology::innerRotor);
  EXPECT_EQ(g.magnetType, MagnetType::radial);
  EXPECT_EQ(g.slotOpeningMm, 3.0);

  j["slot_opening_mm"] = 2.5;  // the current key wins over the legacy one
  j["stack_length_mm"] = 50;   // integers read into real fields
  g = Geometry::fromJson(j);
  EXPECT_EQ(g.slotOpeningMm, 2.5);
  EXPECT_EQ(g.stackLengthMm, 50.0);
}

TEST(GeometryJson, WrongKindsFailNamingTheKey) {
  struct Case {
    const char* key;
    Json value;
  };
  // Integer fields refuse 24.0 even though its value is whole. Optional keys may be absent, but
  // once present they must have the right kind, so a null skew angle fails instead of giving the
  // default 0.
  const Case cases[] = {
      {"slots", 24.0},
      {"pole_pairs", "2"},
      {"stack_length_mm", "50"},
      {"airgap_mm", nullptr},  // required
      {"slot_opening_mm", "wide"},
      {"slot_width_mm", true},
      {"rotor_outer_d_mm", Json::array()},
      {"skew_sectors", 1.5},
      {"skew_inter_sector_angle_deg", nullptr},  // present: must be a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Json j = Geometry{}.toJson();
    j[c.key] = c.value;
    try {
      Geometry::fromJson(j);
      ADD_FAILURE() << "read did not fail";
    } catch (const JsonTypeError& e) {
      EXPECT_EQ(e.key(), c.key);
    }
  }
  Json missing = Geometry{}.toJson();
  missing.erase("tooth_depth_mm");
  EXPECT_THROW(Geometry::fromJson(missing), JsonTypeError);
  EXPECT_THROW(Geometry::fromJson(Json::array()), JsonTypeError);
}

TEST(GeometryJson, InterSectorAngleFromLegacyList) {
  struct Case {
    const char* json;
    double angle;
  };
  // The current key wins, so 4 is taken over the list's 9. Without it, a list starting at 0 gives
  // its second entry: [0, 5, 10] gives 5. A one-entry list, a value that is not a list, and no key
  // at all give 0.
  const Case cases[] = {
      {R"({"skew_angles_deg": [0, 5, 10]})", 5.0},
      {R"({"skew_angles_deg": [0, 7.5]})", 7.5},
      {R"({"skew_angles_deg": [7]})", 0.0},
      {R"({"skew_angles_deg": "0,5"})", 0.0},
      {R"({})", 0.0},
      {R"({"skew_inter_sector_angle_deg": 4, "skew_angles_deg": [0, 9]})", 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_DOUBLE_EQ(Geometry::interSectorAngleFromJson(Json::parse(c.json)), c.angle);
  }
  // A null counts as present and throws; it falls through neither to the list nor to 0.
  EXPECT_THROW(Geometry::interSectorAngleFromJson(Json::parse(R"({"skew_inter_sector_angle_deg": null})")),
               JsonTypeError);
  EXPECT_THROW(Geometry::interSectorAngleFromJson(Json::parse(R"({"skew_angles_deg": [0, "x"]})")), JsonTypeError);
}

TEST(GeometryRecord, EqualityHashAndCopies) {
  const Geometry g;
  EXPECT_EQ(g.copyWith({}), g);
  // 0.0 and -0.0 compare equal but differ in their bits, so the hash must treat them alike.
  // Otherwise equal geometries could sit in an unordered_set as two entries.
  EXPECT_EQ(g.copyWith({.airgapMm = -0.0}).copyWith({.airgapMm = 0.0}), g.copyWith({.airgapMm = -0.0}));
  EXPECT_EQ(g.copyWith({.airgapMm = 0.0}).hashCode(), g.copyWith({.airgapMm = -0.0}).hashCode());
  const Geometry withNan = g.copyWith({.magnetReduction = std::nan("")});
  EXPECT_FALSE(withNan == withNan);
  std::unordered_set<Geometry> set{g, g.copyWith({})};
  EXPECT_EQ(set.size(), 1u);

  // The bore here is 60 + 2 * 15 = 90. Changing the depth to 10 keeps that bore and moves the
  // inner diameter to 90 - 20 = 70, so the airgap stays where it was.
  const Geometry outer = outerRotor({.statorInnerDmm = 60.0, .toothDepthMm = 15.0});
  const Geometry deeper = outer.withToothDepthMm(10.0);
  EXPECT_EQ(deeper.statorInnerDmm, 70.0);
  EXPECT_EQ(deeper.effectiveStatorOuterDmm(), 90.0);
  // For an inner rotor the inner diameter is the bore itself, so a new depth must leave it alone.
  EXPECT_EQ(g.withToothDepthMm(10.0).statorInnerDmm, g.statorInnerDmm);
  EXPECT_EQ(g.withToothDepthMm(10.0).toothDepthMm, 10.0);

  // The depth of 15 is held and the inner diameter absorbs the change: 92 - 30 = 62.
  EXPECT_EQ(outer.withStatorBoreMm(92.0).statorInnerDmm, 62.0);
  EXPECT_EQ(outer.withStatorBoreMm(92.0).effectiveStatorOuterDmm(), 92.0);
  EXPECT_EQ(g.withStatorBoreMm(92.0).statorInnerDmm, 92.0);
}

// ---- Derived dimensions ------------------------------------------------------------

TEST(GeometryDerived, DefaultInnerRotor) {
  // Going inwards from the bore, 55 / 2 = 27.5, less the 0.8 airgap gives 26.7, less the 4 mm
  // magnet gives 22.7. Going outwards, 27.5 + 14 of tooth depth gives 41.5, where the yoke starts.
  const Geometry g;
  EXPECT_FALSE(g.validationError().has_value());
  EXPECT_DOUBLE_EQ(g.rBore(), 27.5);
  EXPECT_DOUBLE_EQ(g.rStatorYokeIn(), 41.5);
  EXPECT_DOUBLE_EQ(g.rStatorOuter(), 50.0);
  EXPECT_DOUBLE_EQ(g.rMagnetOuter(), 26.7);
  EXPECT_DOUBLE_EQ(g.rRotorOuter(), 22.7);
  EXPECT_DOUBLE_EQ(g.rShaft(), 8.0);
  EXPECT_DOUBLE_EQ(g.rRotorIronIn(), 8.0);
  EXPECT_DOUBLE_EQ(g.rStatorIronIn(), 27.5);
  EXPECT_DOUBLE_EQ(g.magnetInnerSeatR(), 22.7);
  EXPECT_DOUBLE_EQ(g.statorBoreDiamMm(), 55.0);
  EXPECT_DOUBLE_EQ(g.coilMeanDiamMm(), 69.0);
  EXPECT_DOUBLE_EQ(g.q(), 2.0);
  // The magnet arc is stored in electrical degrees. The default 150 is 150 / 180 = 0.8333 of a
  // pole, and half of it, 75, divided by 2 pole pairs is 37.5 mechanical degrees, or 0.6545 rad.
  EXPECT_DOUBLE_EQ(g.magnetHalfArcRad(), 0.6544984694978736);
  EXPECT_DOUBLE_EQ(g.magnetArcFrac(), 0.8333333333333334);
  EXPECT_DOUBLE_EQ(g.magnetDAxisOffsetRad(), -0.7853981633974483);
  EXPECT_DOUBLE_EQ(g.magnetSeatR(), 22.7 * std::cos(0.6544984694978736));
}

TEST(GeometryDerived, OuterRotorLayout) {
  // The same fields now build outwards from the stator: 55 + 2 * 14 = 83 gives a bore radius of
  // 41.5, plus 0.8 of airgap 42.3, plus 4 of magnet 46.3, where the rotor iron begins.
  const Geometry g = outerRotor();
  EXPECT_FALSE(g.validationError().has_value());
  EXPECT_DOUBLE_EQ(g.effectiveStatorOuterDmm(), 83.0);
  EXPECT_DOUBLE_EQ(g.rBore(), 41.5);
  EXPECT_DOUBLE_EQ(g.rStatorOuter(), 41.5);
  EXPECT_DOUBLE_EQ(g.rStatorYokeIn(), 27.5);
  EXPECT_DOUBLE_EQ(g.rStatorIronIn(), 8.0);  // the yoke runs down to the shaft
  EXPECT_DOUBLE_EQ(g.rShaft(), 8.0);
  EXPECT_DOUBLE_EQ(g.rMagnetOuter(), 46.3);
  EXPECT_DOUBLE_EQ(g.magnetInnerSeatR(), 42.3);
  EXPECT_DOUBLE_EQ(g.rRotorOuter(), 60.0);
  EXPECT_DOUBLE_EQ(g.rRotorIronIn(), 46.3);
  EXPECT_DOUBLE_EQ(g.statorBoreDiamMm(), 83.0);
  EXPECT_DOUBLE_EQ(g.coilMeanDiamMm(), 69.0);
}

TEST(GeometryDerived, EndWindingAndSkew) {
  const Geometry g;
  // D = 69, Q = 24, span 6, e = 3
  EXPECT_DOUBLE_EQ(g.endWindingAxialMm(6), 3.0 + 69.0 * 6 / 24);
  // The coil span contributes 69 * 6 / 24 = 17.25, which makes an arc of about 85.13. The second
  // argument scales the arc but not the 3 mm extension, so a factor of 2 gives 2 * 85.13 + 3. A
  // turn has two ends, hence the doubling of the whole per-end sum.
  EXPECT_DOUBLE_EQ(g.endWindingArcPerEndMm(6, 1.0), 69.0 * 4.934802200544679 * 6 / 24);
  EXPECT_DOUBLE_EQ(g.endWindingPathPerEndMm(6, 2.0), 2 * 69.0 * 4.934802200544679 * 6 / 24 + 3.0);
  EXPECT_DOUBLE_EQ(g.endWindingLengthPerTurnMm(6, 1.0), 2 * (69.0 * 4.934802200544679 * 6 / 24 + 3.0));

  // Sectors are centred on zero, and the stored 10 becomes a mechanical step of 5 with the default
  // 2 pole pairs. Three sectors sit at -5, 0 and 5, two at -2.5 and 2.5.
  const Geometry three = g.copyWith({.skewSectors = 3, .skewInterSectorAngleDeg = 10.0});
  EXPECT_DOUBLE_EQ(three.skewAngleMechDeg(0), -5.0);
  EXPECT_DOUBLE_EQ(three.skewAngleMechDeg(1), 0.0);
  EXPECT_DOUBLE_EQ(three.skewAngleMechDeg(2), 5.0);
  EXPECT_DOUBLE_EQ(three.skewAngleMechRad(2), 5.0 * 3.14159265358979323846 / 180.0);
  const Geometry two = g.copyWith({.skewSectors = 2, .skewInterSectorAngleDeg = 10.0});
  EXPECT_DOUBLE_EQ(two.skewAngleMechDeg(0), -2.5);
  EXPECT_DOUBLE_EQ(two.skewAngleMechDeg(1), 2.5);
  EXPECT_EQ(g.copyWith({.skewInterSectorAngleDeg = 30.0}).skewAngleMechDeg(0), 0.0);
}

TEST(GeometryShapes, MagnetSectionPointCounts) {
  struct Case {
    MagnetType type;
    int seg;
    std::size_t points;
  };
  // Two arcs of seg + 1 points give 2 * 29 = 58 for radial and ipm. A breadloaf has one arc and
  // two corners, 29 + 2 = 31, and flat has just four corners.
  const Case cases[] = {
      {MagnetType::radial, 28, 58},    {MagnetType::flat, 28, 4}, {MagnetType::breadloaf, 28, 31},
      {MagnetType::radial, 48, 98},    {MagnetType::ipm, 28, 58}, {MagnetType::synrm, 48, 98},
      {MagnetType::breadloaf, 48, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(magnetTypeName(c.type)) + " seg " + std::to_string(c.seg));
    EXPECT_EQ(Geometry{}.copyWith({.magnetType = c.type}).magnetSection(c.seg).size(), c.points);
  }
  // A non-positive segment count must not divide by zero or run away.
  EXPECT_EQ(Geometry{}.magnetSection(0).size(), 4u);
  EXPECT_EQ(Geometry{}.magnetSection(-5).size(), 4u);
}

TEST(GeometryShapes, MagnetOutlinesFollowTheirRules) {
  const Geometry g = Geometry{}.copyWith({.magnetReduction = 0.5});
  const double ri = g.magnetInnerSeatR();
  const double t = g.magnetHeightMm;
  const double h = g.magnetHalfArcRad();

  auto radial = g.magnetSection(28);
  // With 28 segments, index 14 is the middle of the outer arc, at 22.7 + 4 = 26.7. The reduction
  // of 0.5 halves the edge to 2 mm, giving 24.7 at index 0. Index 29 starts the inner arc.
  EXPECT_NEAR(std::hypot(radial[14].x, radial[14].y), ri + t, 1e-12);      // centre at full height
  EXPECT_NEAR(std::hypot(radial[0].x, radial[0].y), ri + t * 0.5, 1e-12);  // edge thinned by c
  EXPECT_NEAR(std::atan2(radial[0].y, radial[0].x), -h, 1e-12);
  EXPECT_NEAR(std::hypot(radial[29].x, radial[29].y), ri, 1e-12);  // inner arc

  auto flat = g.copyWith({.magnetType = MagnetType::flat}).magnetSection();
  EXPECT_DOUBLE_EQ(flat[0].x, ri * std::cos(h));
  EXPECT_DOUBLE_EQ(flat[2].x, ri * std::cos(h) + t);
  // A flat magnet loses width instead of thickness: half of the reduction comes off the outer
  // face, 1 - 0.5 / 2 = 0.75.
  EXPECT_DOUBLE_EQ(flat[2].y, ri * std::sin(h) * 0.75);

  auto loaf = Geometry{}.copyWith({.magnetType = MagnetType::breadloaf}).magnetSection();
  EXPECT_NEAR(std::hypot(loaf[0].x, loaf[0].y), ri + 0.7 * t, 1e-12);  // edges 0.7 t thick with c = 0
  // The bottom corners follow the 29 arc points, so indices 29 and 30 rely on the default of 28
  // segments.
  EXPECT_DOUBLE_EQ(loaf[29].x, ri * std::cos(h));
  EXPECT_DOUBLE_EQ(loaf[30].y, -ri * std::sin(h));
}

TEST(GeometryShapes, RotorSurface) {
  const Geometry loaf = Geometry{}.copyWith({.magnetType = MagnetType::breadloaf});
  // The seat is a flat chord 22.7 * cos(37.5 degrees) = 18.01 from the centre, and a ray at angle
  // a meets it at 18.01 / cos(a). At 0.3 rad that is 18.85, still below the 22.7 rotor radius.
  // Past the magnet edge the surface is round again.
  EXPECT_DOUBLE_EQ(loaf.rotorSurfaceAt(0.0), loaf.magnetSeatR());
  EXPECT_DOUBLE_EQ(loaf.rotorSurfaceAt(0.3), std::min(loaf.rRotorOuter(), loaf.magnetSeatR() / std::cos(0.3)));
  EXPECT_DOUBLE_EQ(loaf.rotorSurfaceAt(loaf.magnetHalfArcRad() + 0.01), loaf.rRotorOuter());
  const Geometry radial;
  for (double a : {0.0, 0.3, 1.0}) EXPECT_DOUBLE_EQ(radial.rotorSurfaceAt(a), radial.rRotorOuter());
  // With an outer rotor the breadloaf shape cuts no flat into the surface, so the plain rotor
  // radius is expected even at mid-magnet.
  const Geometry outerLoaf = outerRotor({.magnetType = MagnetType::breadloaf});
  EXPECT_DOUBLE_EQ(outerLoaf.rotorSurfaceAt(0.0), outerLoaf.rRotorOuter());
}

// ---- Validation ----------------------------------------------------------------------

struct ValidationCase {
  const char* name;
  Geometry geometry;
  const char* message;  // nullptr: valid
};

// Only the first failure is reported, so the order of the checks is part of the behaviour: with
// tooth width and airgap both 0, the tooth width message wins. A new case must satisfy the earlier
// checks, which is why the tiny-bore ones use 6 slots and 0.5 mm widths.
TEST(GeometryValidation, FirstFailingTestGivesItsMessage) {
  const Geometry d;
  // Comparisons with NaN are false, so a NaN field trips no check written as a failure condition
  // and the geometry counts as valid.
  const double nan = std::nan("");
  // Several cases sit exactly on a limit that counts as a failure. A bore of 1.6 has radius 0.8,
  // all airgap; 9.6 gives 4.8 = 0.8 + 4; a shaft of 45.4 has the rotor body's radius, 22.7. For
  // the outer rotor, 108.5 leaves 54.25 - 46.3 = 7.95 of yoke, under the required 8, while 108.6
  // leaves 8. A slot count of -3 is a multiple of 3, so the slot pitch check has to catch it.
  const ValidationCase cases[] = {
      {"default", d, nullptr},
      {"outer default", outerRotor(), nullptr},
      {"stator od", d.copyWith({.statorOuterDmm = 0.0}), "Stator OD must be > 0"},
      {"outer inner d", outerRotor({.statorInnerDmm = -1.0, .toothDepthMm = 60.0}), "Stator inner \u00D8 must be > 0"},
      {"outer bore", outerRotor({.toothDepthMm = -1.0}), "Stator bore must exceed inner \u00D8"},
      {"outer rotor od", outerRotor({.rotorOuterDmm = 83.0}), "Rotor OD must exceed stator bore"},
      {"outer yoke width", outerRotor({.rotorYokeWidthMm = 0.0}), "Rotor yoke width must be > 0"},
      {"outer yoke thin", outerRotor({.rotorOuterDmm = 108.5}), "Rotor yoke too thin for magnet + airgap"},
      {"outer yoke ok", outerRotor({.rotorOuterDmm = 108.6}), nullptr},
      {"outer shaft", outerRotor({.rotorInnerDmm = 53.5}), "Shaft too large for the stator yoke"},
      {"outer shaft ok", outerRotor({.rotorInnerDmm = 53.0}), nullptr},
      {"inner od", d.copyWith({.statorInnerDmm = 100.0}), "Inner \u00D8 must be < outer \u00D8"},
      {"tooth width", d.copyWith({.toothWidthMm = 0.0}), "Tooth width must be > 0"},
      {"tooth depth", d.copyWith({.toothDepthMm = 0.0}), "Tooth depth must be > 0"},
      {"tooth depth od", d.copyWith({.toothDepthMm = 101.0}), "Tooth depth exceeds stator OD"},
      {"no yoke", d.copyWith({.toothDepthMm = 22.5}), "Tooth depth leaves no yoke"},
      {"tip negative", d.copyWith({.toothTipDepthMm = -0.1}), "Tooth tip depth must be \u2265 0"},
      {"tip deep", d.copyWith({.toothTipDepthMm = 14.0}), "Tip depth must be < tooth depth"},
      {"opening", d.copyWith({.slotOpeningMm = 0.0}), "Slot opening must be > 0"},
      {"pitch too wide", d.copyWith({.toothWidthMm = 12.0, .slotOpeningMm = 3.0}),
       "Tooth + slot opening too wide for slot pitch"},
      {"pitch ok", d.copyWith({.toothWidthMm = 11.0, .slotOpeningMm = 3.0}), nullptr},
      {"fillet", d.copyWith({.slotFilletMm = -1.0}), "Fillet radius must be \u2265 0"},
      {"airgap", d.copyWith({.airgapMm = 0.0}), "Airgap must be > 0"},
      {"airgap bore", d.copyWith({.statorInnerDmm = 1.6, .slots = 6, .toothWidthMm = 0.5, .slotOpeningMm = 0.5}),
       "Airgap exceeds bore radius"},
      {"magnet thickness", d.copyWith({.magnetHeightMm = 0.0}), "Magnet thickness must be > 0"},
      {"airgap magnet", d.copyWith({.statorInnerDmm = 9.6, .slots = 6, .toothWidthMm = 0.5, .slotOpeningMm = 0.5}),
       "Airgap + magnet exceed bore radius"},
      {"shaft", d.copyWith({.rotorInnerDmm = 45.4}), "Rotor inner \u00D8 exceeds rotor body"},
      {"arc 0", d.copyWith({.magnetArcDeg = 0.0}), "Magnet arc must be in (0, 180] elec\u00B0"},
      {"arc over", d.copyWith({.magnetArcDeg = 180.0001}), "Magnet arc must be in (0, 180] elec\u00B0"},
      {"arc 180", d.copyWith({.magnetArcDeg = 180.0}), nullptr},
      {"arc nan", d.copyWith({.magnetArcDeg = nan}), nullptr},
      {"slots 25", d.copyWith({.slots = 25}), "Slots must be a multiple of 3"},
      {"slots -3", d.copyWith({.slots = -3}), "Tooth + slot opening too wide for slot pitch"},
      {"skew", d.copyWith({.skewSectors = 0}), "Skew sectors must be \u2265 1"},
      {"extension", d.copyWith({.endWindingExtensionMm = -0.5}), "End-winding extension must be \u2265 0"},
      {"extension -0", d.copyWith({.endWindingExtensionMm = -0.0}), nullptr},
      {"nan od", d.copyWith({.statorOuterDmm = nan}), nullptr},
      {"zero slots", d.copyWith({.slots = 0}), nullptr},  // no test needs slots >= 1
      {"ordered", d.copyWith({.toothWidthMm = 0.0, .airgapMm = 0.0}), "Tooth width must be > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = c.geometry.validationError();
    if (c.message == nullptr) {
      // The dereference runs only when the expectation fails, which is exactly when a message
      // exists.
      EXPECT_FALSE(message.has_value()) << *message;
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the optional. A missing
      // message therefore ends the whole test, not just this case.
      ASSERT_TRUE(message.has_value());
      EXPECT_EQ(*message, c.message);
    }
  }
}

}  // namespace
}  // namespace corvane
