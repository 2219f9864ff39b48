#include "models/geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "models/numeric.h"

namespace corvane {

using namespace json_read;

const char* topologyName(MotorTopology t) { return t == MotorTopology::outerRotor ? "outerRotor" : "innerRotor"; }

const char* magnetTypeName(MagnetType t) {
  switch (t) {
    case MagnetType::breadloaf:
      return "breadloaf";
    case MagnetType::radial:
      return "radial";
    case MagnetType::flat:
      return "flat";
    case MagnetType::ipm:
      return "ipm";
    case MagnetType::synrm:
      return "synrm";
  }
  return "radial";
}

namespace {

MotorTopology topologyFromJson(const Json& json) {
  auto text = textOrNothing(json, "topology");
  if (text && *text == "outerRotor") return MotorTopology::outerRotor;
  return MotorTopology::innerRotor;
}

MagnetType magnetTypeFromJson(const Json& json) {
  auto text = textOrNothing(json, "magnet_type");
  if (text) {
    for (MagnetType t :
         {MagnetType::breadloaf, MagnetType::radial, MagnetType::flat, MagnetType::ipm, MagnetType::synrm}) {
      if (*text == magnetTypeName(t)) return t;
    }
  }
  return MagnetType::radial;
}

void hashCombine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashDouble(double d) {
  // Equal values must hash alike: fold -0.0 onto 0.0.
  return std::hash<double>{}(d == 0.0 ? 0.0 : d);
}

}  // namespace

std::size_t Geometry::hashCode() const {
  std::size_t h = 0;
  hashCombine(h, static_cast<std::size_t>(topology));
  hashCombine(h, hashDouble(statorOuterDmm));
  hashCombine(h, hashDouble(statorInnerDmm));
  hashCombine(h, std::hash<int>{}(slots));
  hashCombine(h, hashDouble(toothWidthMm));
  hashCombine(h, hashDouble(toothDepthMm));
  hashCombine(h, hashDouble(slotOpeningMm));
  hashCombine(h, hashDouble(toothTipDepthMm));
  hashCombine(h, hashDouble(toothAngleDeg));
  hashCombine(h, hashDouble(slotFilletMm));
  hashCombine(h, hashDouble(rotorInnerDmm));
  hashCombine(h, hashDouble(rotorOuterDmm));
  hashCombine(h, hashDouble(rotorYokeWidthMm));
  hashCombine(h, std::hash<int>{}(polePairs));
  hashCombine(h, hashDouble(magnetHeightMm));
  hashCombine(h, hashDouble(magnetArcDeg));
  hashCombine(h, hashDouble(magnetReduction));
  hashCombine(h, static_cast<std::size_t>(magnetType));
  hashCombine(h, hashDouble(airgapMm));
  hashCombine(h, hashDouble(stackLengthMm));
  hashCombine(h, hashDouble(endWindingExtensionMm));
  hashCombine(h, std::hash<int>{}(skewSectors));
  hashCombine(h, hashDouble(skewInterSectorAngleDeg));
  return h;
}

Geometry Geometry::copyWith(const GeometryChanges& c) const {
  Geometry g = *this;
  if (c.topology) g.topology = *c.topology;
  if (c.statorOuterDmm) g.statorOuterDmm = *c.statorOuterDmm;
  if (c.statorInnerDmm) g.statorInnerDmm = *c.statorInnerDmm;
  if (c.slots) g.slots = *c.slots;
  if (c.toothWidthMm) g.toothWidthMm = *c.toothWidthMm;
  if (c.toothDepthMm) g.toothDepthMm = *c.toothDepthMm;
  if (c.slotOpeningMm) g.slotOpeningMm = *c.slotOpeningMm;
  if (c.toothTipDepthMm) g.toothTipDepthMm = *c.toothTipDepthMm;
  if (c.toothAngleDeg) g.toothAngleDeg = *c.toothAngleDeg;
  if (c.slotFilletMm) g.slotFilletMm = *c.slotFilletMm;
  if (c.rotorInnerDmm) g.rotorInnerDmm = *c.rotorInnerDmm;
  if (c.rotorOuterDmm) g.rotorOuterDmm = *c.rotorOuterDmm;
  if (c.rotorYokeWidthMm) g.rotorYokeWidthMm = *c.rotorYokeWidthMm;
  if (c.polePairs) g.polePairs = *c.polePairs;
  if (c.magnetHeightMm) g.magnetHeightMm = *c.magnetHeightMm;
  if (c.magnetArcDeg) g.magnetArcDeg = *c.magnetArcDeg;
  if (c.magnetReduction) g.magnetReduction = *c.magnetReduction;
  if (c.magnetType) g.magnetType = *c.magnetType;
  if (c.airgapMm) g.airgapMm = *c.airgapMm;
  if (c.stackLengthMm) g.stackLengthMm = *c.stackLengthMm;
  if (c.endWindingExtensionMm) g.endWindingExtensionMm = *c.endWindingExtensionMm;
  if (c.skewSectors) g.skewSectors = *c.skewSectors;
  if (c.skewInterSectorAngleDeg) g.skewInterSectorAngleDeg = *c.skewInterSectorAngleDeg;
  return g;
}

Geometry Geometry::withToothDepthMm(double depth) const {
  Geometry g = *this;
  g.toothDepthMm = depth;
  if (isOuterRotor()) g.statorInnerDmm = effectiveStatorOuterDmm() - 2.0 * depth;
  return g;
}

Geometry Geometry::withStatorBoreMm(double bore) const {
  Geometry g = *this;
  g.statorInnerDmm = isOuterRotor() ? bore - 2.0 * toothDepthMm : bore;
  return g;
}

// --- JSON ---------------------------------------------------------------------

double Geometry::interSectorAngleFromJson(const Json& json) {
  object(json, "geometry");
  if (json.contains("skew_inter_sector_angle_deg")) {
    return asDouble(json.at("skew_inter_sector_angle_deg"), "skew_inter_sector_angle_deg");
  }
  auto it = json.find("skew_angles_deg");
  if (it == json.end() || !it->is_array() || it->size() < 2) return 0.0;
  const Json& list = *it;
  const std::size_t n = list.size();
  double sum = 0.0;
  double prev = asDouble(list[0], "skew_angles_deg");
  for (std::size_t i = 1; i < n; ++i) {
    const double next = asDouble(list[i], "skew_angles_deg");
    sum += next - prev;
    prev = next;
  }
  return sum / static_cast<double>(n - 1);
}

Geometry Geometry::fromJson(const Json& json) {
  object(json, "geometry");
  Geometry g;
  const Geometry d{};
  g.topology = topologyFromJson(json);
  g.statorOuterDmm = requiredDouble(json, "stator_outer_d_mm");
  g.statorInnerDmm = requiredDouble(json, "stator_inner_d_mm");
  g.slots = requiredInt(json, "slots");
  g.toothWidthMm = requiredDouble(json, "tooth_width_mm");
  g.toothDepthMm = requiredDouble(json, "tooth_depth_mm");
  // The current key wins; older files carry only "slot_width_mm". With
  // neither the opening reads as 0, not as the record's default.
  const double legacyOpening = optionalDouble(json, "slot_width_mm", 0.0);
  g.slotOpeningMm = optionalDouble(json, "slot_opening_mm", legacyOpening);
  g.toothTipDepthMm = requiredDouble(json, "tooth_tip_depth_mm");
  g.toothAngleDeg = requiredDouble(json, "tooth_angle_deg");
  g.slotFilletMm = requiredDouble(json, "slot_fillet_mm");
  g.rotorInnerDmm = requiredDouble(json, "rotor_inner_d_mm");
  g.rotorOuterDmm = optionalDouble(json, "rotor_outer_d_mm", d.rotorOuterDmm);
  g.rotorYokeWidthMm = optionalDouble(json, "rotor_yoke_width_mm", d.rotorYokeWidthMm);
  g.polePairs = requiredInt(json, "pole_pairs");
  g.magnetHeightMm = requiredDouble(json, "magnet_height_mm");
  g.magnetArcDeg = requiredDouble(json, "magnet_arc_deg");
  g.magnetReduction = requiredDouble(json, "magnet_reduction");
  g.magnetType = magnetTypeFromJson(json);
  g.airgapMm = requiredDouble(json, "airgap_mm");
  g.stackLengthMm = requiredDouble(json, "stack_length_mm");
  g.endWindingExtensionMm = optionalDouble(json, "end_winding_extension_mm", d.endWindingExtensionMm);
  g.skewSectors = optionalInt(json, "skew_sectors", d.skewSectors);
  g.skewInterSectorAngleDeg = interSectorAngleFromJson(json);
  return g;
}

Json Geometry::toJson() const {
  Json j = Json::object();
  j["topology"] = topologyName(topology);
  j["stator_outer_d_mm"] = effectiveStatorOuterDmm();
  j["stator_inner_d_mm"] = statorInnerDmm;
  j["tooth_depth_mm"] = toothDepthMm;
  j["slot_width_mm"] = slotOpeningMm;
  j["slot_opening_mm"] = slotOpeningMm;
  j["airgap_mm"] = airgapMm;
  j["magnet_height_mm"] = magnetHeightMm;
  j["stack_length_mm"] = stackLengthMm;
  j["end_winding_extension_mm"] = endWindingExtensionMm;
  j["pole_pairs"] = polePairs;
  j["slots"] = slots;
  j["tooth_width_mm"] = toothWidthMm;
  j["tooth_tip_depth_mm"] = toothTipDepthMm;
  j["tooth_angle_deg"] = toothAngleDeg;
  j["slot_fillet_mm"] = slotFilletMm;
  j["rotor_inner_d_mm"] = rotorInnerDmm;
  j["rotor_outer_d_mm"] = rotorOuterDmm;
  j["rotor_yoke_width_mm"] = rotorYokeWidthMm;
  j["magnet_arc_deg"] = magnetArcDeg;
  j["magnet_reduction"] = magnetReduction;
  j["magnet_type"] = magnetTypeName(magnetType);
  j["skew_sectors"] = skewSectors;
  j["skew_inter_sector_angle_deg"] = skewInterSectorAngleDeg;
  return j;
}

// --- Derived radial layout ------------------------------------------------------

double Geometry::effectiveStatorOuterDmm() const {
  return isOuterRotor() ? statorInnerDmm + 2.0 * toothDepthMm : statorOuterDmm;
}
double Geometry::rStatorOuter() const { return effectiveStatorOuterDmm() / 2.0; }
double Geometry::rBore() const { return isOuterRotor() ? effectiveStatorOuterDmm() / 2.0 : statorInnerDmm / 2.0; }
double Geometry::rStatorYokeIn() const { return isOuterRotor() ? rBore() - toothDepthMm : rBore() + toothDepthMm; }
double Geometry::rStatorIronIn() const { return isOuterRotor() ? statorInnerDmm / 2.0 : rBore(); }
double Geometry::rShaft() const { return isOuterRotor() ? statorInnerDmm / 2.0 : rotorInnerDmm / 2.0; }
double Geometry::rMagnetOuter() const {
  return isOuterRotor() ? rBore() + airgapMm + magnetHeightMm : rBore() - airgapMm;
}
double Geometry::rRotorOuter() const { return isOuterRotor() ? rotorOuterDmm / 2.0 : rMagnetOuter() - magnetHeightMm; }
double Geometry::rRotorIronIn() const { return isOuterRotor() ? rMagnetOuter() : rShaft(); }
double Geometry::magnetInnerSeatR() const { return isOuterRotor() ? rMagnetOuter() - magnetHeightMm : rRotorOuter(); }
double Geometry::statorBoreDiamMm() const { return isOuterRotor() ? effectiveStatorOuterDmm() : statorInnerDmm; }
double Geometry::coilMeanDiamMm() const {
  return isOuterRotor() ? statorBoreDiamMm() - toothDepthMm : statorBoreDiamMm() + toothDepthMm;
}

double Geometry::magnetHalfArcRad() const { return magnetArcDeg * kPi / 180.0 / polePairs / 2.0; }
double Geometry::magnetSeatR() const { return magnetInnerSeatR() * std::cos(magnetHalfArcRad()); }
double Geometry::magnetArcFrac() const {
  const double f = magnetArcDeg / 180.0;
  if (std::isnan(f)) return f;
  return std::clamp(f, 0.05, 1.0);
}
double Geometry::magnetDAxisOffsetRad() const { return -(kPi / 2.0) / polePairs; }
double Geometry::q() const { return static_cast<double>(slots) / (6.0 * static_cast<double>(polePairs)); }

// --- End winding ------------------------------------------------------------------

double Geometry::endWindingAxialMm(int span) const { return endWindingExtensionMm + coilMeanDiamMm() * span / slots; }
double Geometry::endWindingArcPerEndMm(int span, double multiplier) const {
  constexpr double kHalfPiSquared = 4.934802200544679;  // pi^2 / 2
  return coilMeanDiamMm() * kHalfPiSquared * span / static_cast<double>(slots) * multiplier;
}
double Geometry::endWindingPathPerEndMm(int span, double multiplier) const {
  return endWindingArcPerEndMm(span, multiplier) + endWindingExtensionMm;
}
double Geometry::endWindingLengthPerTurnMm(int span, double multiplier) const {
  return 2.0 * endWindingPathPerEndMm(span, multiplier);
}

// --- Skew -------------------------------------------------------------------------

double Geometry::skewAngleMechDeg(int sector) const {
  const double centred = static_cast<double>(sector) - (static_cast<double>(skewSectors) - 1.0) / 2.0;
  return centred * skewInterSectorAngleDeg / polePairs;
}
double Geometry::skewAngleMechRad(int sector) const { return skewAngleMechDeg(sector) * kPi / 180.0; }

// --- Magnet outline and rotor surface ----------------------------------------------

std::vector<Pt> Geometry::magnetSection(int seg) const {
  const double ri = magnetInnerSeatR();
  const double t = magnetHeightMm;
  const double h = magnetHalfArcRad();
  const double c = std::isnan(magnetReduction) ? magnetReduction : std::clamp(magnetReduction, 0.0, 1.0);
  auto polar = [](double r, double phi) { return Pt{r * std::cos(phi), r * std::sin(phi)}; };

  std::vector<Pt> pts;
  if (magnetType == MagnetType::flat) {
    const double w = ri * std::sin(h) * (1.0 - c / 2.0);
    const double xc = ri * std::cos(h);
    pts = {{xc, -ri * std::sin(h)}, {xc, ri * std::sin(h)}, {xc + t, w}, {xc + t, -w}};
    return pts;
  }
  // Curved outlines need at least one segment; the drawings never pass fewer.
  const int n = std::max(seg, 1);
  if (magnetType == MagnetType::breadloaf) {
    pts.reserve(static_cast<std::size_t>(n) + 3);
    for (int i = 0; i <= n; ++i) {
      const double u = 2.0 * i / n - 1.0;
      const double r = ri + t * (1.0 - (0.3 + 0.7 * c) * u * u);
      pts.push_back(polar(r, u * h));
    }
    pts.push_back({ri * std::cos(h), ri * std::sin(h)});
    pts.push_back({ri * std::cos(h), -ri * std::sin(h)});
    return pts;
  }
  pts.reserve(2 * (static_cast<std::size_t>(n) + 1));
  for (int i = 0; i <= n; ++i) {
    const double u = 2.0 * i / n - 1.0;
    pts.push_back(polar(ri + t * (1.0 - c * u * u), u * h));
  }
  for (int j = n; j >= 0; --j) {
    pts.push_back(polar(ri, (2.0 * j / n - 1.0) * h));
  }
  return pts;
}

double Geometry::rotorSurfaceAt(double angle) const {
  if (!isOuterRotor() && magnetType != MagnetType::radial && std::fabs(angle) <= magnetHalfArcRad() &&
      std::cos(angle) >= 1e-6) {
    return std::min(rRotorOuter(), magnetSeatR() / std::cos(angle));
  }
  return rRotorOuter();
}

// --- Validation ---------------------------------------------------------------------
// Each test names its failing condition, so that a NaN operand (every
// comparison false) never produces a message.

std::optional<std::string> Geometry::validationError() const {
  const double E = effectiveStatorOuterDmm();
  const bool outer = isOuterRotor();
  const bool inner = !outer;

  if (E <= 0) return "Stator OD must be > 0";
  if (outer) {
    if (statorInnerDmm <= 0) return "Stator inner \u00D8 must be > 0";
    if (statorInnerDmm >= E) return "Stator bore must exceed inner \u00D8";
    if (rotorOuterDmm <= E) return "Rotor OD must exceed stator bore";
    if (rotorYokeWidthMm <= 0) return "Rotor yoke width must be > 0";
    if (rRotorOuter() < rMagnetOuter() + rotorYokeWidthMm - 1e-6) {
      return "Rotor yoke too thin for magnet + airgap";
    }
  }
  if (inner && statorInnerDmm >= E) return "Inner \u00D8 must be < outer \u00D8";
  if (toothWidthMm <= 0) return "Tooth width must be > 0";
  if (toothDepthMm <= 0) return "Tooth depth must be > 0";
  if (toothDepthMm > E) return "Tooth depth exceeds stator OD";
  if (rStatorYokeIn() >= rStatorOuter()) return "Tooth depth leaves no yoke";
  if (toothTipDepthMm < 0) return "Tooth tip depth must be \u2265 0";
  if (toothTipDepthMm >= toothDepthMm) return "Tip depth must be < tooth depth";
  if (slotOpeningMm <= 0) return "Slot opening must be > 0";
  if (toothWidthMm + slotOpeningMm >= 4.0 * rBore() * std::sin(kPi / slots)) {
    return "Tooth + slot opening too wide for slot pitch";
  }
  if (slotFilletMm < 0) return "Fillet radius must be \u2265 0";
  if (airgapMm <= 0) return "Airgap must be > 0";
  if (inner && rMagnetOuter() <= 0) return "Airgap exceeds bore radius";
  if (magnetHeightMm <= 0) return "Magnet thickness must be > 0";
  if (inner && rRotorOuter() <= 0) return "Airgap + magnet exceed bore radius";
  if (inner && rShaft() >= rRotorOuter()) return "Rotor inner \u00D8 exceeds rotor body";
  if (magnetArcDeg <= 0 || magnetArcDeg > 180) return "Magnet arc must be in (0, 180] elec\u00B0";
  if (floorMod(slots, 3) != 0) return "Slots must be a multiple of 3";
  if (skewSectors < 1) return "Skew sectors must be \u2265 1";
  if (endWindingExtensionMm < 0) return "End-winding extension must be \u2265 0";
  return std::nullopt;
}

}  // namespace corvane
