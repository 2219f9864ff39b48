#include "models/performance_config.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvane {

using namespace json_read;

namespace {

template <typename T>
void apply(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

// The text under `key` for the enumerations read through fromApi: absent or
// null is nothing, a text is itself, any other kind is a type error.
std::optional<std::string> enumText(const Json& json, const char* key) {
  if (!present(json, key)) return std::nullopt;
  const Json& v = json.at(key);
  if (!v.is_string()) throw JsonTypeError(key, "a text");
  return v.get<std::string>();
}

// The range under `key`: absent or null reads as an empty map, (0, 100, 5).
SweepRange rangeAt(const Json& json, const char* key) {
  if (!present(json, key)) return SweepRange{};
  const Json& v = json.at(key);
  if (!v.is_object()) throw JsonTypeError(key, "a JSON object");
  return SweepRange::fromJson(v);
}

}  // namespace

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
    {"Id current", "A", "id_a"},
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
static_assert(std::size(kFieldWords) == std::size(kAllPerformanceMapFields));

const FieldWords& wordsOf(PerformanceMapField f) {
  const auto i = static_cast<std::size_t>(f);
  return kFieldWords[i < std::size(kFieldWords) ? i : 0];
}
}  // namespace

const char* PerformanceMapFieldApi::label(PerformanceMapField f) { return wordsOf(f).label; }
const char* PerformanceMapFieldApi::unit(PerformanceMapField f) { return wordsOf(f).unit; }
const char* PerformanceMapFieldApi::key(PerformanceMapField f) { return wordsOf(f).key; }

const char* PwmTypeApi::text(PwmType t) { return t == PwmType::sineTriangle ? "sine_triangle" : "space_vector"; }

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

// --- SweepRange -------------------------------------------------------------------------

SweepRange SweepRange::copyWith(const SweepRangeChanges& c) const {
  SweepRange r = *this;
  apply(r.min, c.min);
  apply(r.max, c.max);
  apply(r.steps, c.steps);
  return r;
}

SweepRange SweepRange::fromJson(const Json& json) {
  object(json, "range");
  SweepRange r;
  const SweepRange d{};
  r.min = optionalDouble(json, "min", d.min);
  r.max = optionalDouble(json, "max", d.max);
  r.steps = optionalInt(json, "steps", d.steps);
  return r;
}

Json SweepRange::toJson() const {
  Json j = Json::object();
  j["min"] = min;
  j["max"] = max;
  j["steps"] = steps;
  return j;
}

std::vector<double> SweepRange::values() const {
  const int n = std::clamp(steps, 1, kMaxSweepRangeSteps);
  if (n == 1) return {min};
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(n));
  const double span = max - min;
  const double last = static_cast<double>(n - 1);
  // i * (max - min) / (n - 1) + min in this order: the first value is exactly min.
  for (int i = 0; i < n; ++i) out.push_back(static_cast<double>(i) * span / last + min);
  return out;
}

// --- PerformanceConfig ---------------------------------------------------------------------

PerformanceConfig PerformanceConfig::copyWith(const PerformanceConfigChanges& c) const {
  PerformanceConfig r = *this;
  apply(r.pwmType, c.pwmType);
  apply(r.dcBusMarginPct, c.dcBusMarginPct);
  apply(r.maxDcCurrentA, c.maxDcCurrentA);
  apply(r.sweepMode, c.sweepMode);
  apply(r.peakCurrentRange, c.peakCurrentRange);
  apply(r.phaseAdvanceRange, c.phaseAdvanceRange);
  apply(r.idRange, c.idRange);
  apply(r.iqRange, c.iqRange);
  apply(r.speedRange, c.speedRange);
  apply(r.strategy, c.strategy);
  apply(r.constantPhaseAdvanceDeg, c.constantPhaseAdvanceDeg);
  apply(r.quadrant, c.quadrant);
  return r;
}

PerformanceConfig PerformanceConfig::fromJson(const Json& json) {
  object(json, "performance");
  PerformanceConfig r;
  const PerformanceConfig d{};
  r.pwmType = PwmTypeApi::fromApi(textOrNothing(json, "pwm_type"));
  r.dcBusMarginPct = optionalDouble(json, "dc_bus_margin_pct", d.dcBusMarginPct);
  r.maxDcCurrentA = optionalDouble(json, "max_dc_current_a", d.maxDcCurrentA);
  r.sweepMode = SweepCurrentModeApi::fromApi(textOrNothing(json, "sweep_mode"));
  r.peakCurrentRange = rangeAt(json, "peak_current_range");
  r.phaseAdvanceRange = rangeAt(json, "phase_advance_range");
  r.idRange = rangeAt(json, "id_range");
  r.iqRange = rangeAt(json, "iq_range");
  r.speedRange = rangeAt(json, "speed_range");
  r.strategy = ControlStrategyApi::fromApi(enumText(json, "strategy")).value_or(d.strategy);
  r.constantPhaseAdvanceDeg = optionalDouble(json, "constant_phase_advance_deg", d.constantPhaseAdvanceDeg);
  r.quadrant = QuadrantModeApi::fromApi(enumText(json, "quadrant")).value_or(d.quadrant);
  return r;
}

Json PerformanceConfig::toJson() const {
  Json j = Json::object();
  j["pwm_type"] = PwmTypeApi::text(pwmType);
  j["dc_bus_margin_pct"] = dcBusMarginPct;
  j["max_dc_current_a"] = maxDcCurrentA;
  j["sweep_mode"] = SweepCurrentModeApi::text(sweepMode);
  j["peak_current_range"] = peakCurrentRange.toJson();
  j["phase_advance_range"] = phaseAdvanceRange.toJson();
  j["id_range"] = idRange.toJson();
  j["iq_range"] = iqRange.toJson();
  j["speed_range"] = speedRange.toJson();
  j["strategy"] = ControlStrategyApi::text(strategy);
  j["constant_phase_advance_deg"] = constantPhaseAdvanceDeg;
  j["quadrant"] = QuadrantModeApi::text(quadrant);
  return j;
}

double PerformanceConfig::maxPeakPhaseVoltageV(double dcBusVoltageV) const {
  return dcBusVoltageV * dcBusMarginPct / 100.0 * PwmTypeApi::peakPhaseVoltageFactor(pwmType);
}

double PerformanceConfig::maxPeakLineVoltageV(double dcBusVoltageV) const {
  return dcBusVoltageV * dcBusMarginPct / 100.0 * PwmTypeApi::peakLineVoltageFactor(pwmType);
}

}  // namespace corvane
