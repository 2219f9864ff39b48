#include "models/design_config.h"

#include <algorithm>
#include <string>

#include "models/awg.h"
#include "models/field_limits.h"

namespace corvane {

using namespace json_read;
using namespace record_fields;

// --- Texts of the enumerations --------------------------------------------------------

template <>
struct record_fields::EnumTexts<WindingLayers> {
  static const char* text(WindingLayers l) { return l == WindingLayers::single ? "single" : "double"; }
  static constexpr WindingLayers all[] = {WindingLayers::single, WindingLayers::double_};
};
template <>
struct record_fields::EnumTexts<WindingConnection> {
  static const char* text(WindingConnection c) { return c == WindingConnection::delta ? "delta" : "wye"; }
  static constexpr WindingConnection all[] = {WindingConnection::wye, WindingConnection::delta};
};
template <>
struct record_fields::EnumTexts<ConductorUnit> {
  static const char* text(ConductorUnit u) { return u == ConductorUnit::metric ? "metric" : "awg"; }
  static constexpr ConductorUnit all[] = {ConductorUnit::awg, ConductorUnit::metric};
};
template <>
struct record_fields::EnumTexts<StudyType> {
  static const char* text(StudyType t) { return t == StudyType::openCircuit ? "open_circuit" : "load"; }
  static constexpr StudyType all[] = {StudyType::load, StudyType::openCircuit};
};
template <>
struct record_fields::EnumTexts<CurrentMode> {
  static const char* text(CurrentMode m) { return m == CurrentMode::phaseAdvance ? "phase_advance" : "idiq"; }
  static constexpr CurrentMode all[] = {CurrentMode::idiq, CurrentMode::phaseAdvance};
};
template <>
struct record_fields::EnumTexts<BearingType> {
  static const char* text(BearingType t) { return BearingTypeApi::text(t); }
  static constexpr const auto& all = BearingTypeApi::kAll;
};

// --- The fields' own rules ---------------------------------------------------------------

namespace {

// A list of integers kept in the order given, repeats dropped, on reading and
// in copyWith alike.
constexpr std::size_t kMaxOrderedSetEntries = 1000;
struct OrderedSet : Plain {
  template <typename R>
  static void read(R&, OrderedIntSet& member, const Json& obj, const char* key) {
    if (!present(obj, key)) return;
    const Json& list = obj.at(key);
    // Sized before it is read: a file can hold a list of millions, and
    // dropping its repeats takes time that grows with the square of its length.
    if (!list.is_array() || list.size() > kMaxOrderedSetEntries) {
      throw JsonTypeError(key, "a list of at most " + std::to_string(kMaxOrderedSetEntries) + " integers");
    }
    std::vector<int> values;
    values.reserve(list.size());
    for (const Json& item : list) values.push_back(asInt(item, key));
    member = orderedSetFrom(values);
  }
  template <typename R>
  static void write(const R&, const OrderedIntSet& member, Json& obj, const char* key) {
    Json list = Json::array();
    for (int v : member) list.push_back(v);
    obj[key] = std::move(list);
  }
  static void apply(OrderedIntSet& member, const std::optional<OrderedIntSet>& change) {
    if (change) member = orderedSetFrom(*change);
  }
};

// Older files carry one temperature, "temperature_c", for magnet and winding:
// it stands in for either key that is missing, and is still written (the
// winding's, as older readers took it) ahead of the first of the two.
struct OneTemperatureOfOld : Plain {
  static constexpr const char* kLegacyKey = "temperature_c";
  static void read(OperatingPoint&, double& member, const Json& obj, const char* key) {
    member = optionalDouble(obj, key, optionalDouble(obj, kLegacyKey, member));
  }
  static void write(const OperatingPoint& r, double member, Json& obj, const char* key) {
    if (!obj.contains(kLegacyKey)) obj[kLegacyKey] = r.windingTempC;
    obj[key] = member;
  }
};

// An open-circuit point drives no current: its currents are written as zero,
// while the record keeps the values for when the study turns back to load.
struct ZeroWhenOpenCircuit : Plain {
  static void write(const OperatingPoint& r, double member, Json& obj, const char* key) {
    obj[key] = r.studyType == StudyType::openCircuit ? 0.0 : member;
  }
};

}  // namespace

// --- Bearing texts -----------------------------------------------------------------

const char* BearingTypeApi::text(BearingType t) {
  switch (t) {
    case BearingType::deepGroove62:
      return "deep_groove_62";
    case BearingType::deepGroove63:
      return "deep_groove_63";
    case BearingType::deepGroove42:
      return "deep_groove_42";
    case BearingType::angularContact:
      return "angular_contact";
    case BearingType::cylindricalRoller:
      return "cylindrical_roller";
    case BearingType::taperedRoller:
      return "tapered_roller";
  }
  return "deep_groove_62";
}

BearingType BearingTypeApi::fromApi(const std::optional<std::string>& text) {
  if (text) {
    for (BearingType t : kAll) {
      if (*text == BearingTypeApi::text(t)) return t;
    }
  }
  return BearingType::deepGroove62;
}

OrderedIntSet orderedSetFrom(const std::vector<int>& values) {
  OrderedIntSet set;
  for (int v : values) {
    if (std::find(set.begin(), set.end(), v) == set.end()) set.push_back(v);
  }
  return set;
}

// --- The records ------------------------------------------------------------------------

CORVANE_RECORD_FUNCTIONS(WindingConfig, CORVANE_WINDING_FIELDS, "winding")
CORVANE_RECORD_FUNCTIONS(CoilConfig, CORVANE_COIL_FIELDS, "coil")
CORVANE_RECORD_FUNCTIONS(MachineMaterials, CORVANE_MATERIALS_FIELDS, "materials")
CORVANE_RECORD_FUNCTIONS(OperatingPoint, CORVANE_OPERATING_POINT_FIELDS, "operating_point")
CORVANE_RECORD_FUNCTIONS(MeshOptions, CORVANE_MESH_FIELDS, "mesh")
CORVANE_RECORD_FUNCTIONS(EmSolveSettings, CORVANE_EM_SOLVE_FIELDS, "em_solve")
CORVANE_RECORD_FUNCTIONS(LossesSettings, CORVANE_LOSSES_FIELDS, "losses")

OrderedIntSet WindingConfig::resolvedVisibleParallelPaths(int pathCount) const {
  if (pathCount <= 1) return {0};
  if (!visibleParallelPaths.empty()) return visibleParallelPaths;
  // A count from anywhere (a record built in code, a caller's slip) sizes
  // no more than the largest count a design can hold (field_limits.h).
  const int n = std::min(pathCount, static_cast<int>(field_limits::kParallelPaths.max));
  OrderedIntSet all;
  all.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) all.push_back(i);
  return all;
}

double CoilConfig::bareDiaMm() const { return unit == ConductorUnit::awg ? awgToMm(awg) : conductorDiaMm; }

double CoilConfig::wireDiaMm() const { return bareDiaMm() + 2.0 * insulationMm; }

}  // namespace corvane
