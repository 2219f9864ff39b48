/*
 * Checks the records of a design against their bounds and against one another, and words the
 * refusal for the first value that fails. The firstBreach overloads put a record's fields in a
 * table of key, value and limit, and the LimitBreach that comes back turns into a sentence through
 * message(). The checks that need more than one field or a material table return a DesignBreach
 * whose text is already written, and formRefusalText shortens that text. An empty result means
 * that check found nothing. The two kinds complement each other: windingTempBreach stays silent on
 * a temperature outside the general range, which firstBreach for the operating point reports.
 */
#include "models/field_limits.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/material_db.h"
#include "models/number_text.h"
#include "models/numeric.h"
#include "models/performance_config.h"
#include "models/winding_paths.h"

namespace corvane {

namespace fl = field_limits;

// The Performance page clamps typed steps to the same bound.
static_assert(fl::kSweepSteps.max == kMaxSweepRangeSteps);

// Gives the words that follow "must be" in a message. Limits of 0 to 10 with unit "mm" read "from
// 0 to 10 mm", or "above 0 mm and up to 10 mm" when the lower end itself is excluded.
std::string FieldLimit::allowedText(std::string_view unit) const {
  // Appended rather than `" " + std::string(unit)`: GCC 12 at -O3 takes that
  // insert at the front for an overlapping copy (a false -Wrestrict).
  std::string u;
  if (!unit.empty()) u.append(1, ' ').append(unit);
  std::string floor;
  // A positive nonzeroMin bars the small values around zero but not zero itself. With min -5, max
  // 5, nonzeroMin 0.1 and unit "A" the text is "from -5 to 5 A, and 0 or at least 0.1 A in size";
  // "in size" is there because negative values are held to the same floor.
  if (nonzeroMin > 0)
    floor.append(", and 0 or at least ")
        .append(formatEcmaNumber(nonzeroMin))
        .append(u)
        .append(min < 0 ? " in size" : "");
  if (aboveMin) return "above " + formatEcmaNumber(min) + u + " and up to " + formatEcmaNumber(max) + u + floor;
  return "from " + formatEcmaNumber(min) + " to " + formatEcmaNumber(max) + u + floor;
}

namespace field_limits {

// Lowest winding temperature, in hundredths of a degree, at which a conductor with this
// coefficient still has resistivity above zero. The linear law 1 + a * (T - 20) reaches zero at T
// = 20 - 1/a, so a = 0.00393 gives about -234.453 and a floor of -234.45.
double windingTempFloorC(double tempCoeffPerK) {
  // A coefficient of 0 or below never reaches zero resistivity: absolute
  // zero is the floor then.
  if (!(tempCoeffPerK > 0)) return kAbsoluteZeroC;
  const double zero = 20.0 - 1.0 / tempCoeffPerK;
  double floor = std::ceil(zero * 100.0) / 100.0;
  // When the zero falls on a whole hundredth, rounding up stays on it: a = 0.004 gives -230
  // exactly. One more hundredth, -229.99, keeps the resistivity above zero.
  if (!(floor > zero)) floor += 0.01;
  // Small coefficients put the zero below any real temperature (0.002 gives -480), so absolute
  // zero takes over.
  return std::max(kAbsoluteZeroC, floor);
}

// Only the lower end depends on the conductor; the upper end stays that of the general range.
FieldLimit windingTempLimit(double tempCoeffPerK) { return {windingTempFloorC(tempCoeffPerK), kWindingTempC.max}; }

}  // namespace field_limits

std::string LimitBreach::message() const {
  return "\"" + key + "\" must be " + limit.allowedText(unit) + " (it is " + formatEcmaNumber(value) + ")";
}

namespace {

// One value of a record with its key, limit and unit.
struct Checked {
  const char* key;
  double value;
  FieldLimit limit;
  // Left empty for counts and factors, so that allowedText adds neither a space nor a unit.
  const char* unit = "";
};

// The order of the table decides which breach is reported when several values are out of range.
std::optional<LimitBreach> firstOf(std::initializer_list<Checked> fields) {
  for (const Checked& f : fields) {
    if (!f.limit.admits(f.value)) return LimitBreach{f.key, f.value, f.limit, f.unit};
  }
  return std::nullopt;
}

// Reports the offending entry under the key of the whole list. An empty list passes, which
// visible_parallel_paths relies on, as empty means all paths there.
std::optional<LimitBreach> firstOfList(const char* key, const OrderedIntSet& list, FieldLimit limit) {
  for (int v : list) {
    if (!limit.admits(v)) return LimitBreach{key, static_cast<double>(v), limit, ""};
  }
  return std::nullopt;
}

// Checks both ends of a sweep against the limit of the swept quantity and the step count against
// its own limit, without a unit. The inner names get the range's key in front, so a bad upper end
// of speed_range is reported as "speed_range.max".
std::optional<LimitBreach> rangeBreach(const char* key, const SweepRange& r, FieldLimit limit, const char* unit) {
  const std::string prefix = std::string(key) + ".";
  if (auto b = firstOf(
          {{"min", r.min, limit, unit}, {"max", r.max, limit, unit}, {"steps", 1.0 * r.steps, fl::kSweepSteps}})) {
    b->key = prefix + b->key;
    return b;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LimitBreach> firstBreach(const Geometry& g) {
  // The counts are multiplied by 1.0 here and in the tables below because braces refuse the
  // narrowing conversion from an int variable to double.
  return firstOf({
      {"stator_outer_d_mm", g.statorOuterDmm, fl::kStatorOuterMm, "mm"},
      {"stator_inner_d_mm", g.statorInnerDmm, fl::kLengthMm, "mm"},
      {"slots", 1.0 * g.slots, fl::kSlots},
      {"tooth_width_mm", g.toothWidthMm, fl::kLengthMm, "mm"},
      {"tooth_depth_mm", g.toothDepthMm, fl::kLengthMm, "mm"},
      {"slot_opening_mm", g.slotOpeningMm, fl::kLengthMm, "mm"},
      {"tooth_tip_depth_mm", g.toothTipDepthMm, fl::kLengthOrZeroMm, "mm"},
      {"tooth_angle_deg", g.toothAngleDeg, fl::kToothAngleDeg, "deg"},
      {"slot_fillet_mm", g.slotFilletMm, fl::kLengthOrZeroMm, "mm"},
      {"rotor_inner_d_mm", g.rotorInnerDmm, fl::kLengthOrZeroMm, "mm"},
      {"rotor_outer_d_mm", g.rotorOuterDmm, fl::kLengthMm, "mm"},
      {"rotor_yoke_width_mm", g.rotorYokeWidthMm, fl::kLengthMm, "mm"},
      {"pole_pairs", 1.0 * g.polePairs, fl::kPolePairs},
      {"magnet_height_mm", g.magnetHeightMm, fl::kLengthMm, "mm"},
      {"magnet_arc_deg", g.magnetArcDeg, fl::kMagnetArcDeg, "elec deg"},
      {"magnet_reduction", g.magnetReduction, fl::kMagnetReduction},
      {"airgap_mm", g.airgapMm, fl::kLengthMm, "mm"},
      {"stack_length_mm", g.stackLengthMm, fl::kLengthMm, "mm"},
      {"end_winding_extension_mm", g.endWindingExtensionMm, fl::kLengthOrZeroMm, "mm"},
      {"skew_sectors", 1.0 * g.skewSectors, fl::kSkewSectors},
      {"skew_inter_sector_angle_deg", g.skewInterSectorAngleDeg, fl::kSkewStepDeg, "elec deg"},
  });
}

// Covers the bounds that hold for any machine; whether pitch and paths suit the slots and poles is
// for firstWindingBreach.
std::optional<LimitBreach> firstBreach(const WindingConfig& w) {
  if (auto b = firstOf({{"coil_pitch", 1.0 * w.coilPitch, fl::kCoilPitch},
                        {"parallel_paths", 1.0 * w.parallelPaths, fl::kParallelPaths}})) {
    return b;
  }
  if (auto b = firstOfList("visible_phases", w.visiblePhases, fl::kPhaseIndex)) return b;
  return firstOfList("visible_parallel_paths", w.visibleParallelPaths, fl::kPathIndex);
}

// Both the gauge and the metric diameter are checked whichever unit is chosen, so changing the
// unit later cannot bring an unchecked value into bareDiaMm.
std::optional<LimitBreach> firstBreach(const CoilConfig& c) {
  return firstOf({
      {"turns_per_coil", 1.0 * c.turnsPerCoil, fl::kTurnsPerCoil},
      {"sub_conductors", 1.0 * c.subConductors, fl::kSubConductors},
      {"awg", 1.0 * c.awg, fl::kAwg},
      {"conductor_dia_mm", c.conductorDiaMm, fl::kLengthMm, "mm"},
      {"insulation_mm", c.insulationMm, fl::kLengthOrZeroMm, "mm"},
      {"liner_mm", c.linerMm, fl::kLengthOrZeroMm, "mm"},
  });
}

// The currents are checked for an open-circuit point too: the record keeps them, and they count
// again when the study turns back to load.
std::optional<LimitBreach> firstBreach(const OperatingPoint& op) {
  return firstOf({
      {"speed_rpm", op.speedRpm, fl::kSpeedRpm, "rpm"},
      {"magnet_temp_c", op.magnetTempC, fl::kMagnetTempC, "degC"},
      {"winding_temp_c", op.windingTempC, fl::kWindingTempC, "degC"},
      {"core_temp_c", op.coreTempC, fl::kCoreTempC, "degC"},
      {"bearing_temp_c", op.bearingTempC, fl::kBearingTempC, "degC"},
      {"dc_bus_voltage_v", op.dcBusVoltageV, fl::kVoltageV, "V"},
      {"id_a", op.idA, fl::kCurrentA, "A"},
      {"iq_a", op.iqA, fl::kCurrentA, "A"},
      {"phase_advance_deg", op.phaseAdvanceDeg, fl::kCurrentAngleDeg, "elec deg"},
  });
}

std::optional<LimitBreach> firstBreach(const MeshOptions& m) {
  return firstOf({
      {"radial_layers", 1.0 * m.radialLayers, fl::kRadialLayers},
      {"airgap_radial_layers", 1.0 * m.airgapRadialLayers, fl::kAirgapRadialLayers},
      {"angular_divisions", 1.0 * m.angularDivisions, fl::kAngularDivisions},
      {"rotor_steps", 1.0 * m.rotorSteps, fl::kRotorSteps},
  });
}

std::optional<LimitBreach> firstBreach(const EmSolveSettings& em) {
  return firstOf({
      {"stacking_factor", em.stackingFactor, fl::kStackingFactor},
      {"end_effects_torque_multiplier", em.endEffectsTorqueMultiplier, fl::kMultiplier},
      {"end_winding_length_multiplier", em.endWindingLengthMultiplier, fl::kMultiplier},
  });
}

// A multiplier is checked even while its loss is switched off, since the record still holds it.
std::optional<LimitBreach> firstBreach(const LossesSettings& l) {
  return firstOf({
      {"core_loss_multiplier", l.coreLossMultiplier, fl::kMultiplier},
      {"magnet_loss_multiplier", l.magnetLossMultiplier, fl::kMultiplier},
      {"windage_loss_multiplier", l.windageLossMultiplier, fl::kMultiplier},
      {"bearing_graph_max_speed_rpm", l.bearingGraphMaxSpeedRpm, fl::kGraphSpeedRpm, "rpm"},
      {"bearing_load_multiplier_front", l.bearingLoadMultiplierFront, fl::kMultiplier},
      {"bearing_load_multiplier_rear", l.bearingLoadMultiplierRear, fl::kMultiplier},
  });
}

std::optional<LimitBreach> firstBreach(const PerformanceConfig& p) {
  if (auto b = firstOf({{"dc_bus_margin_pct", p.dcBusMarginPct, fl::kSharePct, "%"},
                        {"max_dc_current_a", p.maxDcCurrentA, fl::kDcCurrentA, "A"}})) {
    return b;
  }
  // Holds a reference to the sweep, which is sound because the table lives no longer than the loop
  // and p outlasts it.
  struct Range {
    const char* key;
    const SweepRange& range;
    FieldLimit limit;
    const char* unit;
  };
  for (const Range& r :
       {Range{"peak_current_range", p.peakCurrentRange, fl::kCurrentA, "A"},
        Range{"phase_advance_range", p.phaseAdvanceRange, fl::kCurrentAngleDeg, "elec deg"},
        Range{"id_range", p.idRange, fl::kCurrentA, "A"}, Range{"iq_range", p.iqRange, fl::kCurrentA, "A"},
        Range{"speed_range", p.speedRange, fl::kSpeedRpm, "rpm"}}) {
    if (auto b = rangeBreach(r.key, r.range, r.limit, r.unit)) return b;
  }
  return firstOf({{"constant_phase_advance_deg", p.constantPhaseAdvanceDeg, fl::kCurrentAngleDeg, "elec deg"}});
}

// Joins the counts as a sentence would: 1, 2, 4 gives "1, 2 or 4", a single 1 gives "1", and an
// empty list gives an empty text.
std::string countsText(const std::vector<int>& counts) {
  std::string t;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) t += i + 1 == counts.size() ? " or " : ", ";
    t += std::to_string(counts[i]);
  }
  return t;
}

// Checks the winding against the geometry it is wound on, pitch before paths. Only the upper end
// of the pitch moves with the slot count, so that is the end compared here.
std::optional<DesignBreach> firstWindingBreach(const Geometry& g, const WindingConfig& w) {
  if (w.coilPitch > g.slots) {
    return DesignBreach{"coil_pitch", "\"coil_pitch\" must be from 1 to the " + std::to_string(g.slots) +
                                          " slots (it is " + std::to_string(w.coilPitch) + ")"};
  }
  // The path counts that are possible depend on slots, pole pairs and layers together, so they
  // form a list and not a range; the message names them all.
  const std::vector<int> paths = feasibleParallelPaths(g.slots, g.polePairs, w.layers);
  if (std::find(paths.begin(), paths.end(), w.parallelPaths) == paths.end()) {
    return DesignBreach{"parallel_paths", "\"parallel_paths\" must be " + countsText(paths) + " for " +
                                              std::to_string(g.slots) + " slots and " +
                                              std::to_string(2 * g.polePairs) + " poles (it is " +
                                              std::to_string(w.parallelPaths) + ")"};
  }
  return std::nullopt;
}

namespace {

// Looks for an exact match. The material lookups fall back on an unknown key, so the mistake has
// to be found by searching the table itself.
template <typename Grade>
bool gradeHeld(const std::vector<Grade>& table, const std::string& key) {
  return std::any_of(table.begin(), table.end(), [&](const Grade& row) { return row.key == key; });
}

// The key as a message quotes it: printable ASCII kept, anything else (a
// control character, a byte of a look-alike letter) as \xNN, and cut short.
std::string quotedMaterialKey(const std::string& key) {
  static const char* hex = "0123456789ABCDEF";
  std::string q = "\"";
  // The cut counts bytes of the key, not characters written: forty escaped bytes make 160
  // characters.
  for (std::size_t i = 0; i < key.size() && i < 40; ++i) {
    // Unsigned, because a plain char may be negative from 0x80 up, and the shifted value would
    // then index hex out of bounds.
    const auto c = static_cast<unsigned char>(key[i]);
    // The quote and the backslash are escaped as well, so that neither can be mistaken for the
    // closing quote or for the start of an escape.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      q += static_cast<char>(c);
    } else {
      q += "\\x";
      // High half first, then low half: byte 0xD0 becomes \xD0.
      q += hex[c >> 4];
      q += hex[c & 15];
    }
  }
  if (key.size() > 40) q += "...";
  return q + "\"";
}

}  // namespace

// Drops the quoted key from the front of a breach text: "\"coil_pitch\" must be from 1 to the 12
// slots" becomes "Must be from 1 to the 12 slots". A text without " must " is returned whole.
std::string formRefusalText(const DesignBreach& breach) {
  const std::size_t at = breach.text.find(" must ");
  if (at == std::string::npos) return breach.text;
  std::string t = breach.text.substr(at + 1);
  t[0] = 'M';
  return t;
}

// Upper bound on the area of one slot: the ring between the bore and the yoke, shared equally
// among the slots with the teeth counted in. Radii of 30 and 50 mm and 12 slots give pi * 1600 /
// 12, about 418.9 mm2. Zero means that no bound could be worked out, and slotCurrentBreach then
// skips its check.
double slotAreaBoundMm2(const Geometry& g) {
  if (g.slots < 1) return 0.0;
  const double rb = g.rBore();
  const double rs = g.rStatorYokeIn();
  // The absolute value lets the same formula serve whichever of the two radii is the larger.
  const double a = kPi * std::fabs(rs * rs - rb * rb) / static_cast<double>(g.slots);
  return std::isfinite(a) ? a : 0.0;
}

namespace {

// The slot's room across and along: its widest width between two teeth
// (at the slot bottoms of an inner rotor, at the tips of an outer one) and
// its depth under the tips. Nothing when the cross-section has no slot
// (its validation says why).
std::optional<double> slotRoomMm(const Geometry& g) {
  if (g.slots < 1) return std::nullopt;
  const double r = g.isOuterRotor() ? g.rBore() - g.toothTipDepthMm : g.rStatorYokeIn();
  // The chord of one slot pitch less the tooth. With r = 50, 12 slots and a 10 mm tooth it is 100
  // * sin(15 deg) - 10, about 15.88 mm.
  const double widest = 2.0 * r * std::sin(kPi / g.slots) - g.toothWidthMm;
  const double depth = g.toothDepthMm - g.toothTipDepthMm;
  const double room = std::min(widest, depth);
  // Written as a negation so that NaN is turned away along with zero and negative room.
  if (!(room > 0) || !std::isfinite(room)) return std::nullopt;
  return room;
}

// Rounds a computed figure to thousandths for a message, so 15.8819 reads 15.882.
std::string figureText(double v) { return formatEcmaNumber(std::round(v * 1000.0) / 1000.0); }

}  // namespace

// The most lenient floor among the conductor grades: a temperature below it is too cold for each
// of them. An empty table would give the top of the general range.
double lowestWindingTempFloorC() {
  double lowest = fl::kWindingTempC.max;
  for (const ConductorGrade& g : conductorGrades()) lowest = std::min(lowest, fl::windingTempFloorC(g.tempCoeffPerK));
  return lowest;
}

std::optional<DesignBreach> windingTempBreach(const MachineMaterials& m, double windingTempC) {
  const ConductorGrade& grade = conductorByKey(m.windingKey);
  const FieldLimit limit = fl::windingTempLimit(grade.tempCoeffPerK);
  // A value outside the general range is left to firstBreach, so that one mistake is not reported
  // in two wordings.
  if (limit.admits(windingTempC) || !fl::kWindingTempC.admits(windingTempC)) return std::nullopt;
  // The bound comes from the material, but the key to correct belongs to the operating point, so
  // the third field names that record. The text quotes the grade that the lookup returned, not the
  // key that was stored.
  return DesignBreach{"winding_temp_c",
                      "\"winding_temp_c\" must be " + limit.allowedText("degC") + " for " + grade.key +
                          ", whose resistivity reaches zero at " + formatFixed(20.0 - 1.0 / grade.tempCoeffPerK, 3) +
                          " degC (it is " + formatEcmaNumber(windingTempC) + ")",
                      "operating_point"};
}

namespace {

// The liner on both walls and the wire's insulation on both sides must
// leave some of the slot's room for copper.
std::optional<DesignBreach> coilRoomBreach(const Geometry& g, const CoilConfig& c) {
  const std::optional<double> room = slotRoomMm(g);
  // Without a usable slot there is nothing to compare with, and the cross-section's own validation
  // gives the reason.
  if (!room) return std::nullopt;
  const double taken = 2.0 * c.linerMm + 2.0 * c.insulationMm;
  // Equality is refused, as it leaves no width for copper. A 0.2 mm liner and 0.04 mm insulation
  // take 0.48 mm.
  if (taken < *room) return std::nullopt;
  // Blames the thicker of the two, the liner on a tie.
  const bool liner = c.linerMm >= c.insulationMm;
  const char* key = liner ? "liner_mm" : "insulation_mm";
  std::string text = "\"";
  text.append(key).append("\" must leave room for the conductor: twice the liner and twice the insulation take ");
  text.append(figureText(taken)).append(" mm of the slot's ").append(figureText(*room)).append(" mm (it is ");
  text.append(formatEcmaNumber(liner ? c.linerMm : c.insulationMm)).append(")");
  return DesignBreach{key, std::move(text), "coil_config"};
}

// Ampere-turns of one slot: the coil sides it holds, each of the coil's
// turns carrying its path's share of the phase current.
std::optional<DesignBreach> slotCurrentBreach(const Geometry& g, const WindingConfig& w, const CoilConfig& c,
                                              double idA, double iqA) {
  const double area = slotAreaBoundMm2(g);
  if (!(area > 0)) return std::nullopt;
  const double sides = w.layers == WindingLayers::double_ ? 2.0 : 1.0;
  // At least one path, so that a count of zero or less cannot divide by zero or turn the sign.
  const double paths = std::max(w.parallelPaths, 1);
  const double amps = std::hypot(idA, iqA);
  // Two sides of 24 turns at 20 A make 960 ampere-turns with one path and 480 with two. Strands in
  // hand do not enter, as they share the current of one turn.
  const double turns = sides * c.turnsPerCoil * amps / paths;
  const double most = fl::kMaxSlotCurrentDensityAPerMm2 * area;
  if (!(turns > most)) return std::nullopt;
  // The larger component is named as the one to change, iq on a tie, although the ampere-turns
  // come from both.
  const bool q = std::fabs(iqA) >= std::fabs(idA);
  const char* key = q ? "iq_a" : "id_a";
  std::string text = "\"";
  text.append(key).append("\" must leave one slot at most ").append(figureText(most)).append(" ampere-turns (");
  text.append(formatEcmaNumber(fl::kMaxSlotCurrentDensityAPerMm2)).append(" A/mm2 over its ").append(figureText(area));
  text.append(" mm2): ").append(figureText(turns)).append(" at this current (it is ");
  text.append(formatEcmaNumber(q ? iqA : idA)).append(")");
  return DesignBreach{key, std::move(text), "operating_point"};
}

}  // namespace

// Room comes before current, so a coil that cannot fit is reported first. idA and iqA must be the
// two components of the current: in phase-advance mode the stored iqA is the whole amplitude and
// the stored idA is to be ignored, so a leftover idA must not be passed on.
std::optional<DesignBreach> firstCoilBreach(const Geometry& g, const WindingConfig& w, const CoilConfig& c, double idA,
                                            double iqA) {
  if (auto b = coilRoomBreach(g, c)) return b;
  return slotCurrentBreach(g, w, c, idA, iqA);
}

// Reports the first key missing from its table, in the order winding, stator steel, rotor steel,
// magnet. Both steels are looked up in the same table.
std::optional<DesignBreach> firstMaterialBreach(const MachineMaterials& m) {
  struct Key {
    const char* key;
    const std::string& value;
    bool known;
    const char* kind;
  };
  for (const Key& k : {Key{"winding_key", m.windingKey, gradeHeld(conductorGrades(), m.windingKey), "conductor"},
                       Key{"stator_steel_key", m.statorSteelKey, gradeHeld(steelGrades(), m.statorSteelKey), "steel"},
                       Key{"rotor_steel_key", m.rotorSteelKey, gradeHeld(steelGrades(), m.rotorSteelKey), "steel"},
                       Key{"magnet_key", m.magnetKey, gradeHeld(magnetGrades(), m.magnetKey), "magnet"}}) {
    if (!k.known) {
      // Appended in steps: GCC 12 takes the chained operator+ of a fresh
      // string for an overlapping copy at -O2 and above (a false -Wrestrict).
      std::string text = "\"";
      text.append(k.key).append("\" must be a ").append(k.kind).append(" grade of the material library (it is ");
      text.append(quotedMaterialKey(k.value)).append(")");
      return DesignBreach{k.key, std::move(text)};
    }
  }
  return std::nullopt;
}

}  // namespace corvane
