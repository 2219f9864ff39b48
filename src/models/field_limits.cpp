#include "models/field_limits.h"

#include <initializer_list>
#include <utility>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/number_text.h"
#include "models/performance_config.h"

namespace corvane {

namespace fl = field_limits;

// The Performance page clamps typed steps to the same bound.
static_assert(fl::kSweepSteps.max == kMaxSweepRangeSteps);

std::string FieldLimit::allowedText(std::string_view unit) const {
  // Appended rather than `" " + std::string(unit)`: GCC 12 at -O3 takes that
  // insert at the front for an overlapping copy (a false -Wrestrict).
  std::string u;
  if (!unit.empty()) u.append(1, ' ').append(unit);
  if (aboveMin) return "above " + formatEcmaNumber(min) + u + " and up to " + formatEcmaNumber(max) + u;
  return "from " + formatEcmaNumber(min) + " to " + formatEcmaNumber(max) + u;
}

std::string LimitBreach::message() const {
  return "\"" + key + "\" must be " + limit.allowedText(unit) + " (it is " + formatEcmaNumber(value) + ")";
}

namespace {

// One value of a record with its key, limit and unit.
struct Checked {
  const char* key;
  double value;
  FieldLimit limit;
  const char* unit = "";
};

std::optional<LimitBreach> firstOf(std::initializer_list<Checked> fields) {
  for (const Checked& f : fields) {
    if (!f.limit.admits(f.value)) return LimitBreach{f.key, f.value, f.limit, f.unit};
  }
  return std::nullopt;
}

std::optional<LimitBreach> firstOfList(const char* key, const OrderedIntSet& list, FieldLimit limit) {
  for (int v : list) {
    if (!limit.admits(v)) return LimitBreach{key, static_cast<double>(v), limit, ""};
  }
  return std::nullopt;
}

std::optional<LimitBreach> rangeBreach(const char* key, const SweepRange& r) {
  const std::string prefix = std::string(key) + ".";
  if (auto b = firstOf(
          {{"min", r.min, fl::kFigure}, {"max", r.max, fl::kFigure}, {"steps", 1.0 * r.steps, fl::kSweepSteps}})) {
    b->key = prefix + b->key;
    return b;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LimitBreach> firstBreach(const Geometry& g) {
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

std::optional<LimitBreach> firstBreach(const WindingConfig& w) {
  if (auto b = firstOf({{"coil_pitch", 1.0 * w.coilPitch, fl::kCoilPitch},
                        {"parallel_paths", 1.0 * w.parallelPaths, fl::kParallelPaths}})) {
    return b;
  }
  if (auto b = firstOfList("visible_phases", w.visiblePhases, fl::kPhaseIndex)) return b;
  return firstOfList("visible_parallel_paths", w.visibleParallelPaths, fl::kPathIndex);
}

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

std::optional<LimitBreach> firstBreach(const OperatingPoint& op) {
  return firstOf({
      {"speed_rpm", op.speedRpm, fl::kFigure},
      {"magnet_temp_c", op.magnetTempC, fl::kFigure},
      {"winding_temp_c", op.windingTempC, fl::kFigure},
      {"core_temp_c", op.coreTempC, fl::kFigure},
      {"bearing_temp_c", op.bearingTempC, fl::kFigure},
      {"dc_bus_voltage_v", op.dcBusVoltageV, fl::kFigure},
      {"id_a", op.idA, fl::kFigure},
      {"iq_a", op.iqA, fl::kFigure},
      {"phase_advance_deg", op.phaseAdvanceDeg, fl::kFigure},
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
      {"stacking_factor", em.stackingFactor, fl::kFigure},
      {"end_effects_torque_multiplier", em.endEffectsTorqueMultiplier, fl::kFigure},
      {"end_winding_length_multiplier", em.endWindingLengthMultiplier, fl::kFigure},
  });
}

std::optional<LimitBreach> firstBreach(const LossesSettings& l) {
  return firstOf({
      {"core_loss_multiplier", l.coreLossMultiplier, fl::kFigure},
      {"magnet_loss_multiplier", l.magnetLossMultiplier, fl::kFigure},
      {"windage_loss_multiplier", l.windageLossMultiplier, fl::kFigure},
      {"bearing_graph_max_speed_rpm", l.bearingGraphMaxSpeedRpm, fl::kFigure},
      {"bearing_load_multiplier_front", l.bearingLoadMultiplierFront, fl::kFigure},
      {"bearing_load_multiplier_rear", l.bearingLoadMultiplierRear, fl::kFigure},
  });
}

std::optional<LimitBreach> firstBreach(const PerformanceConfig& p) {
  if (auto b = firstOf(
          {{"dc_bus_margin_pct", p.dcBusMarginPct, fl::kFigure}, {"max_dc_current_a", p.maxDcCurrentA, fl::kFigure}})) {
    return b;
  }
  for (const auto& [key, range] : {std::pair<const char*, const SweepRange&>{"peak_current_range", p.peakCurrentRange},
                                   {"phase_advance_range", p.phaseAdvanceRange},
                                   {"id_range", p.idRange},
                                   {"iq_range", p.iqRange},
                                   {"speed_range", p.speedRange}}) {
    if (auto b = rangeBreach(key, range)) return b;
  }
  return firstOf({{"constant_phase_advance_deg", p.constantPhaseAdvanceDeg, fl::kFigure}});
}

}  // namespace corvane
