/*
 * Writes simulation results, performance maps and winding layouts as CSV text. The results and
 * winding exports first check their lists with requireLength, so that their row loops can index
 * without asking again and a short list fails before any text is built. Rows are then collected in
 * a CsvText, whose take() gives the finished string away, and csvBytes turns such a text into
 * bytes. Lines starting with "# " are titles and notes between the tables.
 */
#include "services/export_service.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "logic/waveform_logic.h"
#include "models/number_text.h"

namespace corvane {

namespace {

// The list must hold at least `needed` entries.
template <typename T>
void requireLength(const std::vector<T>& list, std::size_t needed, const char* name) {
  // A longer list passes, and its extra entries are not used. With 360 angles and 359 torques the
  // error reads "waveforms.torque_nm has 359 entries, 360 needed".
  if (list.size() >= needed) return;
  throw ExportError(std::string(name) + " has " + std::to_string(list.size()) + " entries, " + std::to_string(needed) +
                    " needed");
}

class CsvText {
 public:
  CsvText& line(std::string_view text) {
    text_.append(text);
    text_.push_back('\n');
    return *this;
  }
  // One line of reals separated by ",".
  CsvText& reals(std::initializer_list<double> values) {
    bool first = true;
    for (double v : values) {
      if (!first) text_.push_back(',');
      text_.append(formatShortest(v));
      first = false;
    }
    text_.push_back('\n');
    return *this;
  }
  // Moves the text out, so it has to be the last call on the object.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Nothing is quoted here, so metric and unit must hold no comma or line break.
void scalar(CsvText& csv, std::string_view metric, double value, std::string_view unit) {
  csv.line(std::string(metric) + "," + formatShortest(value) + "," + std::string(unit));
}

}  // namespace

// The length is passed along because a string_view need not end in a zero byte. QByteArray makes
// its own copy, so the text may go away afterwards.
QByteArray csvBytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

std::string exportResultsCsv(const SimulationResult& result, const std::vector<ResultFigure>& shown) {
  const SimulationSummary& s = result.summary;
  const Waveforms& w = result.waveforms;
  // The angle list sets the number of rows, and the lists checked below must reach that length.
  // timeS and mechTorqueNm are not checked, as the row loop has a substitute for them.
  const std::size_t n = w.angleElecRad.size();
  requireLength(w.torqueNm, n, "waveforms.torque_nm");
  requireLength(w.fluxAWb, n, "waveforms.flux_a_wb");
  requireLength(w.fluxBWb, n, "waveforms.flux_b_wb");
  requireLength(w.fluxCWb, n, "waveforms.flux_c_wb");
  requireLength(w.emfAV, n, "waveforms.emf_a_v");
  requireLength(w.emfBV, n, "waveforms.emf_b_v");
  requireLength(w.emfCV, n, "waveforms.emf_c_v");
  // Both lists are needed for the airgap table; with only one of them the table is left out
  // without an error.
  const bool airgap = result.airgapAngleDeg && result.airgapBrT;
  if (airgap) requireLength(*result.airgapBrT, result.airgapAngleDeg->size(), "airgap_br_t");

  static constexpr char kNewtonMetre[] = "N\u00b7m";
  CsvText csv;
  csv.line("# Summary").line("metric,value,unit");
  scalar(csv, "avg_torque_nm", s.avgTorqueNm, kNewtonMetre);
  scalar(csv, "peak_torque_nm", s.peakTorqueNm, kNewtonMetre);
  scalar(csv, "torque_ripple_pct", shownTorqueRipplePct(s), "%");
  scalar(csv, "efficiency_pct", s.efficiencyPct, "%");
  scalar(csv, "input_power_w", s.inputPowerW, "W");
  scalar(csv, "output_power_w", s.outputPowerW, "W");
  scalar(csv, "core_loss_w", s.coreLossW, "W");
  scalar(csv, "copper_loss_w", s.copperLossW, "W");
  scalar(csv, "ld_h", s.ldH, "H");
  scalar(csv, "lq_h", s.lqH, "H");
  scalar(csv, "b_peak_airgap_t", s.bPeakAirgapT, "T");
  scalar(csv, "rms_back_emf_line_v", s.rmsBackEmfLineV, "V");
  // Has to name the same keys as the rows written above. A shown figure "ld_h" is skipped because
  // of it; a fixed row missing from this set could appear twice.
  std::set<std::string, std::less<>> written = {"avg_torque_nm",  "peak_torque_nm",  "torque_ripple_pct",
                                                "efficiency_pct", "input_power_w",   "output_power_w",
                                                "core_loss_w",    "copper_loss_w",   "ld_h",
                                                "lq_h",           "b_peak_airgap_t", "rms_back_emf_line_v"};
  for (const ResultFigure& f : shown) {
    // A key holds one value: a figure shown twice is written once.
    if (!written.insert(f.key).second) continue;
    scalar(csv, f.key, f.value, f.unit);
  }
  csv.line("");
  csv.line("# Waveforms");
  csv.line("angle_elec_rad,time_s,torque_nm,mech_torque_nm,flux_a_wb,flux_b_wb,flux_c_wb,emf_a_v,emf_b_v,emf_c_v");
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = w.angleElecRad[i];
    // A missing time is replaced by the angle and a missing mechanical torque by torque_nm, so
    // each row keeps its ten columns. With an empty timeS the first two columns are equal
    // throughout.
    const double time = i < w.timeS.size() ? w.timeS[i] : angle;
    const double mech = i < w.mechTorqueNm.size() ? w.mechTorqueNm[i] : w.torqueNm[i];
    // The order must follow the header line above; nothing else ties a value to its column.
    csv.reals({angle, time, w.torqueNm[i], mech, w.fluxAWb[i], w.fluxBWb[i], w.fluxCWb[i], w.emfAV[i], w.emfBV[i],
               w.emfCV[i]});
  }
  if (airgap) {
    const std::vector<double>& angles = *result.airgapAngleDeg;
    const std::vector<double>& br = *result.airgapBrT;
    csv.line("").line("# Airgap flux density").line("angle_deg,br_t,bt_t");
    for (std::size_t i = 0; i < angles.size(); ++i) {
      // Asked for each row, since this list may be absent or shorter than the angles. With two
      // entries for three angles the third row ends in 0.
      const bool hasBt = result.airgapBtT && i < result.airgapBtT->size();
      csv.line(formatShortest(angles[i]) + "," + formatShortest(br[i]) + "," +
               (hasBt ? formatShortest((*result.airgapBtT)[i]) : std::string("0")));
    }
  }
  return csv.take();
}

std::string exportPerformanceMapCsv(const std::vector<PerformanceMapPoint>& points,
                                    const std::vector<PerformanceMapField>& fields, std::string_view note) {
  CsvText csv;
  // `note` has to be a single line: only its start gets the "# ".
  if (!note.empty()) csv.line("# " + std::string(note));
  std::string header = "speed_rpm,torque_nm";
  // Header and rows walk the same `fields` in the same order, which keeps names above their
  // values. Without points the text ends after the header.
  for (PerformanceMapField f : fields) header += std::string(",") + PerformanceMapFieldApi::key(f);
  // A d-axis current's sign is read both ways in practice; say this tool's.
  if (std::find(fields.begin(), fields.end(), PerformanceMapField::id) != fields.end())
    csv.line("# id_a: d-axis current, peak; positive weakens the magnet field");
  csv.line(header);
  for (const PerformanceMapPoint& p : points) {
    std::string row = formatShortest(p.speedRpm) + "," + formatShortest(p.torqueNm);
    // Appended piece by piece: `"," + text` is an insert at the front, which
    // GCC 12 at -O3 takes for an overlapping copy (a false -Wrestrict).
    for (PerformanceMapField f : fields) row.append(",").append(formatShortest(p.fieldValue(f)));
    csv.line(row);
  }
  return csv.take();
}

std::string exportWindingPattern(const WindingLayout& layout) {
  // A negative slot count becomes 0, since the plain cast would give a huge number and the length
  // checks would fail. The titles and headers are still written, without slot rows.
  const std::size_t q = layout.slots > 0 ? static_cast<std::size_t>(layout.slots) : 0;
  requireLength(layout.phase, q, "winding phase");
  requireLength(layout.sign, q, "winding sign");
  requireLength(layout.path, q, "winding path");

  CsvText csv;
  csv.line("# Winding pattern " + std::to_string(layout.slots) + "S/" + std::to_string(layout.poles) + "P");
  csv.line("# Pitch: " + std::to_string(layout.coilPitch) + " slots, q=" + layout.qLabel());
  csv.line(std::string("# Layers: ") + (layout.layers == WindingLayers::single ? "single" : "double") +
           ", paths: " + std::to_string(layout.parallelPaths));
  csv.line("slot,phase,sign,path");
  for (std::size_t k = 0; k < q; ++k) {
    const int phase = layout.phase[k];
    const int sign = layout.sign[k];
    // Phases 0, 1, 2 are A, B, C; anything else (a negative number included)
    // is unknown.
    const char letter = phase == 0 ? 'A' : phase == 1 ? 'B' : phase == 2 ? 'C' : '?';
    // Slot numbers start at 1. For k = 0 with phase 1, sign -1 and path 0 the row is "1,B-,-1,0".
    // A sign of 0 gets the minus too, while its own column shows 0.
    std::string row = std::to_string(k + 1) + "," + letter + (sign < 1 ? '-' : '+') + "," + std::to_string(sign) + "," +
                      std::to_string(layout.path[k]);
    csv.line(row);
  }
  csv.line("").line("# Winding factor harmonics").line("harmonic,kw");
  // Looked up one by one, so the rows come in rising order and a harmonic without an entry leaves
  // a gap. Those above 30 are not written.
  for (int h = 1; h <= 30; ++h) {
    const auto it = layout.kw.find(h);
    if (it == layout.kw.end()) continue;
    const double kw = it->second;
    // Factors this small would show as zero or nearly so in six decimals; negative ones are left
    // out as well.
    if (!(kw > 0.000001)) continue;  // also leaves out NaN
    csv.line(std::to_string(h) + "," + formatFixed(kw, 6));
  }
  return csv.take();
}

}  // namespace corvane
