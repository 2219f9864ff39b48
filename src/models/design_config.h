#pragma once
// The seven small records that complete a design besides its Geometry: winding,
// coil and conductor, materials, operating point, mesh, solve factors and loss
// settings. Each has its defaults (the default design), copyWith and a JSON form,
// all made from its field table.
#include <optional>
#include <string>
#include <vector>

#include "models/json.h"
#include "models/record_fields.h"

namespace corvane {

enum class WindingLayers { single, double_ };
enum class WindingConnection { wye, delta };
enum class ConductorUnit { awg, metric };
enum class StudyType { load, openCircuit };
enum class CurrentMode { idiq, phaseAdvance };
enum class BearingType {
  deepGroove62,
  deepGroove63,
  deepGroove42,
  angularContact,
  cylindricalRoller,
  taperedRoller,
};
// Drive kinds the setup screen lists as not yet available; never stored.
enum class DriveType { threePhaseInverter, piController, gridCoupledGenerator, rectifiedLoadGenerator };
// The page of the winding views; held by a state cell, never stored.
enum class WindingView { radial, linear, factor, harmonics, phasors };

// Texts of the bearing types as files and requests carry them.
namespace BearingTypeApi {
const char* text(BearingType t);
// The bearing type whose text equals `text` exactly; anything else gives deepGroove62.
BearingType fromApi(const std::optional<std::string>& text);
inline constexpr BearingType kAll[] = {
    BearingType::deepGroove62,   BearingType::deepGroove63,      BearingType::deepGroove42,
    BearingType::angularContact, BearingType::cylindricalRoller, BearingType::taperedRoller,
};
}  // namespace BearingTypeApi

// A set of small integers that keeps its insertion order (the winding views'
// visible phases and paths are written back in the order they were given).
using OrderedIntSet = std::vector<int>;
OrderedIntSet orderedSetFrom(const std::vector<int>& values);

// Each record below lists its fields once in a table (record_fields.h):
// type, member, default, JSON key and the rule by which it is read and
// written. The rules other than Plain, Required and CheckedText are by hand in
// design_config.cpp.

// ---------------------------------------------------------------------------------
#define CORVANE_WINDING_FIELDS(X)                                                         \
  X(int, coilPitch, 6, "coil_pitch", Plain)         /* coil span in slots */              \
  X(int, parallelPaths, 1, "parallel_paths", Plain) /* per phase */                       \
  X(WindingLayers, layers, WindingLayers::double_, "layers", Plain)                       \
  X(WindingConnection, connection, WindingConnection::wye, "connection", Plain)           \
  X(OrderedIntSet, visiblePhases, (OrderedIntSet{0, 1, 2}), "visible_phases", OrderedSet) \
  X(OrderedIntSet, visibleParallelPaths, OrderedIntSet{}, "visible_parallel_paths", OrderedSet) /* empty: all */

struct WindingConfigChanges;
struct WindingConfig {
  CORVANE_WINDING_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const WindingConfig&, const WindingConfig&) = default;
  WindingConfig copyWith(const WindingConfigChanges& c) const;
  static WindingConfig fromJson(const Json& json);
  Json toJson() const;
  // The parallel paths the winding views draw in colour.
  OrderedIntSet resolvedVisibleParallelPaths(int pathCount) const;
};
struct WindingConfigChanges {
  CORVANE_WINDING_FIELDS(CORVANE_RECORD_CHANGE)
};

// ---------------------------------------------------------------------------------
#define CORVANE_COIL_FIELDS(X)                                                            \
  X(int, turnsPerCoil, 24, "turns_per_coil", Plain)                                       \
  X(int, subConductors, 1, "sub_conductors", Plain) /* strands in hand */                 \
  X(ConductorUnit, unit, ConductorUnit::awg, "unit", Plain)                               \
  X(int, awg, 22, "awg", Plain)                              /* used when unit is awg */  \
  X(double, conductorDiaMm, 0.65, "conductor_dia_mm", Plain) /* bare, used when metric */ \
  X(double, insulationMm, 0.04, "insulation_mm", Plain)      /* per side */               \
  X(double, linerMm, 0.2, "liner_mm", Plain)                                              \
  X(std::string, separator, "none", "separator", Plain) /* "none", "vertical" or "horizontal" */

struct CoilConfigChanges;
struct CoilConfig {
  CORVANE_COIL_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const CoilConfig&, const CoilConfig&) = default;
  CoilConfig copyWith(const CoilConfigChanges& c) const;
  static CoilConfig fromJson(const Json& json);
  Json toJson() const;
  double bareDiaMm() const;
  double wireDiaMm() const;  // insulated
};
struct CoilConfigChanges {
  CORVANE_COIL_FIELDS(CORVANE_RECORD_CHANGE)
};

// ---------------------------------------------------------------------------------
// Keys into the material tables; not checked on reading (lookups fall back).
#define CORVANE_MATERIALS_FIELDS(X)                                    \
  X(std::string, windingKey, "copper", "winding_key", Plain)           \
  X(std::string, statorSteelKey, "M19_29G", "stator_steel_key", Plain) \
  X(std::string, rotorSteelKey, "M19_29G", "rotor_steel_key", Plain)   \
  X(std::string, magnetKey, "N42UH", "magnet_key", Plain)

struct MachineMaterialsChanges;
struct MachineMaterials {
  CORVANE_MATERIALS_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const MachineMaterials&, const MachineMaterials&) = default;
  MachineMaterials copyWith(const MachineMaterialsChanges& c) const;
  static MachineMaterials fromJson(const Json& json);
  Json toJson() const;
};
struct MachineMaterialsChanges {
  CORVANE_MATERIALS_FIELDS(CORVANE_RECORD_CHANGE)
};

// ---------------------------------------------------------------------------------
// Temperatures in degrees Celsius, currents in amperes peak. In phase-advance
// mode iqA is the amplitude and phaseAdvanceDeg the angle; idA is ignored.
// Older files carry one temperature for magnet and winding (OneTemperatureOfOld);
// open-circuit points write zero currents, the record keeps its values
// (ZeroWhenOpenCircuit).
#define CORVANE_OPERATING_POINT_FIELDS(X)                               \
  X(StudyType, studyType, StudyType::load, "study_type", Plain)         \
  X(double, speedRpm, 3000.0, "speed_rpm", Plain)                       \
  X(double, magnetTempC, 25.0, "magnet_temp_c", OneTemperatureOfOld)    \
  X(double, windingTempC, 25.0, "winding_temp_c", OneTemperatureOfOld)  \
  X(double, coreTempC, 25.0, "core_temp_c", Plain)                      \
  X(double, bearingTempC, 40.0, "bearing_temp_c", Plain)                \
  X(double, dcBusVoltageV, 400.0, "dc_bus_voltage_v", Plain)            \
  X(CurrentMode, currentMode, CurrentMode::idiq, "current_mode", Plain) \
  X(double, idA, 0.0, "id_a", ZeroWhenOpenCircuit)                      \
  X(double, iqA, 20.0, "iq_a", ZeroWhenOpenCircuit)                     \
  X(double, phaseAdvanceDeg, 0.0, "phase_advance_deg", ZeroWhenOpenCircuit)

struct OperatingPointChanges;
struct OperatingPoint {
  CORVANE_OPERATING_POINT_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const OperatingPoint&, const OperatingPoint&) = default;
  OperatingPoint copyWith(const OperatingPointChanges& c) const;
  static OperatingPoint fromJson(const Json& json);
  // Open-circuit points write zero currents; the record keeps its values.
  Json toJson() const;
};
struct OperatingPointChanges {
  CORVANE_OPERATING_POINT_FIELDS(CORVANE_RECORD_CHANGE)
};

// ---------------------------------------------------------------------------------
#define CORVANE_MESH_FIELDS(X)                                 \
  X(int, radialLayers, 32, "radial_layers", Plain)             \
  X(int, airgapRadialLayers, 6, "airgap_radial_layers", Plain) \
  X(int, angularDivisions, 168, "angular_divisions", Plain)    \
  X(int, rotorSteps, 40, "rotor_steps", Plain) /* rotor positions over one electrical period */

struct MeshOptionsChanges;
struct MeshOptions {
  CORVANE_MESH_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const MeshOptions&, const MeshOptions&) = default;
  MeshOptions copyWith(const MeshOptionsChanges& c) const;
  static MeshOptions fromJson(const Json& json);
  Json toJson() const;
};
struct MeshOptionsChanges {
  CORVANE_MESH_FIELDS(CORVANE_RECORD_CHANGE)
};

// ---------------------------------------------------------------------------------
#define CORVANE_EM_SOLVE_FIELDS(X)                                                   \
  X(double, stackingFactor, 0.97, "stacking_factor", Plain)                          \
  X(double, endEffectsTorqueMultiplier, 1.0, "end_effects_torque_multiplier", Plain) \
  X(double, endWindingLengthMultiplier, 1.0, "end_winding_length_multiplier", Plain)

struct EmSolveSettingsChanges;
struct EmSolveSettings {
  CORVANE_EM_SOLVE_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const EmSolveSettings&, const EmSolveSettings&) = default;
  EmSolveSettings copyWith(const EmSolveSettingsChanges& c) const;
  static EmSolveSettings fromJson(const Json& json);
  Json toJson() const;
};
struct EmSolveSettingsChanges {
  CORVANE_EM_SOLVE_FIELDS(CORVANE_RECORD_CHANGE)
};

// ---------------------------------------------------------------------------------
#define CORVANE_LOSSES_FIELDS(X)                                                     \
  X(bool, enableCoreLoss, true, "enable_core_loss", Plain)                           \
  X(double, coreLossMultiplier, 1.0, "core_loss_multiplier", Plain)                  \
  X(bool, enableMagnetEddyLoss, true, "enable_magnet_eddy_loss", Plain)              \
  X(double, magnetLossMultiplier, 1.0, "magnet_loss_multiplier", Plain)              \
  X(bool, windageLossEnable, false, "windage_loss_enable", Plain)                    \
  X(double, windageLossMultiplier, 1.0, "windage_loss_multiplier", Plain)            \
  X(bool, bearingLossFront, true, "bearing_loss_front", Plain)                       \
  X(bool, bearingLossRear, true, "bearing_loss_rear", Plain)                         \
  X(double, bearingGraphMaxSpeedRpm, 6000.0, "bearing_graph_max_speed_rpm", Plain)   \
  X(double, bearingLoadMultiplierFront, 1.0, "bearing_load_multiplier_front", Plain) \
  X(double, bearingLoadMultiplierRear, 1.0, "bearing_load_multiplier_rear", Plain)   \
  X(BearingType, bearingType, BearingType::deepGroove62, "bearing_type", CheckedText)

struct LossesSettingsChanges;
struct LossesSettings {
  CORVANE_LOSSES_FIELDS(CORVANE_RECORD_MEMBER)

  friend bool operator==(const LossesSettings&, const LossesSettings&) = default;
  LossesSettings copyWith(const LossesSettingsChanges& c) const;
  static LossesSettings fromJson(const Json& json);
  Json toJson() const;
};
struct LossesSettingsChanges {
  CORVANE_LOSSES_FIELDS(CORVANE_RECORD_CHANGE)
};

}  // namespace corvane
