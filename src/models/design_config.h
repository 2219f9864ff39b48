#pragma once
// The seven small records that complete a design besides its Geometry: winding,
// coil and conductor, materials, operating point, mesh, solve factors and loss
// settings. Each has its defaults (the default design), copyWith and a JSON form.
#include <optional>
#include <string>
#include <vector>

#include "models/json.h"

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

// ---------------------------------------------------------------------------------
struct WindingConfigChanges;
struct WindingConfig {
  int coilPitch = 6;      // coil span in slots
  int parallelPaths = 1;  // per phase
  WindingLayers layers = WindingLayers::double_;
  WindingConnection connection = WindingConnection::wye;
  OrderedIntSet visiblePhases{0, 1, 2};
  OrderedIntSet visibleParallelPaths{};  // empty: all paths

  friend bool operator==(const WindingConfig&, const WindingConfig&) = default;
  WindingConfig copyWith(const WindingConfigChanges& c) const;
  static WindingConfig fromJson(const Json& json);
  Json toJson() const;
  // The parallel paths the winding views draw in colour.
  OrderedIntSet resolvedVisibleParallelPaths(int pathCount) const;
};
struct WindingConfigChanges {
  std::optional<int> coilPitch{};
  std::optional<int> parallelPaths{};
  std::optional<WindingLayers> layers{};
  std::optional<WindingConnection> connection{};
  std::optional<OrderedIntSet> visiblePhases{};
  std::optional<OrderedIntSet> visibleParallelPaths{};
};

// ---------------------------------------------------------------------------------
struct CoilConfigChanges;
struct CoilConfig {
  int turnsPerCoil = 24;
  int subConductors = 1;  // strands in hand
  ConductorUnit unit = ConductorUnit::awg;
  int awg = 22;                  // used when unit is awg
  double conductorDiaMm = 0.65;  // bare diameter, used when unit is metric
  double insulationMm = 0.04;    // per side
  double linerMm = 0.2;
  std::string separator = "none";  // "none", "vertical" or "horizontal"

  friend bool operator==(const CoilConfig&, const CoilConfig&) = default;
  CoilConfig copyWith(const CoilConfigChanges& c) const;
  static CoilConfig fromJson(const Json& json);
  Json toJson() const;
  double bareDiaMm() const;
  double wireDiaMm() const;  // insulated
};
struct CoilConfigChanges {
  std::optional<int> turnsPerCoil{};
  std::optional<int> subConductors{};
  std::optional<ConductorUnit> unit{};
  std::optional<int> awg{};
  std::optional<double> conductorDiaMm{};
  std::optional<double> insulationMm{};
  std::optional<double> linerMm{};
  std::optional<std::string> separator{};
};

// ---------------------------------------------------------------------------------
struct MachineMaterialsChanges;
// Keys into the material tables; not checked on reading (lookups fall back).
struct MachineMaterials {
  std::string windingKey = "copper";
  std::string statorSteelKey = "M19_29G";
  std::string rotorSteelKey = "M19_29G";
  std::string magnetKey = "N42UH";

  friend bool operator==(const MachineMaterials&, const MachineMaterials&) = default;
  MachineMaterials copyWith(const MachineMaterialsChanges& c) const;
  static MachineMaterials fromJson(const Json& json);
  Json toJson() const;
};
struct MachineMaterialsChanges {
  std::optional<std::string> windingKey{};
  std::optional<std::string> statorSteelKey{};
  std::optional<std::string> rotorSteelKey{};
  std::optional<std::string> magnetKey{};
};

// ---------------------------------------------------------------------------------
struct OperatingPointChanges;
// Temperatures in degrees Celsius, currents in amperes peak. In phase-advance
// mode iqA is the amplitude and phaseAdvanceDeg the angle; idA is ignored.
struct OperatingPoint {
  StudyType studyType = StudyType::load;
  double speedRpm = 3000.0;
  double magnetTempC = 25.0;
  double windingTempC = 25.0;
  double coreTempC = 25.0;
  double bearingTempC = 40.0;
  double dcBusVoltageV = 400.0;
  CurrentMode currentMode = CurrentMode::idiq;
  double idA = 0.0;
  double iqA = 20.0;
  double phaseAdvanceDeg = 0.0;

  friend bool operator==(const OperatingPoint&, const OperatingPoint&) = default;
  OperatingPoint copyWith(const OperatingPointChanges& c) const;
  static OperatingPoint fromJson(const Json& json);
  // Open-circuit points write zero currents; the record keeps its values.
  Json toJson() const;
};
struct OperatingPointChanges {
  std::optional<StudyType> studyType{};
  std::optional<double> speedRpm{};
  std::optional<double> magnetTempC{};
  std::optional<double> windingTempC{};
  std::optional<double> coreTempC{};
  std::optional<double> bearingTempC{};
  std::optional<double> dcBusVoltageV{};
  std::optional<CurrentMode> currentMode{};
  std::optional<double> idA{};
  std::optional<double> iqA{};
  std::optional<double> phaseAdvanceDeg{};
};

// ---------------------------------------------------------------------------------
struct MeshOptionsChanges;
struct MeshOptions {
  int radialLayers = 32;
  int airgapRadialLayers = 6;
  int angularDivisions = 168;
  int rotorSteps = 40;  // rotor positions over one electrical period

  friend bool operator==(const MeshOptions&, const MeshOptions&) = default;
  MeshOptions copyWith(const MeshOptionsChanges& c) const;
  static MeshOptions fromJson(const Json& json);
  Json toJson() const;
};
struct MeshOptionsChanges {
  std::optional<int> radialLayers{};
  std::optional<int> airgapRadialLayers{};
  std::optional<int> angularDivisions{};
  std::optional<int> rotorSteps{};
};

// ---------------------------------------------------------------------------------
struct EmSolveSettingsChanges;
struct EmSolveSettings {
  double stackingFactor = 0.97;
  double endEffectsTorqueMultiplier = 1.0;
  double endWindingLengthMultiplier = 1.0;

  friend bool operator==(const EmSolveSettings&, const EmSolveSettings&) = default;
  EmSolveSettings copyWith(const EmSolveSettingsChanges& c) const;
  static EmSolveSettings fromJson(const Json& json);
  Json toJson() const;
};
struct EmSolveSettingsChanges {
  std::optional<double> stackingFactor{};
  std::optional<double> endEffectsTorqueMultiplier{};
  std::optional<double> endWindingLengthMultiplier{};
};

// ---------------------------------------------------------------------------------
struct LossesSettingsChanges;
struct LossesSettings {
  bool enableCoreLoss = true;
  double coreLossMultiplier = 1.0;
  bool enableMagnetEddyLoss = true;
  double magnetLossMultiplier = 1.0;
  bool windageLossEnable = false;
  double windageLossMultiplier = 1.0;
  bool bearingLossFront = true;
  bool bearingLossRear = true;
  double bearingGraphMaxSpeedRpm = 6000.0;
  double bearingLoadMultiplierFront = 1.0;
  double bearingLoadMultiplierRear = 1.0;
  BearingType bearingType = BearingType::deepGroove62;

  friend bool operator==(const LossesSettings&, const LossesSettings&) = default;
  LossesSettings copyWith(const LossesSettingsChanges& c) const;
  static LossesSettings fromJson(const Json& json);
  Json toJson() const;
};
struct LossesSettingsChanges {
  std::optional<bool> enableCoreLoss{};
  std::optional<double> coreLossMultiplier{};
  std::optional<bool> enableMagnetEddyLoss{};
  std::optional<double> magnetLossMultiplier{};
  std::optional<bool> windageLossEnable{};
  std::optional<double> windageLossMultiplier{};
  std::optional<bool> bearingLossFront{};
  std::optional<bool> bearingLossRear{};
  std::optional<double> bearingGraphMaxSpeedRpm{};
  std::optional<double> bearingLoadMultiplierFront{};
  std::optional<double> bearingLoadMultiplierRear{};
  std::optional<BearingType> bearingType{};
};

}  // namespace corvane
