/*
 * Carries the geometry record between memory and its JSON form, derives the machine's dimensions
 * from it and tests whether the machine can be built. The field list in the header drives hashing,
 * reading and writing, with a few rules here for fields that have older keys or a derived value.
 * The derived radii build on one another: the effective stator diameter gives the bore, the bore
 * and airgap give the magnet faces, and those give the rotor iron, for either topology. End
 * winding, skew, magnet outline and validation all use these radii. Nothing is cached, so a
 * changed field shows in the next call, and the edit methods return changed copies.
 */
#include "models/geometry.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <functional>

#include "models/numeric.h"
#include "solver/mesh/airgap_band.h"

namespace corvane {

using namespace json_read;
using namespace record_fields;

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
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // still warn when a new enumerator lacks its case.
  return "radial";
}

template <>
struct record_fields::EnumTexts<MotorTopology> {
  static const char* text(MotorTopology t) { return topologyName(t); }
  static constexpr MotorTopology all[] = {MotorTopology::innerRotor, MotorTopology::outerRotor};
};
template <>
struct record_fields::EnumTexts<MagnetType> {
  static const char* text(MagnetType t) { return magnetTypeName(t); }
  static constexpr MagnetType all[] = {MagnetType::breadloaf, MagnetType::radial, MagnetType::flat, MagnetType::ipm,
                                       MagnetType::synrm};
};

namespace {

// An outer rotor's stator outer diameter follows from its slot bottoms and
// teeth; the file holds the diameter the machine has, whichever topology.
struct StatorOuter : Required {
  // The stored member is ignored: an outer rotor with 55 mm slot bottoms and 14 mm teeth writes 55
  // + 2 * 14 = 83, whatever statorOuterDmm holds.
  static void write(const Geometry& g, double, Json& obj, const char* key) { obj[key] = g.effectiveStatorOuterDmm(); }
};

// Older files carry only "slot_width_mm" for the opening. The current key
// wins; with neither the opening reads as 0, not as the record's default.
// Both keys are written.
struct SlotOpening : Plain {
  static constexpr const char* kLegacyKey = "slot_width_mm";
  static void read(Geometry&, double& member, const Json& obj, const char* key) {
    // The older key is looked up as the fallback argument, so it is evaluated even when the
    // current key is present. An opening left at 0 is reported later by validationError().
    member = optionalDouble(obj, key, optionalDouble(obj, kLegacyKey, 0.0));
  }
  static void write(const Geometry&, double member, Json& obj, const char* key) {
    obj[kLegacyKey] = member;
    obj[key] = member;
  }
};

// The step between skew sectors, or the mean step of an older file's list of
// sector angles (interSectorAngleFromJson).
struct SkewStep : Plain {
  static void read(Geometry&, double& member, const Json& obj, const char*) {
    // Takes the whole object rather than its own key, because the step may have to come from the
    // older list under another key.
    member = Geometry::interSectorAngleFromJson(obj);
  }
};

#define CORVANE_GEOMETRY_PLACE(type, member, init, key, rule, place) place,
constexpr int kPlaces[] = {CORVANE_GEOMETRY_FIELDS(CORVANE_GEOMETRY_PLACE)};
#undef CORVANE_GEOMETRY_PLACE
constexpr std::size_t kFieldCount = std::size(kPlaces);

// There are as many rows as places, so one row for each place means no gap and no place out of
// range. A gap would otherwise go unnoticed in toJson, whose switch would pass over it and leave a
// field out of the file.
constexpr bool eachPlaceOnce() {
  for (std::size_t p = 0; p < kFieldCount; ++p) {
    int rows = 0;
    for (int place : kPlaces) rows += place == static_cast<int>(p) ? 1 : 0;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(eachPlaceOnce(), "each geometry field has its own place in the file, 0 .. count - 1");

}  // namespace

// Uses the same field list as the members, so a new field joins the hash by itself. Records that
// compare equal must hash equal, and operator== takes 0.0 and -0.0 as equal.
std::size_t Geometry::hashCode() const {
  std::size_t h = 0;
  CORVANE_GEOMETRY_FIELDS(CORVANE_RECORD_HASH)
  return h;
}

CORVANE_RECORD_COPY_AND_READ(Geometry, CORVANE_GEOMETRY_FIELDS, "geometry")

Json Geometry::toJson() const {
  // The rows in the order of their places; each place is one case (a place
  // given twice does not compile).
  Json j = Json::object();
  // Place 3 writes tooth_depth_mm, for example, although that field is the sixth member.
  for (std::size_t at = 0; at < kFieldCount; ++at) {
    switch (at) {
#define CORVANE_GEOMETRY_WRITE(type, member, init, key, rule, place) \
  case place:                                                        \
    rule::write(*this, member, j, key);                              \
    break;
      CORVANE_GEOMETRY_FIELDS(CORVANE_GEOMETRY_WRITE)
#undef CORVANE_GEOMETRY_WRITE
    }
  }
  return j;
}

Geometry Geometry::withToothDepthMm(double depth) const {
  Geometry g = *this;
  g.toothDepthMm = depth;
  // The bore is taken from this record, not from g, whose depth has already changed. With 55 mm
  // slot bottoms and 14 mm teeth the bore is 83; a depth of 16 gives 83 - 32 = 51, and 51 + 32 is
  // 83 again.
  if (isOuterRotor()) g.statorInnerDmm = effectiveStatorOuterDmm() - 2.0 * depth;
  return g;
}

Geometry Geometry::withStatorBoreMm(double bore) const {
  Geometry g = *this;
  // An outer rotor keeps its tooth depth and moves its slot bottoms: a bore of 90 with 14 mm teeth
  // stores 62. Nothing is clamped, so a bore that is too small is left for validationError() to
  // report.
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
  // Fewer than two angles hold no step, and the division by n - 1 below needs at least two.
  if (it == json.end() || !it->is_array() || it->size() < 2) return 0.0;
  const Json& list = *it;
  const std::size_t n = list.size();
  // The differences add up to last minus first, so an uneven list becomes an even skew over the
  // same span: 0, 2, 10 gives 10 / 2 = 5.
  double sum = 0.0;
  double prev = asDouble(list[0], "skew_angles_deg");
  for (std::size_t i = 1; i < n; ++i) {
    const double next = asDouble(list[i], "skew_angles_deg");
    sum += next - prev;
    prev = next;
  }
  return sum / static_cast<double>(n - 1);
}

// --- Derived radial layout ------------------------------------------------------

double Geometry::effectiveStatorOuterDmm() const {
  return isOuterRotor() ? statorInnerDmm + 2.0 * toothDepthMm : statorOuterDmm;
}
double Geometry::rStatorOuter() const { return effectiveStatorOuterDmm() / 2.0; }
// The bore is the stator's airgap face, which for an outer rotor is the outside of the stator.
double Geometry::rBore() const { return isOuterRotor() ? effectiveStatorOuterDmm() / 2.0 : statorInnerDmm / 2.0; }
// Radius of the slot bottoms: a 27.5 mm bore radius with 14 mm teeth gives 41.5 for an inner
// rotor, while a 41.5 mm one gives 27.5 for an outer rotor.
double Geometry::rStatorYokeIn() const { return isOuterRotor() ? rBore() - toothDepthMm : rBore() + toothDepthMm; }
// An outer rotor's stator iron runs on inward from its slot bottoms, as a
// yoke, to the shaft it sits on; the shaft field holds that diameter for
// either topology.
double Geometry::rStatorIronIn() const { return isOuterRotor() ? rotorInnerDmm / 2.0 : rBore(); }
double Geometry::rShaft() const { return rotorInnerDmm / 2.0; }
double Geometry::rMagnetOuter() const {
  const AirgapBand gap = airgapBand(rBore(), airgapMm, isOuterRotor());
  return isOuterRotor() ? gap.outer + magnetHeightMm : gap.inner;
}
double Geometry::rRotorOuter() const { return isOuterRotor() ? rotorOuterDmm / 2.0 : rMagnetOuter() - magnetHeightMm; }
double Geometry::rRotorIronIn() const { return isOuterRotor() ? rMagnetOuter() : rShaft(); }
// The magnet face nearer the axis: it rests on the iron of an inner rotor but faces the airgap of
// an outer one.
double Geometry::magnetInnerSeatR() const { return isOuterRotor() ? rMagnetOuter() - magnetHeightMm : rRotorOuter(); }
double Geometry::statorBoreDiamMm() const { return isOuterRotor() ? effectiveStatorOuterDmm() : statorInnerDmm; }
// Diameter at half the tooth depth. Half a depth on each side makes one whole depth: 55 + 14 = 69
// for an inner rotor.
double Geometry::coilMeanDiamMm() const {
  return isOuterRotor() ? statorBoreDiamMm() - toothDepthMm : statorBoreDiamMm() + toothDepthMm;
}

// Dividing by the pole pairs turns electrical degrees into mechanical ones: 150 with 2 pole pairs
// spans 75 degrees, so half is 37.5 degrees or about 0.654 rad.
double Geometry::magnetHalfArcRad() const { return magnetArcDeg * kPi / 180.0 / polePairs / 2.0; }
double Geometry::magnetSeatR() const { return magnetInnerSeatR() * std::cos(magnetHalfArcRad()); }
double Geometry::magnetArcFrac() const {
  const double f = magnetArcDeg / 180.0;
  // std::clamp is not defined for NaN, so a NaN is handed on before it.
  if (std::isnan(f)) return f;
  return std::clamp(f, 0.05, 1.0);
}
double Geometry::magnetDAxisOffsetRad() const { return -(kPi / 2.0) / polePairs; }
// Six is three phases times two poles per pair: 24 slots and 2 pole pairs give 2. The casts keep
// fractional windings, such as 9 slots and 4 pole pairs at 0.375.
double Geometry::q() const { return static_cast<double>(slots) / (6.0 * static_cast<double>(polePairs)); }

// --- End winding ------------------------------------------------------------------

double Geometry::endWindingAxialMm(int span) const { return endWindingExtensionMm + coilMeanDiamMm() * span / slots; }
// The coil pitch along the mean circle is pi * D * span / slots, and a half circle on that as
// diameter is pi / 2 times longer. With D = 69, span 6 of 24 slots and multiplier 1 this is about
// 85.1 mm.
double Geometry::endWindingArcPerEndMm(int span, double multiplier) const {
  constexpr double kHalfPiSquared = 4.934802200544679;  // pi^2 / 2
  return coilMeanDiamMm() * kHalfPiSquared * span / static_cast<double>(slots) * multiplier;
}
double Geometry::endWindingPathPerEndMm(int span, double multiplier) const {
  // The multiplier scales the arc only; the straight extension is added unscaled.
  return endWindingArcPerEndMm(span, multiplier) + endWindingExtensionMm;
}
double Geometry::endWindingLengthPerTurnMm(int span, double multiplier) const {
  return 2.0 * endWindingPathPerEndMm(span, multiplier);
}

// --- Skew -------------------------------------------------------------------------

double Geometry::skewAngleMechDeg(int sector) const {
  // Centres the sectors about zero, so skewing does not turn the rotor on average: three sectors
  // sit at -1, 0, 1 steps and four at -1.5 to 1.5.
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
    // Thinning narrows the outer face, to half the base width at c = 1. The corners run clockwise,
    // whereas the curved outlines below run counter-clockwise; `seg` has no effect here.
    const double w = ri * std::sin(h) * (1.0 - c / 2.0);
    const double xc = ri * std::cos(h);
    pts = {{xc, -ri * std::sin(h)}, {xc, ri * std::sin(h)}, {xc + t, w}, {xc + t, -w}};
    return pts;
  }
  // Curved outlines need at least one segment; the drawings never pass fewer.
  const int n = std::max(seg, 1);
  // A domed top on a flat base. Even at c = 0 the edges lose 0.3 of the height (4 mm leaves 2.8);
  // at c = 1 they thin to nothing, and the arc's ends meet the base corners.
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
  // The remaining types, ipm and synrm included, take the arc-shaped outline, whose edge height is
  // t * (1 - c).
  pts.reserve(2 * (static_cast<std::size_t>(n) + 1));
  for (int i = 0; i <= n; ++i) {
    const double u = 2.0 * i / n - 1.0;
    pts.push_back(polar(ri + t * (1.0 - c * u * u), u * h));
  }
  // The inner face runs back from +h to -h, so that the outline closes without crossing itself.
  for (int j = n; j >= 0; --j) {
    pts.push_back(polar(ri, (2.0 * j / n - 1.0) * h));
  }
  return pts;
}

double Geometry::rotorSurfaceAt(double angle) const {
  // Under such a magnet the iron is cut flat along the chord between its inner corners, and a
  // chord at distance d lies at d / cos(angle). The cosine test avoids dividing by nearly zero, as
  // at the edge of a 180 degree magnet with one pole pair, where the half arc is 90 degrees.
  if (!isOuterRotor() && magnetType != MagnetType::radial && std::fabs(angle) <= magnetHalfArcRad() &&
      std::cos(angle) >= 1e-6) {
    // The two radii meet at the magnet's corners; the minimum keeps rounding from lifting the iron
    // above its own circle.
    return std::min(rRotorOuter(), magnetSeatR() / std::cos(angle));
  }
  return rRotorOuter();
}

// --- Validation ---------------------------------------------------------------------
// Each test names its failing condition, so that a NaN operand (every
// comparison false) never produces a message.

namespace {
// The thinnest outer-rotor stator yoke a machine is built with, mm.
constexpr double kMinStatorYokeMm = 1.0;
}  // namespace

// The first failing test decides the message, so the order of the tests is part of the result.
std::optional<std::string> Geometry::validationError() const {
  const double E = effectiveStatorOuterDmm();
  const bool outer = isOuterRotor();
  const bool inner = !outer;

  if (E <= 0) return "Stator OD must be > 0";
  if (outer) {
    if (statorInnerDmm <= 0) return "Stator inner \u00D8 must be > 0";
    // E is the inner diameter plus twice the tooth depth here, so an outer rotor with a zero or
    // negative tooth depth gets this message before the tooth depth test is reached.
    if (statorInnerDmm >= E) return "Stator bore must exceed inner \u00D8";
    if (rotorOuterDmm <= E) return "Rotor OD must exceed stator bore";
    if (rotorYokeWidthMm <= 0) return "Rotor yoke width must be > 0";
    // The small allowance lets a yoke that exactly fills the space pass despite rounding.
    if (rRotorOuter() < rMagnetOuter() + rotorYokeWidthMm - 1e-6) {
      return "Rotor yoke too thin for magnet + airgap";
    }
    // The stator's yoke lies between the shaft and the slot bottoms.
    if (rShaft() > rStatorYokeIn() - kMinStatorYokeMm) return "Shaft too large for the stator yoke";
  }
  if (inner && statorInnerDmm >= E) return "Inner \u00D8 must be < outer \u00D8";
  if (toothWidthMm <= 0) return "Tooth width must be > 0";
  if (toothDepthMm <= 0) return "Tooth depth must be > 0";
  if (toothDepthMm > E) return "Tooth depth exceeds stator OD";
  // Can fail only for an inner rotor: with a positive tooth depth, an outer rotor's slot bottoms
  // lie inside its stator radius.
  if (rStatorYokeIn() >= rStatorOuter()) return "Tooth depth leaves no yoke";
  if (toothTipDepthMm < 0) return "Tooth tip depth must be \u2265 0";
  if (toothTipDepthMm >= toothDepthMm) return "Tip depth must be < tooth depth";
  if (slotOpeningMm <= 0) return "Slot opening must be > 0";
  // The right side is the straight chord of one slot pitch at the bore: 55 * sin(pi / 24) is about
  // 7.18, so a 4 mm tooth with a 2.2 mm opening fits and one with a 3.2 mm opening does not.
  if (toothWidthMm + slotOpeningMm >= 2.0 * rBore() * std::sin(kPi / slots)) {
    return "Tooth + slot opening too wide for slot pitch";
  }
  // An outer rotor's slots narrow towards their bottoms: a tooth as wide as
  // the slot-pitch chord there meets its neighbours.
  if (outer && toothWidthMm >= 2.0 * rStatorYokeIn() * std::sin(kPi / slots))
    return "Teeth overlap at the slot bottoms";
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
