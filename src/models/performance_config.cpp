/*
 * Ties the performance-sweep settings to their JSON and display words, and turns them into
 * numbers. The enumeration functions supply the texts, which the EnumTexts specialisations pass on
 * to the record machinery; the field-table macros then stand in for the records' JSON and copy
 * functions, with Range as the rule for nested ranges. The hand-written members expand a range
 * into sample values and derive voltage limits from the modulation factors.
 */
#include "models/performance_config.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvane {

using namespace json_read;
using namespace record_fields;

// --- Enumeration texts --------------------------------------------------------------

namespace {
struct FieldWords {
  const char* label;
  const char* unit;
  const char* key;
};
// In enumeration order.
constexpr FieldWords kFieldWords[] = {
    {"Efficiency", "%", "efficiency_pct"},
    {"Phase current (RMS)", "A", "i_rms_a"},
    {"Id current (positive weakens)", "A", "id_a"},
    {"Iq current", "A", "iq_a"},
    {"Magnet flux linkage", "Wb", "flux_linkage_wb"},
    {"Copper loss", "W", "copper_loss_w"},
    {"Core loss", "W", "core_loss_w"},
    {"Magnet loss", "W", "magnet_loss_w"},
    {"Bearing loss", "W", "bearing_loss_w"},
    {"Windage loss", "W", "windage_loss_w"},
    {"Total loss", "W", "total_loss_w"},
    {"Ld inductance", "H", "ld_h"},
    {"Lq inductance", "H", "lq_h"},
    {"Torque ripple", "%", "torque_ripple_pct"},
    {"Shaft power", "W", "shaft_power_w"},
    {"DC bus current", "A", "dc_bus_current_a"},
};
// Rows are matched to enumerators by position, and this checks the count alone. A new quantity
// therefore needs its row at the same place as its enumerator.
static_assert(std::size(kFieldWords) == std::size(kAllPerformanceMapFields));

const FieldWords& wordsOf(PerformanceMapField f) {
  const auto i = static_cast<std::size_t>(f);
  // A value outside the enumeration, including a negative one that wraps to a huge index, reads
  // row 0, the efficiency words.
  return kFieldWords[i < std::size(kFieldWords) ? i : 0];
}
}  // namespace

const char* PerformanceMapFieldApi::label(PerformanceMapField f) { return wordsOf(f).label; }
const char* PerformanceMapFieldApi::unit(PerformanceMapField f) { return wordsOf(f).unit; }
const char* PerformanceMapFieldApi::key(PerformanceMapField f) { return wordsOf(f).key; }

const char* PwmTypeApi::text(PwmType t) { return t == PwmType::sineTriangle ? "sine_triangle" : "space_vector"; }

// The line factor and both voltage limits below derive from this number, so a change here moves
// them all. The figures in voltageNote are written out as text and have to be changed with it.
double PwmTypeApi::peakPhaseVoltageFactor(PwmType t) { return t == PwmType::sineTriangle ? 0.5 : 1.0 / std::sqrt(3.0); }

double PwmTypeApi::peakLineVoltageFactor(PwmType t) {
  // Phase factor times sqrt(3); for space vector that product is exactly 1.0.
  return peakPhaseVoltageFactor(t) * std::sqrt(3.0);
}

const char* PwmTypeApi::voltageNote(PwmType t) {
  return t == PwmType::sineTriangle ? "Peak line (L-L) = (\u221a3/2) \u00d7 Vdc; peak phase = 0.5 \u00d7 Vdc"
                                    : "Peak line (L-L) = Vdc; peak phase = Vdc/\u221a3 \u2248 0.577 \u00d7 Vdc";
}

PwmType PwmTypeApi::fromApi(const std::optional<std::string>& text) {
  return (text && *text == "sine_triangle") ? PwmType::sineTriangle : PwmType::spaceVector;
}

const char* SweepCurrentModeApi::text(SweepCurrentMode m) {
  return m == SweepCurrentMode::idIq ? "id_iq" : "peak_phase_advance";
}

SweepCurrentMode SweepCurrentModeApi::fromApi(const std::optional<std::string>& text) {
  return (text && *text == "id_iq") ? SweepCurrentMode::idIq : SweepCurrentMode::peakPhaseAdvance;
}

const char* ControlStrategyApi::text(ControlStrategy s) {
  switch (s) {
    case ControlStrategy::mtpa:
      return "mtpa";
    case ControlStrategy::constantPhaseAdvance:
      return "constant_phase_advance";
    case ControlStrategy::maxEfficiency:
      return "max_efficiency";
  }
  return "mtpa";
}

std::optional<ControlStrategy> ControlStrategyApi::fromApi(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  for (ControlStrategy s : kAll) {
    // Comparing with text() keeps reading and writing on one set of spellings. A strategy left out
    // of kAll could be written but not read back.
    if (*text == ControlStrategyApi::text(s)) return s;
  }
  return std::nullopt;
}

const char* QuadrantModeApi::text(QuadrantMode q) {
  switch (q) {
    case QuadrantMode::motor:
      return "motor";
    case QuadrantMode::generator:
      return "generator";
    case QuadrantMode::both:
      return "both";
  }
  return "motor";
}

std::optional<QuadrantMode> QuadrantModeApi::fromApi(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  for (QuadrantMode q : kAll) {
    if (*text == QuadrantModeApi::text(q)) return q;
  }
  return std::nullopt;
}

// --- The records --------------------------------------------------------------------------

template <>
struct record_fields::EnumTexts<PwmType> {
  // An explicit specialisation has to come before the first use that would instantiate it, so
  // these stand ahead of the record macros.
  static const char* text(PwmType t) { return PwmTypeApi::text(t); }
  static constexpr const auto& all = PwmTypeApi::kAll;
};
template <>
struct record_fields::EnumTexts<SweepCurrentMode> {
  static const char* text(SweepCurrentMode m) { return SweepCurrentModeApi::text(m); }
  static constexpr const auto& all = SweepCurrentModeApi::kAll;
};
template <>
struct record_fields::EnumTexts<ControlStrategy> {
  static const char* text(ControlStrategy s) { return ControlStrategyApi::text(s); }
  static constexpr const auto& all = ControlStrategyApi::kAll;
};
template <>
struct record_fields::EnumTexts<QuadrantMode> {
  static const char* text(QuadrantMode q) { return QuadrantModeApi::text(q); }
  static constexpr const auto& all = QuadrantModeApi::kAll;
};

namespace {

// A range is a map of its own. A missing or null one reads as an empty map
// would, (0, 100, 5), not as the member's default.
struct Range : Plain {
  static void read(PerformanceConfig&, SweepRange& member, const Json& obj, const char* key) {
    if (!present(obj, key)) {
      // The assignment matters because the member may already hold its own default, such as (500,
      // 6000, 6) for speedRange.
      member = SweepRange{};
      return;
    }
    const Json& v = obj.at(key);
    if (!v.is_object()) throw JsonTypeError(key, "a JSON object");
    // Gaps inside a present map are filled key by key: one holding just "steps": 3 reads as (0,
    // 100, 3).
    member = SweepRange::fromJson(v);
  }
  static void write(const PerformanceConfig&, const SweepRange& member, Json& obj, const char* key) {
    obj[key] = member.toJson();
  }
};

}  // namespace

CORVANE_RECORD_FUNCTIONS(SweepRange, CORVANE_SWEEP_RANGE_FIELDS, "range")
CORVANE_RECORD_FUNCTIONS(PerformanceConfig, CORVANE_PERFORMANCE_FIELDS, "performance")

std::vector<double> SweepRange::values() const {
  // The stored steps value stays as it is and the bound applies to the expansion: 0 or -3 gives
  // one value, 1000 gives 200.
  const int n = std::clamp(steps, 1, kMaxSweepRangeSteps);
  // Returning here also avoids a division by n - 1 = 0 below.
  if (n == 1) return {min};
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(n));
  // A negative span is allowed and gives falling values: (10, 0, 3) expands to 10, 5, 0.
  const double span = max - min;
  const double last = static_cast<double>(n - 1);
  // i * (max - min) / (n - 1) + min in this order: the first value is exactly min.
  for (int i = 0; i < n; ++i) out.push_back(static_cast<double>(i) * span / last + min);
  return out;
}

double PerformanceConfig::maxPeakPhaseVoltageV(double dcBusVoltageV) const {
  // With a 400 V bus and the default 95 % margin, 380 V is usable: space vector gives about 219.4
  // V peak phase, sine-triangle 190 V.
  return dcBusVoltageV * dcBusMarginPct / 100.0 * PwmTypeApi::peakPhaseVoltageFactor(pwmType);
}

double PerformanceConfig::maxPeakLineVoltageV(double dcBusVoltageV) const {
  // The same 380 V gives 380 V peak line for space vector and about 329.1 V for sine-triangle,
  // sqrt(3) times the phase limits.
  return dcBusVoltageV * dcBusMarginPct / 100.0 * PwmTypeApi::peakLineVoltageFactor(pwmType);
}

}  // namespace corvane
