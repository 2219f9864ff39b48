#pragma once
// The machine's cross-section and stack: the centre of the design model.
// Lengths in millimetres, shape angles in degrees, the magnet arc and the skew
// step in electrical degrees. Any combination of values can be held;
// validationError() says whether the machine can be built.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "models/json.h"
#include "models/point.h"

namespace corvane {

enum class MotorTopology { innerRotor, outerRotor };
enum class MagnetType { breadloaf, radial, flat, ipm, synrm };

// The page the geometry editor shows; held by a state cell, never stored.
enum class GeometryView { general, radial, axial, threeD };

const char* topologyName(MotorTopology t);
const char* magnetTypeName(MagnetType t);

struct GeometryChanges;

struct Geometry {
  MotorTopology topology = MotorTopology::innerRotor;
  double statorOuterDmm = 100.0;  // inner rotor only; an outer rotor derives it
  double statorInnerDmm = 55.0;   // bore (inner rotor) / slot-bottom diameter (outer rotor)
  int slots = 24;
  double toothWidthMm = 4.0;
  double toothDepthMm = 14.0;
  double slotOpeningMm = 2.2;
  double toothTipDepthMm = 1.2;
  double toothAngleDeg = 28.0;
  double slotFilletMm = 1.0;
  double rotorInnerDmm = 16.0;    // shaft diameter of an inner rotor
  double rotorOuterDmm = 120.0;   // outer diameter of an outer rotor
  double rotorYokeWidthMm = 8.0;  // back iron of an outer rotor
  int polePairs = 2;
  double magnetHeightMm = 4.0;
  double magnetArcDeg = 150.0;   // electrical degrees
  double magnetReduction = 0.0;  // 0 none .. 1 full edge thinning
  MagnetType magnetType = MagnetType::radial;
  double airgapMm = 0.8;
  double stackLengthMm = 50.0;
  double endWindingExtensionMm = 3.0;
  int skewSectors = 1;
  double skewInterSectorAngleDeg = 0.0;  // electrical degrees

  // Value equality over the 23 fields; doubles compare numerically, so
  // 0.0 == -0.0 and a NaN field makes a record unequal even to itself.
  friend bool operator==(const Geometry&, const Geometry&) = default;
  std::size_t hashCode() const;

  // A copy with the given fields replaced; no dependent field is adjusted.
  Geometry copyWith(const GeometryChanges& changes) const;
  // The tooth-depth edit: an outer rotor keeps its bore and grows the slots inward.
  Geometry withToothDepthMm(double depth) const;
  // The bore edit: for an outer rotor the bore is the derived stator outer diameter.
  Geometry withStatorBoreMm(double bore) const;

  static Geometry fromJson(const Json& json);
  static double interSectorAngleFromJson(const Json& json);
  Json toJson() const;

  // --- Derived radial layout (mm) -------------------------------------------
  bool isOuterRotor() const { return topology == MotorTopology::outerRotor; }
  double effectiveStatorOuterDmm() const;
  double rStatorOuter() const;
  double rBore() const;
  double rStatorYokeIn() const;
  double rStatorIronIn() const;
  double rShaft() const;
  double rMagnetOuter() const;
  double rRotorOuter() const;
  double rRotorIronIn() const;
  double magnetInnerSeatR() const;
  double statorBoreDiamMm() const;
  double coilMeanDiamMm() const;

  // --- Topology-independent values ---------------------------------------------
  double magnetHalfArcRad() const;      // half the magnet arc, mechanical radians
  double magnetSeatR() const;           // axis to the chord of the magnet's inner corners
  double magnetArcFrac() const;         // pole share covered by magnet, 0.05..1
  double magnetDAxisOffsetRad() const;  // -(pi/2)/polePairs
  double q() const;                     // slots per pole and phase

  // --- End winding (mm), span in slots, multiplier of the solve settings ------
  double endWindingAxialMm(int span) const;
  double endWindingArcPerEndMm(int span, double multiplier) const;
  double endWindingPathPerEndMm(int span, double multiplier) const;
  double endWindingLengthPerTurnMm(int span, double multiplier) const;

  // Rotor rotation of skew sector `sector` (0 .. skewSectors-1), mechanical.
  double skewAngleMechDeg(int sector) const;
  double skewAngleMechRad(int sector) const;

  // Outline of one magnet centred on +x, mm; `seg` segments along curved faces.
  std::vector<Pt> magnetSection(int seg = 28) const;
  // Outer radius of the rotor iron at mechanical angle `angle` from the centre
  // line of the nearest magnet.
  double rotorSurfaceAt(double angle) const;

  // The first failing buildability test's message, or nothing.
  std::optional<std::string> validationError() const;
};

// Optional replacements for Geometry::copyWith; an empty member keeps the value.
struct GeometryChanges {
  std::optional<MotorTopology> topology{};
  std::optional<double> statorOuterDmm{};
  std::optional<double> statorInnerDmm{};
  std::optional<int> slots{};
  std::optional<double> toothWidthMm{};
  std::optional<double> toothDepthMm{};
  std::optional<double> slotOpeningMm{};
  std::optional<double> toothTipDepthMm{};
  std::optional<double> toothAngleDeg{};
  std::optional<double> slotFilletMm{};
  std::optional<double> rotorInnerDmm{};
  std::optional<double> rotorOuterDmm{};
  std::optional<double> rotorYokeWidthMm{};
  std::optional<int> polePairs{};
  std::optional<double> magnetHeightMm{};
  std::optional<double> magnetArcDeg{};
  std::optional<double> magnetReduction{};
  std::optional<MagnetType> magnetType{};
  std::optional<double> airgapMm{};
  std::optional<double> stackLengthMm{};
  std::optional<double> endWindingExtensionMm{};
  std::optional<int> skewSectors{};
  std::optional<double> skewInterSectorAngleDeg{};
};

}  // namespace corvane

template <>
struct std::hash<corvane::Geometry> {
  std::size_t operator()(const corvane::Geometry& g) const { return g.hashCode(); }
};
