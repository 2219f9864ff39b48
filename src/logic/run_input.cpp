/*
 * Turns design records and material grades into one immutable run input, and that input into JSON
 * and back. RunInput::of looks grades up by key, withOperatingPoint reuses the ones held and
 * fromJson takes them from the JSON; all three end in the private constructor, which derives the
 * solver input last. The JSON side walks the CORVANE_RUN_INPUT_FIELDS table, whose rule for each
 * row, Record or Grade, names the struct here that reads and writes it.
 */
#include "logic/run_input.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "logic/design_calculations.h"
#include "models/numeric.h"
#include "models/simulation_result.h"
#include "models/record_fields.h"

namespace corvane {
namespace {

using json_read::asDouble;
using json_read::asInt;

// --- The solver input ------------------------------------------------------------------

void setCurrents(FeaInputData& f, const OperatingPoint& op) {
  // Open circuit is tested first, so it overrides the current mode: whatever currents the record
  // holds, the solver gets zero.
  if (op.studyType == StudyType::openCircuit) {
    f.idA = 0.0;
    f.iqA = 0.0;
    f.currentA = 0.0;
  } else if (op.currentMode == CurrentMode::phaseAdvance) {
    // In this mode the record's iqA holds the whole current amplitude, not the q component. With
    // 10 A and 30 degrees, iq becomes 8.66 A and id 5 A.
    const double amplitude = op.iqA;
    const double beta = op.phaseAdvanceDeg * kPi / 180.0;
    f.iqA = amplitude * std::cos(beta);
    f.idA = amplitude * std::sin(beta);
    // A negative amplitude reverses both components, but the current's magnitude stays positive.
    f.currentA = std::fabs(amplitude);
  } else {
    f.idA = op.idA;
    f.iqA = op.iqA;
    // The magnitude of the two components: id 3 A and iq 4 A give 5 A.
    f.currentA = std::sqrt(f.idA * f.idA + f.iqA * f.iqA);
  }
}

int magnetTypeCode(MagnetType t) {
  switch (t) {
    case MagnetType::radial:
      return 1;
    case MagnetType::flat:
      return 2;
    default:
      return 0;  // breadloaf, and the kinds the solver draws as one
  }
}

// Every length converted from millimetres once, here, on its way to the
// solver. Called while `r` is built, when every member but `fea` is set.
FeaInputData solverInputOf(const RunInput& r) {
  const Geometry& g = r.geometry;
  const OperatingPoint& op = r.operatingPoint;
  FeaInputData f;
  f.slots = g.slots;
  f.polePairs = g.polePairs;
  setCurrents(f, op);
  f.layers = r.winding.layers == WindingLayers::double_ ? 2 : 1;
  f.coilPitch = r.winding.coilPitch;
  // A recorded pitch below 1 stands for none chosen, and one is derived from the slots, pole pairs
  // and layers. Slots and pole pairs must already be set in `f` at this point.
  if (f.coilPitch < 1) f.coilPitch = derivedCoilPitch(f.slots, f.polePairs, r.winding.layers);

  f.statorOuterDm = g.effectiveStatorOuterDmm() * kMetresPerMm;
  // The inner edge of the stator iron: an inner rotor's bore, an outer
  // rotor's shaft (its yoke runs from the slot bottoms down to it).
  f.statorInnerDm = (g.isOuterRotor() ? g.rotorInnerDmm : g.statorInnerDmm) * kMetresPerMm;
  f.toothDepthM = g.toothDepthMm * kMetresPerMm;
  f.slotOpeningM = g.slotOpeningMm * kMetresPerMm;
  f.airgapM = g.airgapMm * kMetresPerMm;
  f.magnetHeightM = g.magnetHeightMm * kMetresPerMm;
  f.stackLengthM = g.stackLengthMm * kMetresPerMm;
  f.toothWidthM = g.toothWidthMm * kMetresPerMm;
  f.toothTipDepthM = g.toothTipDepthMm * kMetresPerMm;
  // The slot the window draws is the slot the solver meshes.
  f.toothAngleDeg = g.toothAngleDeg;
  f.slotFilletM = g.slotFilletMm * kMetresPerMm;
  f.rotorInnerDm = g.rotorInnerDmm * kMetresPerMm;
  f.rotorOuterDm = g.rotorOuterDmm * kMetresPerMm;
  f.magnetArcDeg = g.magnetArcDeg;
  f.magnetReduction = g.magnetReduction;
  f.magnetType = magnetTypeCode(g.magnetType);
  f.outerRotor = g.isOuterRotor() ? 1 : 0;
  f.skewSectors = g.skewSectors;
  f.skewInterSectorAngleDeg = g.skewInterSectorAngleDeg;

  f.speedRpm = op.speedRpm;
  // This is the winding's temperature. The magnet's own temperature reaches the solver input only
  // through the remanence below.
  f.temperatureC = op.windingTempC;
  f.turnsPerCoil = r.coil.turnsPerCoil;
  // Held at 1 or more, so a record with 0 paths counts as a single path.
  f.parallelPaths = std::max(r.winding.parallelPaths, 1);

  // The scalar permeability comes from the stator's steel alone; the rotor's steel is not read in
  // this function.
  f.steelMuR = r.statorSteel.initialMuR;
  f.steelNonlinear = 1;
  f.remanenceT = r.magnet.brAt(op.magnetTempC);
  f.recoilMuR = r.magnet.recoilMuR;

  f.radialLayers = r.mesh.radialLayers;
  f.angularDivisions = r.mesh.angularDivisions;
  f.rotorSteps = r.mesh.rotorSteps;
  f.airgapRadialLayers = r.mesh.airgapRadialLayers;
  f.stackingFactor = r.emSolve.stackingFactor;
  f.coreLossMultiplier = r.losses.coreLossMultiplier;
  return f;
}

// --- The wire form's rules ---------------------------------------------------------------

const Json& objectAt(const Json& obj, const char* key) {
  // A missing key and a value of the wrong kind give the same error. The result refers into `obj`,
  // which must outlive it.
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_object()) throw JsonTypeError(key, "a JSON object");
  return *it;
}

const Json& arrayAt(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_array()) throw JsonTypeError(key, "a list");
  return *it;
}

// The records and grades as the wire form is read into them, before the
// input is built from them.
struct WrittenInput {
  // A plain, assignable twin of RunInput's fields: RunInput's own members are const and cannot be
  // filled one at a time while reading.
  CORVANE_RUN_INPUT_FIELDS(CORVANE_RECORD_MEMBER)
};

// A design record in its own JSON form.
struct Record {
  template <typename T>
  static void read(WrittenInput&, T& member, const Json& obj, const char* key) {
    member = T::fromJson(objectAt(obj, key));
  }
  template <typename T>
  static void write(const RunInput&, const T& member, Json& obj, const char* key) {
    obj[key] = member.toJson();
  }
};

// A table of (x, y) points as a list of pairs.
template <typename P>
Json pointsJson(const std::vector<P>& points, double P::*x, double P::*y) {
  // The member pointers choose the two columns, so one function serves both B-H points (b, h) and
  // loss points (b, p). The reader must be given them in the same order.
  Json list = Json::array();
  for (const P& p : points) list.push_back(Json::array({p.*x, p.*y}));
  return list;
}

// The inverse of pointsJson. An empty list gives an empty table, while one item that is not a pair
// rejects the whole list; `key` serves only to name the table in errors.
template <typename P>
std::vector<P> readPoints(const Json& list, const char* key, double P::*x, double P::*y) {
  std::vector<P> points;
  points.reserve(list.size());
  for (const Json& item : list) {
    if (!item.is_array() || item.size() != 2) throw JsonTypeError(key, "a list of number pairs");
    P p;
    p.*x = asDouble(item[0], key);
    p.*y = asDouble(item[1], key);
    points.push_back(p);
  }
  return points;
}

// A grade's numbers as the file holds them, in the file's order after its
// key and label; a steel's B-H and loss tables follow them.
template <typename G>
struct GradeNumbers;
// Each row pairs a JSON key with the member it fills. gradeJson and readGrade both loop over the
// same rows, so a number added here is written and read without further code. A grade type with no
// such table does not compile, as the primary template has no definition.
template <>
struct GradeNumbers<SteelGrade> {
  static constexpr std::pair<const char*, double SteelGrade::*> rows[] = {
      {"density_kg_m3", &SteelGrade::densityKgM3},
      {"initial_mu_r", &SteelGrade::initialMuR},
      {"saturation_b_t", &SteelGrade::saturationBT}};
};
template <>
struct GradeNumbers<MagnetGrade> {
  static constexpr std::pair<const char*, double MagnetGrade::*> rows[] = {
      {"density_kg_m3", &MagnetGrade::densityKgM3},
      {"br20_t", &MagnetGrade::br20T},
      {"alpha_br_pct_per_k", &MagnetGrade::alphaBrPctPerK},
      {"hcb20_ka_m", &MagnetGrade::hcb20KAm},
      {"hcj20_ka_m", &MagnetGrade::hcj20KAm},
      {"recoil_mu_r", &MagnetGrade::recoilMuR},
      {"max_operating_temp_c", &MagnetGrade::maxOperatingTempC},
      {"conductivity_s_m", &MagnetGrade::conductivitySM}};
};
template <>
struct GradeNumbers<ConductorGrade> {
  static constexpr std::pair<const char*, double ConductorGrade::*> rows[] = {
      {"density_kg_m3", &ConductorGrade::densityKgM3},
      {"resistivity20_ohm_m", &ConductorGrade::resistivity20OhmM},
      {"temp_coeff_per_k", &ConductorGrade::tempCoeffPerK}};
};

// Writes key, label and the table's numbers for any grade; only a steel has curves, and the
// constexpr branch keeps that code from being compiled for grades without those members.
template <typename G>
Json gradeJson(const G& g) {
  Json j = Json::object();
  j["key"] = g.key;
  j["label"] = g.label;
  for (const auto& [key, member] : GradeNumbers<G>::rows) j[key] = g.*member;
  if constexpr (std::is_same_v<G, SteelGrade>) {
    j["bh_curve"] = pointsJson(g.bhCurve, &BhPoint::b, &BhPoint::h);
    Json curves = Json::array();
    // Each curve is a pair of its frequency and its points, such as [50, [[1.0, 2.5], [1.5,
    // 6.0]]].
    for (const auto& [frequencyHz, points] : g.lossCurves) {
      curves.push_back(Json::array({frequencyHz, pointsJson(points, &LossPoint::b, &LossPoint::p)}));
    }
    j["loss_curves"] = std::move(curves);
  }
  return j;
}

// Key and label fall back to empty text when absent, but the numbers are read as required ones.
// Fields are filled in turn, so a throw midway leaves `g` partly read.
template <typename G>
void readGrade(G& g, const Json& j) {
  g.key = json_read::optionalString(j, "key", "");
  g.label = json_read::optionalString(j, "label", "");
  for (const auto& [key, member] : GradeNumbers<G>::rows) g.*member = json_read::requiredDouble(j, key);
  if constexpr (std::is_same_v<G, SteelGrade>) {
    g.bhCurve = readPoints(arrayAt(j, "bh_curve"), "bh_curve", &BhPoint::b, &BhPoint::h);
    // Curves are appended below, so any that `g` already held must go first.
    g.lossCurves.clear();
    for (const Json& curve : arrayAt(j, "loss_curves")) {
      // The size is checked before curve[1] is touched, and the points are known to be a list
      // before readPoints walks them.
      if (!curve.is_array() || curve.size() != 2 || !curve[1].is_array()) {
        throw JsonTypeError("loss_curves", "a list of [frequency, points]");
      }
      g.lossCurves.emplace_back(asInt(curve[0], "loss_curves"),
                                readPoints(curve[1], "loss_curves", &LossPoint::b, &LossPoint::p));
    }
  }
}

// A library grade with every value and table it holds.
struct Grade {
  template <typename T>
  static void read(WrittenInput&, T& member, const Json& obj, const char* key) {
    readGrade(member, objectAt(obj, key));
  }
  template <typename T>
  static void write(const RunInput&, const T& member, Json& obj, const char* key) {
    obj[key] = gradeJson(member);
  }
};

}  // namespace

// Members are initialised in the order of their declaration, not of this list. `fea` is declared
// last, which is what lets solverInputOf read all the others; declared earlier, it would be
// derived from members not yet built.
RunInput::RunInput(const RunDesign& d, const RunGrades& resolved)
    : geometry(d.geometry),
      winding(d.winding),
      coil(d.coil),
      materials(d.materials),
      operatingPoint(d.operatingPoint),
      mesh(d.mesh),
      emSolve(d.emSolve),
      losses(d.losses),
      statorSteel(resolved.statorSteel),
      rotorSteel(resolved.rotorSteel),
      magnet(resolved.magnet),
      conductor(resolved.conductor),
      fea(solverInputOf(*this)) {}

RunInput RunInput::of(const RunDesign& d) {
  // The grades are placed by position. Stator and rotor steel share a type, so swapping them would
  // still compile and give each iron the other's curves.
  return RunInput(d, {steelByKey(d.materials.statorSteelKey), steelByKey(d.materials.rotorSteelKey),
                      magnetByKey(d.materials.magnetKey), conductorByKey(d.materials.windingKey)});
}

// Goes through the constructor again because the const members cannot be changed in a copy. That
// derives `fea` anew, so currents, speed and the remanence at the new magnet temperature all
// follow `op`, with no grade looked up.
RunInput RunInput::withOperatingPoint(const OperatingPoint& op) const {
  RunDesign d = records();
  d.operatingPoint = op;
  return RunInput(d, grades());
}

RunDesign RunInput::records() const {
  return {geometry, winding, coil, materials, operatingPoint, mesh, emSolve, losses};
}

RunGrades RunInput::grades() const { return {statorSteel, rotorSteel, magnet, conductor}; }

FieldPart RunInput::fieldPart() const {
  FieldPart f{fea, statorSteel.bhCurve, rotorSteel.bhCurve};
  // Clearing the speed lets sameField call two runs equal when they differ only in it, say 1000
  // and 3000 rpm.
  f.solverInput.speedRpm = 0.0;
  return f;
}

Json RunInput::toJson() const {
  Json j = Json::object();
  CORVANE_RUN_INPUT_FIELDS(CORVANE_RECORD_WRITE)
  return j;
}

RunInput RunInput::fromJson(const Json& json) {
  json_read::object(json, "run input");
  // The input is built only after every field has been read, so a throw on the way yields no
  // RunInput at all. The solver input is then derived by the constructor.
  WrittenInput r;
  CORVANE_RUN_INPUT_FIELDS(CORVANE_RECORD_READ)
  return RunInput({r.geometry, r.winding, r.coil, r.materials, r.operatingPoint, r.mesh, r.emSolve, r.losses},
                  {r.statorSteel, r.rotorSteel, r.magnet, r.conductor});
}

RunInputPtr runInputOf(const SimulationResult& result) {
  // A run input is the one kind of input a result keeps.
  return std::static_pointer_cast<const RunInput>(result.runInput);
}

}  // namespace corvane
