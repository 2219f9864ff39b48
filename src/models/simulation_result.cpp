/*
 * Builds the result records from a parsed JSON value and throws JsonTypeError at the first value
 * that breaks a rule. SimulationResult::fromJson reads the summary, waveforms and mesh before the
 * field frames, because the frames are checked against the mesh and the number of rotor steps.
 * Each reader takes the path of its object so that errors name the full key, while the
 * single-record fromJson functions pass an empty one. Types are checked while a list is read, and
 * lengths and indices afterwards through result_checks. Equality, the float conversion and the
 * differential inductances sit beside the readers.
 */
#include "models/simulation_result.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "models/result_checks.h"

namespace corvane {
namespace {

using json_read::asDouble;
using json_read::asInt;

std::string indexed(const std::string& key, std::size_t i) { return key + "[" + std::to_string(i) + "]"; }

// The value under `key`, or nullptr when it is absent or null.
const Json* valueAt(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  // Points into the parsed document, so it must not outlive obj.
  return &*it;
}

// A null value counts as missing here too, and both report the same expected kind as a value of
// the wrong type would.
const Json& requiredValue(const Json& obj, const char* key, const std::string& path, const char* expected) {
  const Json* v = valueAt(obj, key);
  if (v == nullptr) throw JsonTypeError(path, expected);
  return *v;
}

const Json& listAt(const Json& value, const std::string& path, const char* expected) {
  if (!value.is_array()) throw JsonTypeError(path, expected);
  return value;
}

// A list whose elements are all numbers (integer or real), as reals.
std::vector<double> doubleList(const Json& value, const std::string& path) {
  const Json& list = listAt(value, path, "a list of numbers");
  std::vector<double> out;
  out.reserve(list.size());
  for (const Json& item : list) {
    // The error names the list and not the element. An empty array passes and gives an empty
    // vector; whether that length fits is decided later by result_checks.
    if (!item.is_number()) throw JsonTypeError(path, "a list of numbers");
    out.push_back(item.get<double>());
  }
  return out;
}

std::vector<float> floatList(const Json& value, const std::string& path) {
  const Json& list = listAt(value, path, "a list of numbers");
  std::vector<float> out;
  out.reserve(list.size());
  for (const Json& item : list) {
    if (!item.is_number()) throw JsonTypeError(path, "a list of numbers");
    // Read as a double first, because a JSON number can exceed the float range: 1e39 is not
    // refused but stored as infinity.
    out.push_back(toFloat32(item.get<double>()));
  }
  return out;
}

// A list whose elements are all JSON integers within the 32-bit range (a real
// such as 3.0 is refused).
std::vector<std::int32_t> intList(const Json& value, const std::string& path) {
  const Json& list = listAt(value, path, "a list of integers");
  std::vector<std::int32_t> out;
  out.reserve(list.size());
  for (const Json& item : list) {
    // Tested before asInt so that a string or a real among the elements is reported as a fault of
    // the list.
    if (!item.is_number_integer()) throw JsonTypeError(path, "a list of integers");
    out.push_back(asInt(item, path));
  }
  return out;
}

std::string pathOf(const std::string& prefix, const char* key) { return prefix + key; }

// --- Summary -----------------------------------------------------------------------

struct SummaryKey {
  // A pointer to member lets one loop in summaryFromJson fill every field of the table.
  double SimulationSummary::*field;
  // Refers to the names without owning them. The arrays behind it last as long as the table
  // because the entries are brace-initialised in place; a constructor taking the list would lose
  // that.
  std::initializer_list<const char*> keys;  // fallbacks in order
};

// Drives both summaryFromJson and readsKey, so a key added here is known to both. The order of the
// entries decides which of several faults is reported first. Summary fields without an entry, such
// as fieldSolves, keep their defaults.
const SummaryKey kSummaryKeys[] = {
    {&SimulationSummary::avgTorqueNm, {"avg_torque_nm"}},
    {&SimulationSummary::peakTorqueNm, {"peak_torque_nm", "peak_torque_vw_nm"}},
    {&SimulationSummary::avgMechTorqueNm, {"avg_mech_torque_nm"}},
    {&SimulationSummary::torqueRipplePct, {"torque_ripple_pct"}},
    {&SimulationSummary::inputPowerW, {"input_power_w"}},
    {&SimulationSummary::outputPowerW, {"output_power_w"}},
    {&SimulationSummary::efficiencyPct, {"efficiency_pct"}},
    {&SimulationSummary::dcBusCurrentA, {"dc_bus_current_a"}},
    {&SimulationSummary::fluxDAvgWb, {"flux_d_avg_wb"}},
    {&SimulationSummary::fluxQAvgWb, {"flux_q_avg_wb"}},
    {&SimulationSummary::phaseResistanceOhm, {"phase_resistance_ohm"}},
    {&SimulationSummary::coreLossW, {"core_loss_w"}},
    {&SimulationSummary::magnetLossW, {"magnet_loss_w"}},
    {&SimulationSummary::bearingLossW, {"bearing_loss_w"}},
    {&SimulationSummary::windageLossW, {"windage_loss_w"}},
    {&SimulationSummary::copperLossW, {"copper_loss_w"}},
    {&SimulationSummary::totalLossW, {"total_loss_w"}},
    {&SimulationSummary::rmsBackEmfLineV, {"rms_back_emf_line_v"}},
    {&SimulationSummary::bPeakAirgapT, {"b_peak_airgap_t"}},
    {&SimulationSummary::bMeanAirgapT, {"b_mean_airgap_t"}},
    {&SimulationSummary::bPeakStatorT, {"b_peak_stator_t"}},
    {&SimulationSummary::bMeanStatorT, {"b_mean_stator_t"}},
    {&SimulationSummary::bPeakRotorT, {"b_peak_rotor_t"}},
    {&SimulationSummary::bMeanRotorT, {"b_mean_rotor_t"}},
    {&SimulationSummary::bPeakMagnetT, {"b_peak_magnet_t"}},
    {&SimulationSummary::bMeanMagnetT, {"b_mean_magnet_t"}},
    {&SimulationSummary::ldH, {"ld_h", "ld_load_h", "ld_no_load_h"}},
    {&SimulationSummary::lqH, {"lq_h", "lq_load_h", "lq_no_load_h"}},
    {&SimulationSummary::ldIncrementalH, {"ld_incremental_h"}},
    {&SimulationSummary::lqIncrementalH, {"lq_incremental_h"}},
    {&SimulationSummary::endWindingLeakageH, {"end_winding_leakage_h"}},
    {&SimulationSummary::slotLeakageH, {"slot_leakage_h"}},
    {&SimulationSummary::peakCurrentA, {"peak_current_a"}},
    {&SimulationSummary::idA, {"id_a"}},
    {&SimulationSummary::iqA, {"iq_a"}},
    {&SimulationSummary::iRmsA, {"i_rms_a"}},
    {&SimulationSummary::peakFundEmfLineV, {"peak_fund_emf_line_v"}},
    {&SimulationSummary::peakFundTerminalLineV, {"peak_fund_terminal_line_v"}},
};

// Keys a server may send that the record does not keep; they must still be
// numbers when present. Each inner list is a fallback chain like the kept keys.
const std::initializer_list<const char*> kDroppedSummaryKeys[] = {
    {"structural_leakage_h"},
    {"ld_differential_h"},
    {"lq_differential_h"},
    {"peak_b_t"},
    {"rms_emf_a_v"},
    {"peak_back_emf_phase_v"},
    {"peak_back_emf_line_v"},
    {"rms_back_emf_phase_v"},
    {"peak_terminal_phase_v"},
    {"peak_terminal_line_v"},
    {"rms_terminal_phase_v"},
    {"rms_terminal_line_v"},
    {"thd_back_emf_phase_pct", "thd_back_emf_pct"},
    {"thd_back_emf_line_pct"},
    {"thd_terminal_phase_pct", "thd_terminal_pct"},
    {"thd_terminal_line_pct"},
    {"airgap_harmonic_leakage_h"},
    {"total_leakage_h"},
    {"peak_fund_emf_phase_v"},
    {"rms_fund_emf_phase_v"},
    {"rms_fund_emf_line_v"},
    {"peak_fund_terminal_phase_v"},
    {"rms_fund_terminal_phase_v"},
    {"rms_fund_terminal_line_v"},
};

// The first present, non-null key of the chain as a real; 0.0 when none is.
double summaryValue(const Json& obj, std::initializer_list<const char*> chain, const std::string& prefix) {
  for (const char* key : chain) {
    // The chain ends at the first usable name, and later ones are not even type-checked: with
    // peak_torque_nm at 5, a text under peak_torque_vw_nm goes unnoticed. A null moves on to the
    // next name, but a value of the wrong type throws and does not fall back.
    if (const Json* v = valueAt(obj, key)) return asDouble(*v, pathOf(prefix, key));
  }
  return 0.0;
}

SimulationSummary summaryFromJson(const Json& json, const std::string& prefix) {
  // The prefix carries its trailing dot, which is cut off to name the object itself: "summary."
  // gives "summary".
  const std::string what = prefix.empty() ? "summary" : prefix.substr(0, prefix.size() - 1);
  const Json& obj = json_read::object(json, what);
  SimulationSummary s;
  for (const SummaryKey& k : kSummaryKeys) s.*(k.field) = summaryValue(obj, k.keys, prefix);
  // Called only for the exception a non-number raises; the value is discarded.
  for (const auto& chain : kDroppedSummaryKeys) summaryValue(obj, chain, prefix);
  return s;
}

// --- Waveforms ---------------------------------------------------------------------

Waveforms waveformsFromJson(const Json& json, const std::string& prefix) {
  const std::string what = prefix.empty() ? "waveforms" : prefix.substr(0, prefix.size() - 1);
  const Json& obj = json_read::object(json, what);
  auto required = [&](const char* key) {
    const std::string path = pathOf(prefix, key);
    return doubleList(requiredValue(obj, key, path, "a list of numbers"), path);
  };
  auto withFallback = [&](const char* key, const std::vector<double>& fallback) {
    const Json* v = valueAt(obj, key);
    // A missing list becomes a copy of the fallback. A list that is present but empty is kept as
    // it is and left to the length check.
    return v == nullptr ? fallback : doubleList(*v, pathOf(prefix, key));
  };
  Waveforms w;
  w.angleElecRad = required("angle_elec_rad");
  // The fallback must already be read at this point, so angleElecRad has to come before timeS, and
  // torqueNm before mechTorqueNm.
  w.timeS = withFallback("time_s", w.angleElecRad);
  w.torqueNm = required("torque_nm");
  w.mechTorqueNm = withFallback("mech_torque_nm", w.torqueNm);
  w.fluxAWb = required("flux_a_wb");
  w.fluxBWb = required("flux_b_wb");
  w.fluxCWb = required("flux_c_wb");
  w.emfAV = required("emf_a_v");
  w.emfBV = required("emf_b_v");
  w.emfCV = required("emf_c_v");
  // Checked for its kinds and then dropped, as the record has no field for it. The lengths of the
  // inner lists are not compared with anything.
  if (const Json* v = valueAt(obj, "sector_torque_nm")) {
    const std::string path = pathOf(prefix, "sector_torque_nm");
    for (const Json& inner : listAt(*v, path, "a list of lists of numbers")) {
      if (!inner.is_array()) throw JsonTypeError(path, "a list of lists of numbers");
      doubleList(inner, path);
    }
  }

  // One value per rotor step in every list: a reader walks them together.
  result_checks::waveformLengths(w, prefix);
  return w;
}

// --- Mesh --------------------------------------------------------------------------

MeshData meshFromJson(const Json& json, const std::string& prefix) {
  const std::string what = prefix.empty() ? "mesh" : prefix.substr(0, prefix.size() - 1);
  const Json& obj = json_read::object(json, what);
  auto count = [&](const char* key) {
    const std::string path = pathOf(prefix, key);
    const int n = asInt(requiredValue(obj, key, path, "an integer"), path);
    // Refused here so that the shape check works with counts of zero or more.
    if (n < 0) throw JsonTypeError(path, "a count of zero or more");
    return n;
  };
  MeshData m;
  m.nNodes = count("n_nodes");
  m.nElems = count("n_elems");
  const std::string nodesPath = pathOf(prefix, "nodes_xy_mm");
  const std::string trisPath = pathOf(prefix, "triangles");
  const std::string regionsPath = pathOf(prefix, "regions");
  m.nodesXyMm = floatList(requiredValue(obj, "nodes_xy_mm", nodesPath, "a list of numbers"), nodesPath);
  m.triangles = intList(requiredValue(obj, "triangles", trisPath, "a list of integers"), trisPath);
  m.regions = intList(requiredValue(obj, "regions", regionsPath, "a list of integers"), regionsPath);

  // Needs both counts and all three arrays, so it runs last. With 4 nodes and 2 elements it
  // expects 8 coordinates, 6 node indices from 0 to 3, and 2 regions.
  result_checks::meshShape(m, prefix);
  return m;
}

// --- Field frames ------------------------------------------------------------------

FieldFrame frameFromJson(const Json& json, const std::string& path) {
  const Json& obj = json_read::object(json, path.empty() ? "field frame" : path);
  // Unlike the other readers, this one takes a path without the dot and adds it here:
  // "field_frames[2]" leads to "field_frames[2].az". A frame read on its own has bare key names.
  const std::string prefix = path.empty() ? "" : path + ".";
  FieldFrame f;
  {
    const std::string p = pathOf(prefix, "step");
    f.step = asInt(requiredValue(obj, "step", p, "an integer"), p);
  }
  {
    const std::string p = pathOf(prefix, "angle_elec_rad");
    f.angleElecRad = asDouble(requiredValue(obj, "angle_elec_rad", p, "a number"), p);
  }
  {
    const std::string p = pathOf(prefix, "bmag_t");
    f.bmagT = floatList(requiredValue(obj, "bmag_t", p, "a list of numbers"), p);
  }
  {
    const std::string p = pathOf(prefix, "az");
    f.az = floatList(requiredValue(obj, "az", p, "a list of numbers"), p);
  }
  // An absent or null key leaves the optional unset, which differs from an empty list.
  if (const Json* v = valueAt(obj, "jeddy_a_m2")) f.jeddyAM2 = floatList(*v, pathOf(prefix, "jeddy_a_m2"));
  return f;
}

std::vector<FieldFrame> frameList(const Json& value, const std::string& path, const MeshData& mesh, std::size_t steps) {
  const Json& list = listAt(value, path, "a list of field frames");
  // The count is checked before any frame is read, so a list of the wrong length fails without
  // converting its arrays.
  result_checks::frameCount(list.size(), path, steps);
  std::vector<FieldFrame> frames;
  frames.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The index is appended to whatever path came in, so a frame of a skew sector is named like
    // "sector_field_frames[1][2]".
    const std::string p = indexed(path, i);
    frames.push_back(frameFromJson(list[i], p));
    // Checked right after reading, so a misfit in frame 0 is reported before a type error in frame
    // 1.
    result_checks::frameFits(frames.back(), p, mesh, steps);
  }
  return frames;
}

// An incremental value of zero, as an absent key reads, or a negative or NaN one selects the total
// instead. The result is never negative. The argument order of std::max matters: with x first, a
// NaN would be returned.
double differential(double incremental, double total, double endWinding, double slot) {
  const double x = incremental > 0.0 ? incremental : total - endWinding;
  // std::max(0.0, NaN) is 0.0: a summary with a missing figure shows no inductance.
  return std::max(0.0, x - (slot + endWinding));
}

}  // namespace

// Compares exactly, without a tolerance, so a result holding a NaN is not even equal to itself.
// runInput is left out on purpose, and a new field must be added here by hand because this
// operator is not defaulted.
bool operator==(const SimulationResult& a, const SimulationResult& b) {
  return a.summary == b.summary && a.waveforms == b.waveforms && a.mesh == b.mesh && a.fieldFrames == b.fieldFrames &&
         a.sectorFieldFrames == b.sectorFieldFrames && a.airgapAngleDeg == b.airgapAngleDeg &&
         a.airgapBrT == b.airgapBrT && a.airgapBtT == b.airgapBtT && a.parkGammaRad == b.parkGammaRad;
}

float toFloat32(double v) {
  // Every NaN becomes the same quiet NaN, whatever its sign or payload. The range tests below are
  // false for NaN and would let it through to the cast.
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  // Halfway between the largest float and 2^128 (where the next float would
  // be) rounds to infinity, as the IEEE conversion does.
  const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  // The comparison includes the bound itself, since a tie rounds to the even neighbour, which here
  // is 2^128 and so infinity.
  if (v >= overflow) return std::numeric_limits<float>::infinity();
  if (v <= -overflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

SimulationSummary SimulationSummary::fromJson(const Json& json) { return summaryFromJson(json, ""); }

SimulationSummary SimulationSummary::fromJson(const Json& json, const std::string& pathPrefix) {
  return summaryFromJson(json, pathPrefix);
}

// True for fallback names as well, even where summaryValue would stop earlier in the chain:
// "ld_no_load_h" counts although "ld_h" may be the one used.
bool SimulationSummary::readsKey(std::string_view key) {
  for (const SummaryKey& k : kSummaryKeys)
    for (const char* name : k.keys)
      if (key == name) return true;
  for (const auto& chain : kDroppedSummaryKeys)
    for (const char* name : chain)
      if (key == name) return true;
  return false;
}

Waveforms Waveforms::fromJson(const Json& json) { return waveformsFromJson(json, ""); }

MeshData MeshData::fromJson(const Json& json) { return meshFromJson(json, ""); }

FieldFrame FieldFrame::fromJson(const Json& json) { return frameFromJson(json, ""); }

SimulationResult SimulationResult::fromJson(const Json& json) {
  const Json& obj = json_read::object(json, "simulation result");
  SimulationResult r;
  // The result is built in a local value, so an exception from any step below discards everything
  // read so far.
  r.summary = summaryFromJson(requiredValue(obj, "summary", "summary", "a JSON object"), "summary.");
  r.waveforms = waveformsFromJson(requiredValue(obj, "waveforms", "waveforms", "a JSON object"), "waveforms.");
  r.mesh = meshFromJson(requiredValue(obj, "mesh", "mesh", "a JSON object"), "mesh.");

  // The waveform check has already given the other lists this length, so it stands for the number
  // of rotor steps in every frame check below.
  const std::size_t steps = r.waveforms.angleElecRad.size();
  r.fieldFrames = frameList(requiredValue(obj, "field_frames", "field_frames", "a list of field frames"),
                            "field_frames", r.mesh, steps);

  if (const Json* v = valueAt(obj, "sector_field_frames")) {
    const Json& sectors = listAt(*v, "sector_field_frames", "a list of lists of field frames");
    // Filled on the side and moved in once every sector has passed. An absent or null key leaves
    // the optional unset, while an empty list gives a present, empty one.
    std::vector<std::vector<FieldFrame>> out;
    out.reserve(sectors.size());
    for (std::size_t j = 0; j < sectors.size(); ++j) {
      out.push_back(frameList(sectors[j], indexed("sector_field_frames", j), r.mesh, steps));
    }
    r.sectorFieldFrames = std::move(out);
  }

  // Only its kind is checked; the numbers are not kept.
  if (const Json* v = valueAt(obj, "sector_avg_torque_nm")) doubleList(*v, "sector_avg_torque_nm");

  // Pairs each key with the address of its field in r, so one loop reads all three. Each may be
  // absent on its own here; whether they fit together is judged after the loop, once all are read.
  const std::pair<const char*, std::optional<std::vector<double>>*> airgap[] = {
      {"airgap_angle_deg", &r.airgapAngleDeg},
      {"airgap_br_t", &r.airgapBrT},
      {"airgap_bt_t", &r.airgapBtT},
  };
  for (const auto& [key, target] : airgap) {
    if (const Json* v = valueAt(obj, key)) *target = doubleList(*v, key);
  }
  // The three airgap lists belong together sample by sample.
  result_checks::airgapLists(r.airgapAngleDeg, r.airgapBrT, r.airgapBtT);

  // An absent or null angle keeps the default of 0.0.
  if (const Json* v = valueAt(obj, "park_gamma_rad")) r.parkGammaRad = asDouble(*v, "park_gamma_rad");
  return r;
}

double SimulationResult::ldDiffH() const {
  return differential(summary.ldIncrementalH, summary.ldH, summary.endWindingLeakageH, summary.slotLeakageH);
}

double SimulationResult::lqDiffH() const {
  return differential(summary.lqIncrementalH, summary.lqH, summary.endWindingLeakageH, summary.slotLeakageH);
}

}  // namespace corvane
