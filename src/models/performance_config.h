#pragma once
// The performance-sweep settings: how the inverter limits the voltage, how the
// current grid is spanned, the ranges of each sweep variable, the control
// strategy that picks the best point and the operating quadrant. Currents in
// amperes peak, angles in electrical degrees, speeds in rpm.
#include <optional>
#include <string>
#include <vector>

#include "models/json.h"
#include "models/record_fields.h"

namespace corvane {

enum class PwmType { spaceVector, sineTriangle };
enum class SweepCurrentMode { peakPhaseAdvance, idIq };
enum class ControlStrategy { mtpa, constantPhaseAdvance, maxEfficiency };
enum class QuadrantMode { motor, generator, both };

// The quantities a performance map can show, in the order of the export
// selection and the map selectors. No JSON text.
enum class PerformanceMapField {
  efficiency,
  iRms,
  id,
  iq,
  fluxLinkage,
  copperLoss,
  coreLoss,
  magnetLoss,
  bearingLoss,
  windageLoss,
  totalLoss,
  ld,
  lq,
  torqueRipple,
  shaftPower,
  dcBusCurrent,
};
inline constexpr PerformanceMapField kAllPerformanceMapFields[] = {
    PerformanceMapField::efficiency,   PerformanceMapField::iRms,         PerformanceMapField::id,
    PerformanceMapField::iq,           PerformanceMapField::fluxLinkage,  PerformanceMapField::copperLoss,
    PerformanceMapField::coreLoss,     PerformanceMapField::magnetLoss,   PerformanceMapField::bearingLoss,
    PerformanceMapField::windageLoss,  PerformanceMapField::totalLoss,    PerformanceMapField::ld,
    PerformanceMapField::lq,           PerformanceMapField::torqueRipple, PerformanceMapField::shaftPower,
    PerformanceMapField::dcBusCurrent,
};

// How each map quantity is named: its display label ("Efficiency"), the unit
// shown after its values ("%") and the key of its CSV column and image file
// name ("efficiency_pct"). The same words wherever a quantity is shown or
// written.
namespace PerformanceMapFieldApi {
const char* label(PerformanceMapField f);
const char* unit(PerformanceMapField f);
const char* key(PerformanceMapField f);
}  // namespace PerformanceMapFieldApi

namespace PwmTypeApi {
const char* text(PwmType t);  // "space_vector", "sine_triangle"
// Peak line voltage per DC-bus volt: exactly 1 for space vector, sqrt(3)/2
// for sine-triangle.
double peakLineVoltageFactor(PwmType t);
// Peak phase voltage per DC-bus volt: 1/sqrt(3) and 1/2.
double peakPhaseVoltageFactor(PwmType t);
// The note under the voltage read-out that says how the modulation limits the
// line and phase voltages (UTF-8).
const char* voltageNote(PwmType t);
// "sine_triangle" gives sineTriangle; anything else (nothing, another text)
// spaceVector.
PwmType fromApi(const std::optional<std::string>& text);
inline constexpr PwmType kAll[] = {PwmType::spaceVector, PwmType::sineTriangle};
}  // namespace PwmTypeApi

namespace SweepCurrentModeApi {
const char* text(SweepCurrentMode m);  // "peak_phase_advance", "id_iq"
// "id_iq" gives idIq; anything else peakPhaseAdvance. Never fails.
SweepCurrentMode fromApi(const std::optional<std::string>& text);
inline constexpr SweepCurrentMode kAll[] = {SweepCurrentMode::peakPhaseAdvance, SweepCurrentMode::idIq};
}  // namespace SweepCurrentModeApi

namespace ControlStrategyApi {
const char* text(ControlStrategy s);  // "mtpa", "constant_phase_advance", "max_efficiency"
// The first strategy, in declaration order, whose text equals `text` exactly;
// nothing when none does.
std::optional<ControlStrategy> fromApi(const std::optional<std::string>& text);
inline constexpr ControlStrategy kAll[] = {ControlStrategy::mtpa, ControlStrategy::constantPhaseAdvance,
                                           ControlStrategy::maxEfficiency};
}  // namespace ControlStrategyApi

namespace QuadrantModeApi {
const char* text(QuadrantMode q);  // "motor", "generator", "both"
// The first quadrant, in declaration order, whose text equals `text` exactly;
// nothing when none does.
std::optional<QuadrantMode> fromApi(const std::optional<std::string>& text);
inline constexpr QuadrantMode kAll[] = {QuadrantMode::motor, QuadrantMode::generator, QuadrantMode::both};
}  // namespace QuadrantModeApi

// ---------------------------------------------------------------------------------
// The field tables (record_fields.h): type, member, default, JSON key and the
// rule by which it is read and written; Range is by hand in
// performance_config.cpp.
#define CORVANE_SWEEP_RANGE_FIELDS(X) \
  X(double, min, 0.0, "min", Plain)   \
  X(double, max, 100.0, "max", Plain) \
  X(int, steps, 5, "steps", Plain) /* number of values, clamped to 1 .. 200 when expanded */

struct SweepRangeChanges;
// An inclusive range that expands to evenly spaced values. The member
// defaults are the values a missing JSON key takes: (0, 100, 5).
struct SweepRange {
  CORVANE_SWEEP_RANGE_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const SweepRange&, const SweepRange&) = default;
  SweepRange copyWith(const SweepRangeChanges& c) const;
  // Absent keys take (0, 100, 5); "steps" must be a JSON integer.
  static SweepRange fromJson(const Json& json);
  Json toJson() const;  // {"min", "max", "steps"}
  // i (max - min) / (n - 1) + min for i = 0 .. n - 1, n = steps clamped to
  // 1 .. 200; a single value is [min]. Never fails.
  std::vector<double> values() const;
};
struct SweepRangeChanges {
  CORVANE_SWEEP_RANGE_FIELDS(CORVANE_RECORD_CHANGE)
};

inline constexpr int kMaxSweepRangeSteps = 200;

// ---------------------------------------------------------------------------------
#define CORVANE_PERFORMANCE_FIELDS(X)                                                                              \
  X(PwmType, pwmType, PwmType::spaceVector, "pwm_type", Plain)                                                     \
  X(double, dcBusMarginPct, 95.0, "dc_bus_margin_pct", Plain) /* share of the DC-bus voltage usable, percent */    \
  X(double, maxDcCurrentA, 200.0, "max_dc_current_a", Plain)  /* DC-bus current limit, A */                        \
  X(SweepCurrentMode, sweepMode, SweepCurrentMode::peakPhaseAdvance, "sweep_mode", Plain)                          \
  X(SweepRange, peakCurrentRange, (SweepRange{10.0, 80.0, 4}), "peak_current_range", Range)  /* A peak */          \
  X(SweepRange, phaseAdvanceRange, (SweepRange{0.0, 60.0, 4}), "phase_advance_range", Range) /* el. degrees */     \
  X(SweepRange, idRange, (SweepRange{0.0, 40.0, 4}), "id_range", Range)                      /* A, + weakens */    \
  X(SweepRange, iqRange, (SweepRange{10.0, 80.0, 4}), "iq_range", Range)                     /* A */               \
  X(SweepRange, speedRange, (SweepRange{500.0, 6000.0, 6}), "speed_range", Range)            /* rpm */             \
  X(ControlStrategy, strategy, ControlStrategy::mtpa, "strategy", CheckedText)                                     \
  X(double, constantPhaseAdvanceDeg, 30.0, "constant_phase_advance_deg", Plain) /* used by constantPhaseAdvance */ \
  X(QuadrantMode, quadrant, QuadrantMode::motor, "quadrant", CheckedText)

struct PerformanceConfigChanges;
// The member defaults are those of the default design. A range key missing
// from a present JSON map reads as (0, 100, 5), not as the default above.
struct PerformanceConfig {
  CORVANE_PERFORMANCE_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const PerformanceConfig&, const PerformanceConfig&) = default;
  PerformanceConfig copyWith(const PerformanceConfigChanges& c) const;
  // Fails with JsonTypeError on a value of the wrong kind: a number where a
  // number is due, a map (or nothing) for each range, a text or nothing for the
  // strategy and the quadrant. The two-valued "pwm_type" and "sweep_mode"
  // never fail: anything but their second text gives the first value.
  static PerformanceConfig fromJson(const Json& json);
  Json toJson() const;

  // The largest peak phase and line voltages the inverter can apply from a
  // DC bus of `dcBusVoltageV` volts: V * margin / 100 * factor, left to right.
  double maxPeakPhaseVoltageV(double dcBusVoltageV) const;
  double maxPeakLineVoltageV(double dcBusVoltageV) const;
};
struct PerformanceConfigChanges {
  CORVANE_PERFORMANCE_FIELDS(CORVANE_RECORD_CHANGE)
};

}  // namespace corvane
