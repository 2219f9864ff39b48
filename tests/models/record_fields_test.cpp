// The field tables make each record whole: every row's change reaches its
// member and its key, and a record with every field away from its default
// survives the file's write/read trip.
#include "models/record_fields.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"
#include "models/performance_config.h"

namespace corvane {
namespace {

// Keys whose values differ between two objects of the same keys.
std::set<std::string> keysThatDiffer(const Json& a, const Json& b) {
  std::set<std::string> out;
  for (auto it = a.begin(); it != a.end(); ++it) {
    if (!b.contains(it.key()) || writeJson(b.at(it.key())) != writeJson(it.value())) out.insert(it.key());
  }
  return out;
}

// Keys a change writes besides its own: the rules that write more than their
// member (a legacy key, a value derived from other members).
using AlsoWritten = std::map<std::string, std::set<std::string>>;

// One row of a table: the change of `every` for this member alone reaches the
// member and alters exactly the row's key (and what the rule also writes).
template <typename R, typename C, typename T>
void checkRow(const char* member, const char* key, T R::*field, std::optional<T> C::*change, const C& every,
              const AlsoWritten& also) {
  SCOPED_TRACE(member);
  ASSERT_TRUE((every.*change).has_value()) << "the test gives no value for " << member;
  C one{};
  one.*change = every.*change;
  const R changed = R{}.copyWith(one);
  EXPECT_EQ(changed.*field, *(every.*change));
  EXPECT_NE(changed, R{});
  std::set<std::string> expected{key};
  if (auto it = also.find(member); it != also.end()) expected.insert(it->second.begin(), it->second.end());
  EXPECT_EQ(keysThatDiffer(changed.toJson(), R{}.toJson()), expected);
}

#define CHECK_ROW(type, member, init, key, rule, ...) \
  checkRow<R, C, type>(#member, key, &R::member, &C::member, every, also);

template <typename R>
void expectRoundTrip(const R& r) {
  const std::string text = writeJson(r.toJson());
  const R back = R::fromJson(parseJson(text));
  EXPECT_EQ(back, r);
  EXPECT_EQ(writeJson(back.toJson()), text);
}

TEST(RecordFields, WindingEveryField) {
  using R = WindingConfig;
  using C = WindingConfigChanges;
  const C every{.coilPitch = 5,
                .parallelPaths = 2,
                .layers = WindingLayers::single,
                .connection = WindingConnection::delta,
                .visiblePhases = OrderedIntSet{2, 0},
                .visibleParallelPaths = OrderedIntSet{1, 0}};
  const AlsoWritten also;
  CORVANE_WINDING_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, CoilEveryField) {
  using R = CoilConfig;
  using C = CoilConfigChanges;
  const C every{.turnsPerCoil = 30,
                .subConductors = 3,
                .unit = ConductorUnit::metric,
                .awg = 19,
                .conductorDiaMm = 0.8,
                .insulationMm = 0.05,
                .linerMm = 0.25,
                .separator = "vertical"};
  const AlsoWritten also;
  CORVANE_COIL_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, MaterialsEveryField) {
  using R = MachineMaterials;
  using C = MachineMaterialsChanges;
  const C every{.windingKey = "aluminium", .statorSteelKey = "M27", .rotorSteelKey = "M45", .magnetKey = "N52"};
  const AlsoWritten also;
  CORVANE_MATERIALS_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, OperatingPointEveryField) {
  using R = OperatingPoint;
  using C = OperatingPointChanges;
  const C every{.studyType = StudyType::openCircuit,
                .speedRpm = 4500.0,
                .magnetTempC = 60.0,
                .windingTempC = 90.0,
                .coreTempC = 70.0,
                .bearingTempC = 50.0,
                .dcBusVoltageV = 48.0,
                .currentMode = CurrentMode::phaseAdvance,
                .idA = -5.0,
                .iqA = 35.0,
                .phaseAdvanceDeg = 20.0};
  // The older single temperature is the winding's; an open-circuit point
  // writes zero currents, and the default's only non-zero one is iq.
  const AlsoWritten also{{"windingTempC", {"temperature_c"}}, {"studyType", {"iq_a"}}};
  CORVANE_OPERATING_POINT_FIELDS(CHECK_ROW)
  // Open circuit writes no currents, so the trip is shown under load.
  expectRoundTrip(R{}.copyWith(every).copyWith({.studyType = StudyType::load}));
}

TEST(RecordFields, MeshEveryField) {
  using R = MeshOptions;
  using C = MeshOptionsChanges;
  const C every{.radialLayers = 20, .airgapRadialLayers = 4, .angularDivisions = 96, .rotorSteps = 90};
  const AlsoWritten also;
  CORVANE_MESH_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, EmSolveEveryField) {
  using R = EmSolveSettings;
  using C = EmSolveSettingsChanges;
  const C every{.stackingFactor = 0.95, .endEffectsTorqueMultiplier = 0.9, .endWindingLengthMultiplier = 1.2};
  const AlsoWritten also;
  CORVANE_EM_SOLVE_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, LossesEveryField) {
  using R = LossesSettings;
  using C = LossesSettingsChanges;
  const C every{.enableCoreLoss = false,
                .coreLossMultiplier = 1.5,
                .enableMagnetEddyLoss = false,
                .magnetLossMultiplier = 0.5,
                .windageLossEnable = true,
                .windageLossMultiplier = 2.0,
                .bearingLossFront = false,
                .bearingLossRear = false,
                .bearingGraphMaxSpeedRpm = 9000.0,
                .bearingLoadMultiplierFront = 1.1,
                .bearingLoadMultiplierRear = 0.9,
                .bearingType = BearingType::taperedRoller};
  const AlsoWritten also;
  CORVANE_LOSSES_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, SweepRangeEveryField) {
  using R = SweepRange;
  using C = SweepRangeChanges;
  const C every{.min = -10.0, .max = 10.0, .steps = 7};
  const AlsoWritten also;
  CORVANE_SWEEP_RANGE_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, PerformanceEveryField) {
  using R = PerformanceConfig;
  using C = PerformanceConfigChanges;
  const C every{.pwmType = PwmType::sineTriangle,
                .dcBusMarginPct = 90.0,
                .maxDcCurrentA = 150.0,
                .sweepMode = SweepCurrentMode::idIq,
                .peakCurrentRange = SweepRange{5.0, 50.0, 3},
                .phaseAdvanceRange = SweepRange{10.0, 70.0, 5},
                .idRange = SweepRange{-60.0, -10.0, 2},
                .iqRange = SweepRange{0.0, 40.0, 9},
                .speedRange = SweepRange{100.0, 8000.0, 12},
                .strategy = ControlStrategy::maxEfficiency,
                .constantPhaseAdvanceDeg = 45.0,
                .quadrant = QuadrantMode::both};
  const AlsoWritten also;
  CORVANE_PERFORMANCE_FIELDS(CHECK_ROW)
  expectRoundTrip(R{}.copyWith(every));
}

TEST(RecordFields, GeometryEveryField) {
  using R = Geometry;
  using C = GeometryChanges;
  const C every{.topology = MotorTopology::outerRotor,
                .statorOuterDmm = 110.0,
                .statorInnerDmm = 60.0,
                .slots = 36,
                .toothWidthMm = 3.5,
                .toothDepthMm = 15.0,
                .slotOpeningMm = 2.5,
                .toothTipDepthMm = 1.0,
                .toothAngleDeg = 25.0,
                .slotFilletMm = 0.5,
                .rotorInnerDmm = 20.0,
                .rotorOuterDmm = 130.0,
                .rotorYokeWidthMm = 9.0,
                .polePairs = 3,
                .magnetHeightMm = 3.5,
                .magnetArcDeg = 140.0,
                .magnetReduction = 0.25,
                .magnetType = MagnetType::breadloaf,
                .airgapMm = 0.7,
                .stackLengthMm = 60.0,
                .endWindingExtensionMm = 4.0,
                .skewSectors = 3,
                .skewInterSectorAngleDeg = 7.5};
  // An outer rotor writes the stator diameter it derives; the opening is
  // written under its older key too.
  const AlsoWritten also{{"topology", {"stator_outer_d_mm"}}, {"slotOpeningMm", {"slot_width_mm"}}};
  CORVANE_GEOMETRY_FIELDS(CHECK_ROW)
  // The outer rotor's own stator diameter is not stored, so the trip is
  // shown on an inner rotor.
  const Geometry inner = R{}.copyWith(every).copyWith({.topology = MotorTopology::innerRotor});
  expectRoundTrip(inner);
  EXPECT_EQ(Geometry::fromJson(inner.toJson()).hashCode(), inner.hashCode());
}

}  // namespace
}  // namespace corvane
