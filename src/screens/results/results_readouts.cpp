/*
 * Derives the figures, notices and curves of the results pages from a solver result and the design
 * behind it. derive() settles currents, resistance and voltage metrics in one place, and the motor
 * constants, the notices and the table rows all start from it. buildSections() makes the table
 * rows and, when given a list, records the raw number of each row in the same order, so page text
 * and exported figure come from one call. The waveform half collects series over electrical angle,
 * closes the period for drawing and turns sample times into a millisecond axis.
 */
#include "screens/results/results_readouts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "logic/format_si.h"
#include "logic/machine_rules.h"
#include "logic/power_flow.h"
#include "logic/rotor_step_sampling.h"
#include "logic/spectrum.h"
#include "logic/waveform_logic.h"
#include "models/number_text.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "theme/app_colors.h"

namespace corvane {

namespace {

constexpr double kPiD = 3.14159265358979323846;
const QColor kPhaseA = QColor::fromRgba(0xFFFF5C72);
const QColor kPhaseB = QColor::fromRgba(0xFF4F8CFF);
const QColor kPhaseC = QColor::fromRgba(0xFF36E0C0);

// Serves as the test for whether a source has a figure at all: zero, negative and NaN values all
// make the callers move on to their next source.
bool positive(double v) { return v > 0; }  // false for NaN

// A figure's text on the page together with the number and unit behind it.
struct Shown {
  QString text;
  double value;
  const char* unit;
};

// Only the text may carry an SI prefix. The value stays in the unit passed in, so 0.0005 H is
// recorded as 0.0005 whatever the text reads.
Shown si(double v, const char* unit, int decimals = 3) {
  return {QString::fromStdString(formatSi(v, decimals, unit)), v, unit};
}
// Units per square millimetre or in square millimetres take no prefix.
Shown perArea(double v, const char* unit) { return {QString::fromStdString(formatUnprefixed(v, 3, unit)), v, unit}; }
// A figure without a value reads as a dash, as formatSi gives it.
Shown fixedUnit(double v, int d, const char* unit) {
  // The non-finite value is still passed on beside the dash, so a reader of the figures has to
  // expect NaN.
  if (!std::isfinite(v)) return {QString::fromUtf8("\u2014"), v, unit};
  return {QString::fromStdString(formatFixedShown(v, d)) + QLatin1Char(' ') + QString::fromUtf8(unit), v, unit};
}
Shown count(int n) { return {QString::number(n), static_cast<double>(n), ""}; }

// The operating figures that the tables, the notices and the motor constants share, so that they
// cannot disagree on which source a value came from.
struct Derived {
  bool openCircuit = false;
  double r = 0;
  DqCurrents dq;
  double ipk = 0, irms = 0;
  VoltageMetrics m;
  bool motoring = true;
  PowerFlow flow = PowerFlow::none;
};

Derived derive(const SimulationResult& result, const NumericalInputs& in) {
  const SimulationSummary& s = result.summary;
  Derived d;
  d.openCircuit = in.op.studyType == StudyType::openCircuit;
  d.r = readoutPhaseResistance(in.coil, s);
  d.dq = simulationDqA(s, in.op);
  // An open circuit has no phase current, whatever the summary holds. Under load the solver's peak
  // wins over the one computed from the operating point.
  d.ipk = d.openCircuit ? 0 : positive(s.peakCurrentA) ? s.peakCurrentA : peakPhaseCurrentA(in.op);
  // The fallback assumes a sine: a 10 A peak gives 7.07 A RMS.
  d.irms = positive(s.iRmsA) ? s.iRmsA : d.ipk / std::sqrt(2.0);
  std::optional<double> id, iq;
  // The d and q currents are handed on only when the solver reported a peak current; otherwise
  // both optionals stay empty and the metrics call gets the operating point without them.
  if (positive(s.peakCurrentA)) {
    id = d.dq.idA;
    iq = d.dq.iqA;
  }
  const Waveforms& w = result.waveforms;
  // With the resistance at 0 for an open circuit, no resistive drop can enter the metrics.
  d.m = computeChartVoltageMetrics(w.angleElecRad, w.emfAV, w.emfBV, id, iq, in.op, result.parkGammaRad,
                                   d.openCircuit ? 0 : d.r);
  // Written as a negated less-than so that a NaN torque, zero and tiny negative noise down to
  // -1e-9 count as motoring.
  d.motoring = !(s.avgTorqueNm < -1e-9);
  d.flow = powerFlowOf(s);
  return d;
}

}  // namespace

// Takes the first positive source: the coil computed from the design, the solver's own value, then
// the resistance implied by the copper loss, P = 3 I² R. For 30 W at 10 A RMS the last one gives
// 30 / 300 = 0.1 ohm. A return of 0 means that no source had a value, and the terminal voltage
// curves then show no resistive drop.
double readoutPhaseResistance(const CoilResult& coil, const SimulationSummary& s) {
  if (positive(coil.phaseResistance)) return coil.phaseResistance;
  if (positive(s.phaseResistanceOhm)) return s.phaseResistanceOhm;
  if (positive(s.copperLossW) && positive(s.iRmsA)) return s.copperLossW / (3 * s.iRmsA * s.iRmsA);
  return 0;
}

// Falls back to the EM torque when no shaft waveform is stored. The reference points into r, so r
// has to outlive its use.
const std::vector<double>& shaftTorqueWaveform(const SimulationResult& r) {
  return r.waveforms.mechTorqueNm.empty() ? r.waveforms.torqueNm : r.waveforms.mechTorqueNm;
}

// Prefers the summary's mean, where a magnitude of at most 1e-9 or NaN counts as not given. Next
// comes the mean of the shaft waveform, and the average EM torque if there is no such waveform.
double avgShaftTorqueNm(const SimulationSummary& s, const SimulationResult& r) {
  if (std::fabs(s.avgMechTorqueNm) > 1e-9) return s.avgMechTorqueNm;
  if (r.waveforms.mechTorqueNm.empty()) return s.avgTorqueNm;
  // A closing sample would count the first rotor position twice.
  const std::vector<double> mech = withoutClosingSample(r.waveforms.angleElecRad, r.waveforms.mechTorqueNm, 2 * kPiD);
  // For samples 1 and 3 followed by a closing 1, the mean is 4 / 2 = 2 and not 5 / 3.
  return std::accumulate(mech.begin(), mech.end(), 0.0) / static_cast<double>(mech.size());
}

// Relates the peak-to-peak swing to the magnitude of the reference. A reference of at most 1e-9 in
// magnitude, or NaN, is replaced by the magnitude of the waveform's own mean. Values between 9 and
// 11 with a reference of 10 hand a swing of 2 and a mean of 10 to meaningfulRipplePct. An empty
// waveform gives NaN, which fixedUnit turns into a dash.
double torqueRipplePct(const std::vector<double>& values, double reference) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  double r = std::fabs(reference);
  if (!(r > 1e-9)) r = std::fabs(std::accumulate(values.begin(), values.end(), 0.0) / values.size());
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return meaningfulRipplePct(*hi - *lo, r);
}

// Fills either the open-circuit constants or the torque constant, depending on the study type. A
// field whose conditions are not met keeps the default that MotorConstants gives it.
MotorConstants motorConstantsOf(const SimulationResult& result, const NumericalInputs& in) {
  MotorConstants k;
  const SimulationSummary& s = result.summary;
  const Derived d = derive(result, in);
  const double rpm = in.op.speedRpm;
  if (d.openCircuit) {
    const std::vector<double> torque =
        withoutClosingSample(result.waveforms.angleElecRad, result.waveforms.torqueNm, 2 * kPiD);
    // minmax_element on an empty range returns end iterators, which must not be dereferenced.
    if (!torque.empty()) {
      const auto [lo, hi] = std::minmax_element(torque.begin(), torque.end());
      k.coggingPeakToPeakNm = *hi - *lo;
    }
    // The speed divides both constants, so it has to be positive and finite.
    if (rpm > 0 && std::isfinite(rpm) && positive(d.m.fundPeakPhaseV)) {
      // 60 V RMS line to line at 3000 rpm gives 60 * 1000 / 3000 = 20 V/krpm.
      k.keLineRmsPerKrpmV = d.m.fundRmsLineV * 1000.0 / rpm;
      // The divisor is the mechanical speed in rad/s: 3000 rpm is about 314.16 rad/s, so a phase
      // peak of 31.416 V gives 0.1 V·s/rad.
      k.keVsPerRad = d.m.fundPeakPhaseV / (rpm * 2 * kPiD / 60.0);
    }
  } else if (positive(d.irms) && std::isfinite(s.avgTorqueNm)) {
    // 10 N·m at 20 A RMS gives 0.5 N·m/A. The torque keeps its sign, so a negative average torque
    // gives a negative constant.
    k.ktNmPerArms = s.avgTorqueNm / d.irms;
  }
  return k;
}

// Only gathers the figures; which of them lead to a notice is decided in resultNotices(). The
// usable voltage and the current density limit come from the caller because neither is part of the
// result or its inputs.
std::vector<ResultNotice> resultNoticesOf(const SimulationResult& result, const NumericalInputs& in,
                                          double usablePeakLineV, double currentDensityLimit) {
  const SimulationSummary& s = result.summary;
  const Derived d = derive(result, in);
  NoticeFigures f;
  f.openCircuit = d.openCircuit;
  // The needed voltage is the line-to-line peak of the fundamental, not of the whole waveform, so
  // harmonics do not add to it.
  f.neededPeakLineV = d.m.fundPeakLineV;
  f.usablePeakLineV = usablePeakLineV;
  f.dcBusV = in.op.dcBusVoltageV;
  f.coreLossW = s.coreLossW;
  f.coreLossAboveTableW = s.coreLossAboveTableW;
  f.coreLossTableTopT = s.coreLossTableTopT;
  f.peakStatorT = s.bPeakStatorT;
  f.currentDensityAmm2 = in.currentDensity;
  f.currentDensityLimitAmm2 = currentDensityLimit;
  return resultNotices(f);
}

QString numericalCategoryLabel(NumericalCategory c) {
  // Indexed by the enum's value: the order here has to match NumericalCategory, and a new category
  // needs an entry at its own index both here and in the subtitles below.
  static const char* labels[] = {"Torque", "Power", "Flux", "Losses", "Voltage", "B-field", "Inductance", "Winding"};
  return QString::fromUtf8(labels[static_cast<int>(c)]);
}

QString numericalCategorySubtitle(NumericalCategory c) {
  static const char* subtitles[] = {"Average EM and shaft torque",
                                    "Input/output power and efficiency",
                                    "Park flux linkage components",
                                    "Loss breakdown and currents",
                                    "Back-EMF or terminal voltage",
                                    "Regional flux density peaks and means",
                                    "Total, incremental and additional inductances",
                                    "Resistance, length and conductor area"};
  return QString::fromUtf8(subtitles[static_cast<int>(c)]);
}

namespace {

// Missing loss data replaces the general text, while the extrapolated share is added on a line of
// its own. The names already start with "stator steel" or "rotor steel", so two of them read "No
// loss data for the stator steel X and the rotor steel Y; counted as 0 W."
QString coreLossDescription(const std::vector<QString>& withoutData, const SimulationSummary& s) {
  QString text = QStringLiteral("Iron hysteresis and eddy losses from the steel grades' loss curves.");
  if (!withoutData.empty()) {
    QStringList names(withoutData.begin(), withoutData.end());
    text = QStringLiteral("No loss data for the %1; counted as 0 W.").arg(names.join(QStringLiteral(" and the ")));
  }
  // The share the loss law extrapolates above the grade's last tabulated flux density.
  if (positive(s.coreLossW) && positive(s.coreLossTableTopT) && std::isfinite(s.coreLossAboveTableW)) {
    // 3 W out of 12 W reads as 25 %. The clamp keeps a share that comes out negative or above the
    // whole within 0 to 100.
    const double share = std::clamp(100.0 * s.coreLossAboveTableW / s.coreLossW, 0.0, 100.0);
    text += QStringLiteral("\n%1 % of the core loss is extrapolated above %2 T.")
                .arg(QString::fromStdString(formatFixedShown(share, 0)),
                     QString::fromStdString(formatFixedShown(s.coreLossTableTopT, 1)));
  }
  return text;
}

// The switch has no default, so a compiler can warn when PowerFlow gains a value that is not
// handled. The none case leaves the switch for the text after it.
const char* inputPowerText(PowerFlow flow) {
  switch (flow) {
    case PowerFlow::motoring:
      return "Total electrical power drawn at the operating point.";
    case PowerFlow::generating:
      return "Mechanical power entering from the shaft.";
    case PowerFlow::none:
      break;
  }
  return "Power taken in, all of it lost: the losses exceed the EM power.";
}

// Mirrors inputPowerText(): when generating, the shaft is the input and the terminals are the
// output, so a change to one text usually needs its counterpart here.
const char* outputPowerText(PowerFlow flow) {
  switch (flow) {
    case PowerFlow::motoring:
      return "Mechanical power delivered at the shaft.";
    case PowerFlow::generating:
      return "Electrical power at terminals (EM power minus copper loss).";
    case PowerFlow::none:
      break;
  }
  return "No power comes out: the losses exceed the EM power.";
}

}  // namespace

namespace {

// The cogging torque and the back-EMF constants of an open circuit, or the
// torque constant of a loaded run, through the category's row maker.
template <typename RowOf>
MetricSection constantsSection(const SimulationResult& result, const NumericalInputs& in, RowOf& rowOf) {
  const MotorConstants k = motorConstantsOf(result, in);
  MetricSection sec{QStringLiteral("Motor constants"), std::nullopt, {}};
  if (in.op.studyType == StudyType::openCircuit) {
    QString cogging = QStringLiteral("Peak-to-peak EM torque with no current: the cogging torque.");
    // The closing sample repeats a rotor position, so counting it would overstate how finely the
    // cogging period is sampled.
    const std::size_t steps =
        withoutClosingSample(result.waveforms.angleElecRad, result.waveforms.torqueNm, 2 * kPiD).size();
    // The check runs only with a known slot and pole pair count. The number of steps is capped at
    // 2^20 before the cast, so that a huge size cannot overflow the int.
    if (in.slots > 0 && in.polePairs > 0 &&
        !stepsResolveCogging(in.slots, in.polePairs, static_cast<int>(std::min<std::size_t>(steps, 1u << 20)))) {
      cogging +=
          QStringLiteral(" The %1 rotor steps visit only %2 phases of the cogging period: it reads low.")
              .arg(steps)
              .arg(coggingPhases(in.slots, in.polePairs, static_cast<int>(std::min<std::size_t>(steps, 1u << 20))));
    }
    // A cogging waveform that is too coarsely sampled still shows its figure; only the description
    // gains the warning.
    sec.rows.push_back(rowOf(QStringLiteral("Cogging torque (peak to peak)"), si(k.coggingPeakToPeakNm, "N·m"), cogging,
                             "cogging_torque_pp_nm"));
    sec.rows.push_back(rowOf(QStringLiteral("Back-EMF constant K_e (L-L)"), fixedUnit(k.keLineRmsPerKrpmV, 2, "V/krpm"),
                             QStringLiteral("Fundamental RMS line-to-line back-EMF per 1000 rpm."),
                             "ke_line_rms_v_per_krpm"));
    sec.rows.push_back(rowOf(QStringLiteral("Back-EMF constant K_e"), fixedUnit(k.keVsPerRad, 4, "V·s/rad"),
                             QStringLiteral("Fundamental peak phase back-EMF per mechanical rad/s (p ψ_m)."),
                             "ke_phase_peak_v_s_per_rad"));
  } else {
    sec.rows.push_back(rowOf(QStringLiteral("Torque constant K_t"), fixedUnit(k.ktNmPerArms, 4, "N·m/A"),
                             QStringLiteral("Average EM torque per ampere of RMS phase current at this operating "
                                            "point, saturation included."),
                             "kt_nm_per_a_rms"));
  }
  return sec;
}

// The sections of one category. Every row's figure also goes to `figures`
// when given, in row order: the page and the results CSV read one list.
std::vector<MetricSection> buildSections(NumericalCategory category, const SimulationResult& result,
                                         const NumericalInputs& in, std::vector<ResultFigure>* figures) {
  const SimulationSummary& s = result.summary;
  const Derived d = derive(result, in);
  // All rows pass through here, which is what keeps the page and the export in step. The number is
  // recorded before the text is moved into the row. Many of the calls sit in braced lists, whose
  // elements are evaluated from left to right, so the figures keep the row order; plain function
  // arguments would not guarantee that.
  auto rowOf = [figures](QString label, Shown shown, QString description, std::string key) {
    if (figures) figures->push_back({std::move(key), shown.value, shown.unit});
    return MetricRow{std::move(label), std::move(shown.text), std::move(description)};
  };
  // A shorthand for literals. They hold characters such as λ, Ω and φ, so they are converted
  // explicitly from UTF-8.
  auto row = [&rowOf](const char* label, Shown shown, const char* description, const char* key) {
    return rowOf(QString::fromUtf8(label), std::move(shown), QString::fromUtf8(description), key);
  };
  switch (category) {
    case NumericalCategory::torque: {
      // One mean serves both the shaft torque row and the ripple row below it, so the percentage
      // refers to the torque shown.
      const double shaft = avgShaftTorqueNm(s, result);
      std::vector<MetricSection> out = {
          {QStringLiteral("Torque"),
           std::nullopt,
           {row("Average EM torque", si(s.avgTorqueNm, "N·m"),
                "Mean airgap torque over one electrical period, by the Arkkio stress integral across the airgap.",
                "avg_torque_nm"),
            row("Average shaft torque", si(shaft, "N·m"),
                d.motoring ? "EM torque minus bearing, windage and iron drag."
                           : "EM torque minus loss torque; drag adds at the shaft in generator mode.",
                "avg_shaft_torque_nm"),
            row("Shaft torque ripple", fixedUnit(torqueRipplePct(shaftTorqueWaveform(result), shaft), 2, "%"),
                "Peak-to-peak shaft torque divided by average shaft torque; a dash where the mean is under a "
                "tenth of the swing.",
                "shaft_torque_ripple_pct")}}};
      // Added after the torque section is complete, so that its figures follow the torque figures
      // in the recorded list as well.
      out.push_back(constantsSection(result, in, rowOf));
      return out;
    }
    case NumericalCategory::power:
      // The flow direction only selects the descriptions; the three figures are the summary's own
      // values.
      return {{QStringLiteral("Power & efficiency"),
               std::nullopt,
               {row("Input power", si(s.inputPowerW, "W"), inputPowerText(d.flow), "input_power_w"),
                row("Output power", si(s.outputPowerW, "W"), outputPowerText(d.flow), "output_power_w"),
                row("Efficiency", fixedUnit(s.efficiencyPct, 2, "%"), "Ratio of output power to input power.",
                    "efficiency_pct")}}};
    case NumericalCategory::flux:
      return {{QStringLiteral("Flux linkage (Park)"),
               std::nullopt,
               {row("Average λ_d", fixedUnit(s.fluxDAvgWb, 5, "Wb"),
                    "Park d-axis flux linkage averaged over the electrical period.", "avg_flux_d_wb"),
                row("Average λ_q", fixedUnit(s.fluxQAvgWb, 5, "Wb"),
                    "Park q-axis flux linkage averaged over the electrical period.", "avg_flux_q_wb")}}};
    case NumericalCategory::losses: {
      // The core loss row calls rowOf directly because its description is put together at run time
      // and is not a literal.
      std::vector<MetricSection> out = {
          {QStringLiteral("Loss breakdown"),
           QStringLiteral("All values at operating speed"),
           {rowOf(QStringLiteral("Core (iron) loss"), fixedUnit(s.coreLossW, 2, "W"),
                  coreLossDescription(in.steelsWithoutLossData, s), "core_loss_w"),
            row("Magnet eddy loss", fixedUnit(s.magnetLossW, 2, "W"),
                "Eddy currents in magnets; 3D end effect per circumferential current mode.", "magnet_loss_w"),
            row("Bearing loss", fixedUnit(s.bearingLossW, 2, "W"),
                "Friction loss from the SKF deep-groove bearing model.", "bearing_loss_w"),
            row("Windage loss", fixedUnit(s.windageLossW, 2, "W"),
                "Hydraulic rotor drag model (Taylor number, air gap fluid film).", "windage_loss_w"),
            row("Conductor loss", fixedUnit(s.copperLossW, 2, "W"),
                "Winding resistive loss; counts in efficiency but not shaft torque.", "copper_loss_w"),
            row("Total loss", fixedUnit(s.totalLossW, 2, "W"),
                "Sum of core, conductor, bearing, windage, and magnet losses.", "total_loss_w")}}};
      // Without phase current the whole section is left out, and its figures are then missing from
      // the recorded list too. Code that reads the list should look figures up by key, not by
      // position.
      if (!d.openCircuit) {
        MetricSection current{QStringLiteral("Current"), std::nullopt, {}};
        current.rows.push_back(row("Peak phase current", si(d.ipk, "A"),
                                   "Peak current magnitude from d- and q-axis components.", "peak_phase_current_a"));
        current.rows.push_back(
            row("I_d", si(d.dq.idA, "A"), "Direct-axis current component; positive weakens the magnet field.", "id_a"));
        current.rows.push_back(row("I_q", si(d.dq.iqA, "A"), "Quadrature-axis current component.", "iq_a"));
        current.rows.push_back(row("RMS phase current", si(d.irms, "A"), "RMS phase current for sinusoidal waveforms.",
                                   "rms_phase_current_a"));
        // Without a density the row is left out rather than shown as a dash.
        if (in.currentDensity)
          current.rows.push_back(row("Current density (RMS)", perArea(*in.currentDensity, "A/mm²"),
                                     "Current per unit of phase conductor cross-section.",
                                     "rms_current_density_a_mm2"));
        current.rows.push_back(row("DC bus current", si(s.dcBusCurrentA, "A"),
                                   "DC link current from input power and bus voltage.", "dc_bus_current_a"));
        // The winding category records the same key from the same d.r, so both entries carry one
        // value. Four decimals are asked for instead of the usual three.
        current.rows.push_back(row("Phase resistance", si(d.r, "Ω", 4),
                                   "Phase winding resistance at winding temperature.", "phase_resistance_ohm"));
        out.push_back(std::move(current));
      }
      return out;
    }
    case NumericalCategory::voltage: {
      const bool oc = d.openCircuit;
      const VoltageMetrics& m = d.m;
      // The keys say which voltage the page shows: the back-EMF of an open
      // circuit or the terminal voltage under load.
      const std::string kind = oc ? "back_emf_" : "terminal_";
      // Puts the kind in front of the key, so "rms_line_v" becomes "back_emf_rms_line_v" or
      // "terminal_rms_line_v". A reader of the export can thus tell the two voltages apart
      // although the rows sit in the same places.
      auto v = [&](const char* label, double value, const char* ocText, const char* loadText, const char* key) {
        return rowOf(QString::fromUtf8(label), si(value, "V"), QString::fromUtf8(oc ? ocText : loadText), kind + key);
      };
      // The same as v, but for a percentage, which gets two fixed decimals and no SI prefix.
      auto thd = [&](const char* label, double value, const char* ocText, const char* loadText, const char* key) {
        return rowOf(QString::fromUtf8(label), fixedUnit(value, 2, "%"), QString::fromUtf8(oc ? ocText : loadText),
                     kind + key);
      };
      // Both study types read the same metrics fields: derive() has already settled which currents
      // and resistance went into them, so only the titles, texts and keys differ here.
      return {
          {oc ? QStringLiteral("Back-EMF (no-load)") : QStringLiteral("Terminal voltage (load)"),
           std::nullopt,
           {v("Peak phase", m.peakPhaseV, "Maximum |e| per phase.", "Maximum |v| per phase including resistive drop.",
              "peak_phase_v"),
            v("RMS phase", m.rmsPhaseV, "RMS per phase.", "RMS per phase.", "rms_phase_v"),
            v("Peak line (L-L)", m.peakLineV, "Peak voltage between two phases.", "Line-to-line peak.", "peak_line_v"),
            v("RMS line (L-L)", m.rmsLineV, "RMS voltage between two phases.", "Line-to-line RMS.", "rms_line_v"),
            v("Peak fundamental phase", m.fundPeakPhaseV, "Fundamental peak per phase.", "Fundamental peak per phase.",
              "fund_peak_phase_v"),
            v("RMS fundamental phase", m.fundRmsPhaseV, "Fundamental RMS per phase.", "Fundamental RMS per phase.",
              "fund_rms_phase_v"),
            v("Peak fundamental line (L-L)", m.fundPeakLineV, "Fundamental line-to-line peak.",
              "Fundamental line-to-line peak.", "fund_peak_line_v"),
            v("RMS fundamental line (L-L)", m.fundRmsLineV, "Fundamental line-to-line RMS.",
              "Fundamental line-to-line RMS.", "fund_rms_line_v"),
            thd("THD phase", m.thdPhasePct, "Total harmonic distortion of phase back-EMF.",
                "Total harmonic distortion of phase terminal voltage.", "thd_phase_pct"),
            thd("THD line (L-L)", m.thdLinePct, "THD of line-to-line back-EMF (e_ab).",
                "THD of line-to-line terminal voltage (v_ab).", "thd_line_pct")}}};
    }
    case NumericalCategory::bField: {
      // A fixed format in tesla keeps peaks and means comparable at a glance, where si() could
      // give a small value a prefix of its own.
      auto b = [&](const char* label, double value, const char* text, const char* key) {
        return row(label, fixedUnit(value, 3, "T"), text, key);
      };
      return {
          {QStringLiteral("Flux density by region"),
           std::nullopt,
           {b("Peak |B| airgap", s.bPeakAirgapT, "Maximum flux density in airgap elements.", "b_peak_airgap_t"),
            b("Mean |B| airgap", s.bMeanAirgapT, "Volume-average |B| in the airgap region.", "b_mean_airgap_t"),
            b("Peak |B| stator iron", s.bPeakStatorT, "Maximum |B| in stator lamination elements.", "b_peak_stator_t"),
            b("Mean |B| stator iron", s.bMeanStatorT, "Average |B| in stator iron.", "b_mean_stator_t"),
            b("Peak |B| rotor iron", s.bPeakRotorT, "Maximum |B| in rotor back-iron elements.", "b_peak_rotor_t"),
            b("Mean |B| rotor iron", s.bMeanRotorT, "Average |B| in rotor iron.", "b_mean_rotor_t"),
            b("Peak |B| magnet", s.bPeakMagnetT, "Maximum |B| in magnet elements.", "b_peak_magnet_t"),
            b("Mean |B| magnet", s.bMeanMagnetT, "Average |B| in magnet region.", "b_mean_magnet_t")}}};
    }
    case NumericalCategory::inductance: {
      // Where the solver gave no positive incremental value, the total inductance less the
      // end-winding part stands in, because the total includes that part. A total of 5.0 mH with
      // 0.3 mH of end winding gives 4.7 mH. The q axis follows the same rule.
      const double ldInc = positive(s.ldIncrementalH) ? s.ldIncrementalH : s.ldH - s.endWindingLeakageH;
      const double lqInc = positive(s.lqIncrementalH) ? s.lqIncrementalH : s.lqH - s.endWindingLeakageH;
      // Where the analytical leakage exceeds the field's incremental
      // inductance, the difference has no value: a clamp to 0 H would read
      // as a machine without that inductance, so the row says why instead.
      const double leakage = s.slotLeakageH + s.endWindingLeakageH;
      // Makes the row of one axis, with either the difference or the reason why there is none. The
      // incremental value passed in must be the one shown in the section above, since the note
      // quotes it.
      auto diffRow = [&](const char* label, const char* axis, double incremental, double diff, const char* formula,
                         const char* key) {
        // With 1.2 mH of leakage against an incremental 1.0 mH, the row gets the dash and the
        // note; with 0.8 mH it shows the difference. An incremental value that is not positive
        // skips the test, as there is nothing to compare with.
        if (positive(incremental) && leakage > incremental) {
          const QString note = QStringLiteral(
                                   "Not separable: the analytical slot and end-winding leakage (%1) exceed the field's "
                                   "incremental %2 (%3), so the two models disagree on this machine.")
                                   .arg(QString::fromStdString(formatSi(leakage, 3, "H")), QString::fromUtf8(axis),
                                        QString::fromStdString(formatSi(incremental, 3, "H")));
          // NaN is recorded as the figure, so the export does not receive a number where the page
          // shows a dash.
          return rowOf(QString::fromUtf8(label), {QStringLiteral("\u2014"), std::nan(""), "H"}, note, key);
        }
        return row(label, si(diff, "H"), formula, key);
      };
      return {{QStringLiteral("Total inductances"),
               std::nullopt,
               {row("L_d", si(s.ldH, "H"), "Saturated d-axis inductance plus end-winding leakage.", "ld_h"),
                row("L_q", si(s.lqH, "H"), "Saturated q-axis inductance plus end-winding leakage.", "lq_h")}},
              {QStringLiteral("Incremental (2D FEA)"),
               std::nullopt,
               {row("L_d,incr", si(ldInc, "H"), "Saturated incremental d-axis inductance from frozen-permeability FEA.",
                    "ld_incremental_h"),
                row("L_q,incr", si(lqInc, "H"), "Saturated incremental q-axis inductance from frozen-permeability FEA.",
                    "lq_incremental_h")}},
              {QStringLiteral("L_additional"),
               std::nullopt,
               {row("End-winding L_σ,ew", si(s.endWindingLeakageH, "H"),
                    "Leakage inductance of both end-winding overhangs.", "end_winding_leakage_h"),
                row("Slot L_σ,slot", si(s.slotLeakageH, "H"),
                    "Slot leakage inductance per phase from the permeance of the slot as drawn.", "slot_leakage_h"),
                diffRow("L_d,diff", "L_d", ldInc, result.ldDiffH(), "L_d,incr − (L_σ,slot + L_σ,ew).", "ld_diff_h"),
                diffRow("L_q,diff", "L_q", lqInc, result.lqDiffH(), "L_q,incr − (L_σ,slot + L_σ,ew).", "lq_diff_h")}}};
    }
    case NumericalCategory::winding: {
      // These figures come from the coil computed out of the run's design rather than from the
      // solver's summary. The phase resistance is d.r, which prefers that same coil.
      const WindingMetrics& w = in.coil.metrics;
      const bool delta = in.connection == WindingConnection::delta;
      const QString conn = delta ? QStringLiteral("Delta (Δ)") : QStringLiteral("Star (Y)");
      MetricSection sec{QStringLiteral("Winding"), std::nullopt, {}};
      sec.rows.push_back(rowOf(QStringLiteral("Phase resistance R_φ"), si(d.r, "Ω", 4),
                               QStringLiteral("Winding temperature; ") + conn + QStringLiteral(" connection."),
                               "phase_resistance_ohm"));
      sec.rows.push_back(
          row("Line resistance R_LL", si(w.lineResistance, "Ω", 4),
              delta ? "Line resistance for delta connection." : "Line resistance for wye (star) connection.",
              "line_resistance_ohm"));
      // A phase of a parallel paths: each path's turns in series, wire and
      // conductor give R_phi = rho l_path / (a A_path), the figure above.
      sec.rows.push_back(
          row("Parallel paths a", count(w.parallelPaths), "Parallel paths of one phase.", "parallel_paths"));
      sec.rows.push_back(row("Turns in series per path", count(static_cast<int>(w.seriesTurnsPerPath)),
                             "Turns per phase / a: the turns the EMF and the field see.", "series_turns_per_path"));
      sec.rows.push_back(row("Wire length per path", si(w.pathWireLengthM, "m"),
                             "Turns in series per path × mean turn length.", "path_wire_length_m"));
      // As an example of the formula, a resistivity of 2e-8 Ω·m, 10 m of wire, 2 mm² and two paths
      // give 2e-8 * 10 / (2 * 2e-6) = 0.05 Ω. Using the phase totals for length and area instead
      // would not give R_φ.
      sec.rows.push_back(row("Conductor area per path", perArea(w.pathConductorAreaMm2, "mm²"),
                             "Bare copper of one path's conductor (its strands); R_φ = ρ(T) · l_path / (a · A_path).",
                             "path_conductor_area_mm2"));
      // Counts the turns of all paths: 40 turns in series on each of two paths read as 80 here.
      sec.rows.push_back(row("Turns per phase (all paths)", count(static_cast<int>(w.turnsPerPhase)),
                             "From coil count and turns-per-coil configuration.", "turns_per_phase"));
      sec.rows.push_back(row("Total phase wire length", si(w.totalWireLengthM, "m"),
                             "Copper wire length of one phase, all paths together.", "phase_wire_length_m"));
      sec.rows.push_back(row("Phase conductor area", perArea(w.phaseConductorAreaMm2, "mm²"),
                             "Total bare copper cross-section per phase (all parallel paths).",
                             "phase_conductor_area_mm2"));
      // This row and the next two are given in millimetres, and the recorded unit says so, while
      // the wire lengths above are in metres. 100 mm of active length and 80 mm of end winding
      // make a mean turn of 180 mm.
      sec.rows.push_back(row("Active length per turn", si(w.activeLengthPerTurnMm, "mm"),
                             "Slot-active length per turn (twice the stack length).", "active_length_per_turn_mm"));
      sec.rows.push_back(row("End-winding length per turn", si(w.endWindingLengthPerTurnMm, "mm"),
                             "Combined length of both end-winding overhangs.", "end_winding_length_per_turn_mm"));
      sec.rows.push_back(row("Mean turn length (MLT)", si(w.meanTurnLengthMm, "mm"),
                             "Active + end-winding length per turn.", "mean_turn_length_mm"));
      return {sec};
    }
  }
  // Reached only when no case matches, since each case above returns.
  return {};
}

}  // namespace

std::vector<MetricSection> numericalSections(NumericalCategory category, const SimulationResult& result,
                                             const NumericalInputs& in) {
  // The null list means that the rows are built without recording their figures.
  return buildSections(category, result, in, nullptr);
}

// Builds the rows of each category just to collect the numbers behind them, and drops the
// sections. The calls append to one list, so the order is by category value and then by row.
std::vector<ResultFigure> numericalFigures(const SimulationResult& result, const NumericalInputs& in) {
  std::vector<ResultFigure> figures;
  for (int i = 0; i < kNumericalCategoryCount; ++i)
    buildSections(static_cast<NumericalCategory>(i), result, in, &figures);
  return figures;
}

// ---- waveforms --------------------------------------------------------------

namespace {

// The result has the length of a. Where b has no sample the difference is NaN, so a gap does not
// appear as the bare value of a.
std::vector<double> sub(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] - (i < b.size() ? b[i] : NAN);
  return out;
}

// Takes the resistive drop off each EMF sample: 100 V with 0.5 ohm and 10 A gives 95 V. A missing
// current sample gives NaN even when r is 0, because 0 * NaN is NaN.
std::vector<double> terminal(const std::vector<double>& current, const std::vector<double>& emf, double r) {
  std::vector<double> out(emf.size());
  for (std::size_t i = 0; i < emf.size(); ++i) out[i] = emf[i] - r * (i < current.size() ? current[i] : NAN);
  return out;
}

// Gives the three phase series as they are, or their cyclic differences a-b, b-c and c-a. Each
// difference takes the colour of its first phase, so switching the view keeps three familiar
// colours.
std::vector<Series> phaseOrLine(const std::vector<double>& a, const std::vector<double>& b,
                                const std::vector<double>& c, const QString& letter, bool lineToLine) {
  if (!lineToLine)
    return {{a, kPhaseA, letter + QStringLiteral("a")},
            {b, kPhaseB, letter + QStringLiteral("b")},
            {c, kPhaseC, letter + QStringLiteral("c")}};
  return {{sub(a, b), kPhaseA, letter + QStringLiteral("ab")},
          {sub(b, c), kPhaseB, letter + QStringLiteral("bc")},
          {sub(c, a), kPhaseC, letter + QStringLiteral("ca")}};
}

// Converts the angles to degrees before wrapping, because wrapElecPeriod() measures the period as
// 360.
Quantity elecQuantity(const QString& title, const QString& unit, const std::vector<double>& angles,
                      const std::vector<Series>& series) {
  std::vector<double> deg(angles.size());
  for (std::size_t i = 0; i < angles.size(); ++i) deg[i] = angles[i] * 180 / kPiD;
  WrappedSeries w = wrapElecPeriod(deg, series);
  return {title, unit, std::move(w.xs), std::move(w.series), false};
}

}  // namespace

// Adds a point at 360 with each series' first value, so that the drawn curve closes. Samples at 0,
// 90, 180 and 270 gain a fifth at 360. The input comes back unchanged when it is empty, spans more
// than 360.5 degrees or already ends within half a degree of 360. The angles have to be ascending,
// and the repeated value fits exactly when they start at 0.
WrappedSeries wrapElecPeriod(const std::vector<double>& xs, const std::vector<Series>& series) {
  if (xs.empty() || xs.back() - xs.front() > 360.5 || std::fabs(360 - xs.back()) < 0.5) return {series, xs};
  WrappedSeries w{series, xs};
  w.xs.push_back(360.0);
  // An empty series stays empty, since front() needs an element.
  for (Series& s : w.series)
    if (!s.values.empty()) s.values.push_back(s.values.front());
  return w;
}

// Folds the angles into one period from 0 up to 360, sorts them, carries each series along in the
// same order and then closes the period. Angles -10, 0 and 10 become 0, 10 and 350, followed by
// the added 360. A series needs one value per angle for its values to stay paired with the sorted
// angles.
WrappedSeries wrapAirgapElec(const std::vector<double>& angles, const std::vector<Series>& series) {
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    // fmod keeps the sign of its argument, so -10 stays -10 and needs the added turn to become
    // 350.
    double e = std::fmod(angles[i], 360.0);
    if (e < 0) e += 360.0;
    if (e >= 360.0) e = 0;  // -1e-17 + 360 rounds to 360
    order.push_back({e, i});
  }
  // Samples that fold onto the same angle, such as 10 and 370, keep their input order.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<double> xs;
  for (const auto& [e, i] : order) xs.push_back(e);
  std::vector<Series> sorted;
  for (const Series& s : series) {
    Series r{{}, s.color, s.label};
    for (const auto& [e, i] : order)
      if (i < s.values.size()) r.values.push_back(s.values[i]);
    sorted.push_back(std::move(r));
  }
  return wrapElecPeriod(xs, sorted);
}

namespace {

// The quantities of `result`; without the run's operating point and coil
// those that need them (the terminal voltage and the phase currents) are left
// out, and the solver's EMF and torque are shown as they are.
std::vector<Quantity> quantitiesOf(const SimulationResult& result, const OperatingPoint* op, const CoilResult* coil,
                                   const ResultsViewState& view) {
  const Waveforms& w = result.waveforms;
  const std::vector<double>& a = w.angleElecRad;
  std::vector<Quantity> out;
  out.push_back(elecQuantity(QStringLiteral("Flux linkage"), QStringLiteral("Wb"), a,
                             {{w.fluxAWb, kPhaseA, QStringLiteral("λa")},
                              {w.fluxBWb, kPhaseB, QStringLiteral("λb")},
                              {w.fluxCWb, kPhaseC, QStringLiteral("λc")}}));
  // The two buildQuantities() overloads pass both pointers or neither; a single missing one is
  // enough to choose this branch.
  if (!op || !coil) {
    out.push_back(elecQuantity(QStringLiteral("Back-EMF"), QStringLiteral("V"), a,
                               phaseOrLine(w.emfAV, w.emfBV, w.emfCV, QStringLiteral("e"), view.lineToLine)));
    out.push_back(elecQuantity(QStringLiteral("Torque"), QStringLiteral("N·m"), a,
                               {{shaftTorqueWaveform(result), AppColors::accent(), QStringLiteral("T")}}));
  } else if (op->studyType == StudyType::openCircuit) {
    out.push_back(elecQuantity(QStringLiteral("Back-EMF"), QStringLiteral("V"), a,
                               phaseOrLine(w.emfAV, w.emfBV, w.emfCV, QStringLiteral("e"), view.lineToLine)));
    // An open circuit plots the EM torque itself, whereas the other two branches use
    // shaftTorqueWaveform().
    out.push_back(elecQuantity(QStringLiteral("Torque"), QStringLiteral("N·m"), a,
                               {{w.torqueNm, AppColors::accent2(), QStringLiteral("T_em")}}));
  } else {
    // The same fallback chain as the table's R_φ, so the curves and the figures use one
    // resistance.
    const double r = readoutPhaseResistance(*coil, result.summary);
    const DqCurrents dq = simulationDqA(result.summary, *op);
    // The currents are rebuilt from one constant d and q pair at every sample angle, so they are
    // ideal sinusoids and not sampled solver currents. They feed both the resistive drop and the
    // current block, which keeps these two consistent.
    const PhaseWaveforms i = inverseParkPhaseCurrents(a, dq.idA, dq.iqA, result.parkGammaRad);
    out.push_back(elecQuantity(QStringLiteral("Terminal voltage"), QStringLiteral("V"), a,
                               phaseOrLine(terminal(i.a, w.emfAV, r), terminal(i.b, w.emfBV, r),
                                           terminal(i.c, w.emfCV, r), QStringLiteral("v"), view.lineToLine)));
    out.push_back(elecQuantity(QStringLiteral("Torque"), QStringLiteral("N·m"), a,
                               {{shaftTorqueWaveform(result), AppColors::accent(), QStringLiteral("T_shaft")}}));
    out.push_back(elecQuantity(QStringLiteral("Phase currents"), QStringLiteral("A"), a,
                               {{i.a, kPhaseA, QStringLiteral("ia")},
                                {i.b, kPhaseB, QStringLiteral("ib")},
                                {i.c, kPhaseC, QStringLiteral("ic")}}));
  }
  // The angles and both components have to be present; otherwise the result has no airgap block at
  // all.
  if (result.airgapAngleDeg && result.airgapBrT && result.airgapBtT) {
    const std::vector<double>& br = *result.airgapBrT;
    const std::vector<double>& bt = *result.airgapBtT;
    std::vector<double> mag(br.size());
    // Components of 0.3 T and 0.4 T give a magnitude of 0.5 T. A missing tangential sample makes
    // the magnitude NaN instead of falling back to the radial part.
    for (std::size_t k = 0; k < br.size(); ++k) {
      const double t = k < bt.size() ? bt[k] : NAN;
      mag[k] = std::sqrt(br[k] * br[k] + t * t);
    }
    // The view's switches choose the curves. With all three off, the quantity is still added,
    // without any series, so the number of blocks does not depend on them.
    std::vector<Series> series;
    if (view.showBr) series.push_back({br, kPhaseA, QStringLiteral("Br")});
    if (view.showBt) series.push_back({bt, kPhaseB, QStringLiteral("Bt")});
    if (view.showBmag) series.push_back({mag, AppColors::accent2(), QStringLiteral("|B|")});
    WrappedSeries wrapped = wrapAirgapElec(*result.airgapAngleDeg, series);
    out.push_back({QStringLiteral("Airgap field vs elec. angle"), QStringLiteral("T"), std::move(wrapped.xs),
                   std::move(wrapped.series), true});
  }
  return out;
}

}  // namespace

std::vector<Quantity> buildQuantities(const SimulationResult& result, const OperatingPoint& op, const CoilResult& coil,
                                      const ResultsViewState& view) {
  return quantitiesOf(result, &op, &coil, view);
}

std::vector<Quantity> buildQuantities(const SimulationResult& result, const ResultsViewState& view) {
  return quantitiesOf(result, nullptr, nullptr, view);
}

double graphicsChartHeight(double width, double height) {
  if (!(width >= 700)) return 160;
  return std::max(200.0, (height - 130) / 3.8);
}

// Gives the times in milliseconds with exactly one per x value, or nothing when they cannot be
// matched. A caller has to be ready for the empty case.
std::optional<std::vector<double>> timeAxisMs(const std::vector<double>& timeS, std::size_t xCount) {
  if (timeS.empty() || xCount == 0) return std::nullopt;
  std::vector<double> t = timeS;
  // wrapElecPeriod() may have added a closing point that has no time of its own. The axis then
  // continues by one sample spacing, so evenly spaced times of 0, 1 and 2 ms gain 3 ms. At least
  // two samples are needed to have a spacing.
  if (t.size() + 1 == xCount && t.size() >= 2) {
    const double step = sampleSpacing(t.front(), t.back(), static_cast<double>(t.size()));
    t.push_back(t.back() + step);
  }
  if (t.size() != xCount) return std::nullopt;
  // The negated comparison rejects NaN along with equal or falling times, so an axis of several
  // points is strictly rising.
  for (std::size_t i = 1; i < t.size(); ++i)
    if (!(t[i] > t[i - 1])) return std::nullopt;
  for (double& v : t) v *= 1000;
  return t;
}

// Hands the screen the functions that build its two pages. The pages are created without a parent,
// so the receiver has to take ownership of them, and they keep a reference to the screen, which
// therefore has to outlive them.
void installResultReadouts(ResultsScreen& screen) {
  screen.setNumericalPageBuilder(
      [](ResultsScreen& s, const ResultPtr& r) -> QWidget* { return new NumericalPage(s, r); });
  screen.setGraphicsPageBuilder(
      [](ResultsScreen& s, const ResultPtr& r) -> QWidget* { return new GraphicsPage(s, r); });
}

}  // namespace corvane
