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
#include "models/record_fields.h"

namespace corvane {

enum class MotorTopology { innerRotor, outerRotor };
enum class MagnetType { breadloaf, radial, flat, ipm, synrm };

// The page the geometry editor shows; held by a state cell, never stored.
enum class GeometryView { general, radial, axial, threeD };

const char* topologyName(MotorTopology t);
const char* magnetTypeName(MagnetType t);

// The fields, listed once (record_fields.h): type, member, default, JSON key,
// the rule by which it is read and written, and its place in the file. The
// file's key order is older than the members' order, so toJson writes the
// fields by place; fromJson reads them in member order. The rules
// StatorOuter, SlotOpening and SkewStep are by hand in geometry.cpp.
#define CORVANE_GEOMETRY_FIELDS(X)                                                                                \
  X(MotorTopology, topology, MotorTopology::innerRotor, "topology", Plain, 0)                                     \
  X(double, statorOuterDmm, 100.0, "stator_outer_d_mm", StatorOuter, 1) /* inner rotor only; outer derives it */  \
  X(double, statorInnerDmm, 55.0, "stator_inner_d_mm", Required, 2)     /* bore (inner) / slot bottoms (outer) */ \
  X(int, slots, 24, "slots", Required, 10)                                                                        \
  X(double, toothWidthMm, 4.0, "tooth_width_mm", Required, 11)                                                    \
  X(double, toothDepthMm, 14.0, "tooth_depth_mm", Required, 3)                                                    \
  X(double, slotOpeningMm, 2.2, "slot_opening_mm", SlotOpening, 4)                                                \
  X(double, toothTipDepthMm, 1.2, "tooth_tip_depth_mm", Required, 12)                                             \
  X(double, toothAngleDeg, 28.0, "tooth_angle_deg", Required, 13)                                                 \
  X(double, slotFilletMm, 1.0, "slot_fillet_mm", Required, 14)                                                    \
  X(double, rotorInnerDmm, 16.0, "rotor_inner_d_mm", Required, 15)   /* shaft diameter, either topology */        \
  X(double, rotorOuterDmm, 120.0, "rotor_outer_d_mm", Plain, 16)     /* outer diameter of an outer rotor */       \
  X(double, rotorYokeWidthMm, 8.0, "rotor_yoke_width_mm", Plain, 17) /* back iron of an outer rotor */            \
  X(int, polePairs, 2, "pole_pairs", Required, 9)                                                                 \
  X(double, magnetHeightMm, 4.0, "magnet_height_mm", Required, 6)                                                 \
  X(double, magnetArcDeg, 150.0, "magnet_arc_deg", Required, 18)    /* electrical degrees */                      \
  X(double, magnetReduction, 0.0, "magnet_reduction", Required, 19) /* 0 none .. 1 full edge thinning */          \
  X(MagnetType, magnetType, MagnetType::radial, "magnet_type", Plain, 20)                                         \
  X(double, airgapMm, 0.8, "airgap_mm", Required, 5)                                                              \
  X(double, stackLengthMm, 50.0, "stack_length_mm", Required, 7)                                                  \
  X(double, endWindingExtensionMm, 3.0, "end_winding_extension_mm", Plain, 8)                                     \
  X(int, skewSectors, 1, "skew_sectors", Plain, 21)                                                               \
  X(double, skewInterSectorAngleDeg, 0.0, "skew_inter_sector_angle_deg", SkewStep, 22) /* electrical degrees */

struct GeometryChanges;

struct Geometry {
  CORVANE_GEOMETRY_FIELDS(CORVANE_RECORD_MEMBER)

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
  CORVANE_GEOMETRY_FIELDS(CORVANE_RECORD_CHANGE)
};

}  // namespace corvane

template <>
struct std::hash<corvane::Geometry> {
  std::size_t operator()(const corvane::Geometry& g) const { return g.hashCode(); }
};
