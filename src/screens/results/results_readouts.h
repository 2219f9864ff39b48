#pragma once
// The Results screen's read-outs of a finished analysis: the numerical page
// (scalar results in eight categories) and the graphics page (waveforms over
// electrical angle or time, or their harmonic spectra). Both derive their
// figures on every build from the stored result and the design values of the
// input it was solved with, so an edit after the run changes nothing they
// show.
#include <cmath>
#include <optional>
#include <vector>

#include <QWidget>

#include "logic/coil_logic.h"
#include "logic/result_notices.h"
#include "models/design_config.h"
#include "models/result_figure.h"
#include "models/simulation_result.h"
#include "screens/results/results_screen.h"
#include "widgets/forms/metric_table.h"
#include "widgets/charts/waveform_chart.h"

namespace corvane {

// ---- numbers ----------------------------------------------------------------

// The phase resistance the read-outs use: the coil result's when above 0, else
// the summary's, else copper loss / (3 Irms^2), else 0 (NaN counts as not
// above 0).
double readoutPhaseResistance(const CoilResult& coil, const SimulationSummary& summary);
// The shaft torque list when not empty, else the EM torque list.
const std::vector<double>& shaftTorqueWaveform(const SimulationResult& result);
double avgShaftTorqueNm(const SimulationSummary& summary, const SimulationResult& result);
// Peak-to-peak over |reference| (or over |mean| when the reference is ~0), %;
// NaN (a dash) where that torque is not meaningful against the swing
// (meaningfulRipplePct) or without values.
double torqueRipplePct(const std::vector<double>& values, double reference);

// What the numerical page reads besides the result.
struct NumericalInputs {
  OperatingPoint op;
  CoilResult coil;
  WindingConnection connection = WindingConnection::wye;
  std::optional<double> currentDensity;
  // The design's steels whose grade has no loss tables, as "stator steel
  // <label>" and "rotor steel <label>": their iron loss counts as 0.
  std::vector<QString> steelsWithoutLossData;
  // The machine's slots and pole pairs (0: unknown), for the cogging
  // period's sampling.
  int slots = 0;
  int polePairs = 0;
};

// The motor constants a run gives: on an open circuit the cogging torque
// (peak to peak of the EM torque) and the back-EMF constant from the EMF's
// fundamental; under load the torque constant, mean EM torque over RMS phase
// current. A constant the run does not give is NaN. For a sinusoidal star
// machine with the current on the q axis, Kt = 3/2 p psi per peak ampere, that
// is 3 / sqrt 2 times keVsPerRad per RMS ampere.
struct MotorConstants {
  double coggingPeakToPeakNm = NAN;
  double keLineRmsPerKrpmV = NAN;  // fundamental RMS line to line, V per 1000 rpm
  double keVsPerRad = NAN;         // fundamental peak phase EMF per mechanical rad/s, V s/rad
  double ktNmPerArms = NAN;        // N m per A RMS
};
MotorConstants motorConstantsOf(const SimulationResult& result, const NumericalInputs& in);

// The notices of a result (resultNotices) against the inverter of
// `usablePeakLineV` (PerformanceConfig::maxPeakLineVoltageV of the bus solved
// with) and a cooling that carries `currentDensityLimit` A/mm^2.
std::vector<ResultNotice> resultNoticesOf(const SimulationResult& result, const NumericalInputs& in,
                                          double usablePeakLineV, double currentDensityLimit);
QString numericalCategoryLabel(NumericalCategory c);
QString numericalCategorySubtitle(NumericalCategory c);
inline constexpr int kNumericalCategoryCount = 8;
std::vector<MetricSection> numericalSections(NumericalCategory category, const SimulationResult& result,
                                             const NumericalInputs& in);
// Every figure the numerical page shows, category after category in row
// order, each with the key, number and unit the results CSV writes. Built by
// the same code as the sections, so the two cannot differ; a figure that
// appears in two categories (the phase resistance) is listed twice.
std::vector<ResultFigure> numericalFigures(const SimulationResult& result, const NumericalInputs& in);

// ---- waveforms --------------------------------------------------------------

struct Quantity {
  QString title;
  QString unit;
  std::vector<double> xs;  // electrical degrees
  std::vector<Series> series;
  bool isAirgap = false;
};

struct WrappedSeries {
  std::vector<Series> series;
  std::vector<double> xs;
};
// Closes a period that stops short of 360 degrees with the first values.
WrappedSeries wrapElecPeriod(const std::vector<double>& xs, const std::vector<Series>& series);
// Angles taken modulo 360 and sorted, then closed as above.
WrappedSeries wrapAirgapElec(const std::vector<double>& angles, const std::vector<Series>& series);
// The quantities of the graphics page, in order, at the run's operating point
// and coil.
std::vector<Quantity> buildQuantities(const SimulationResult& result, const OperatingPoint& op, const CoilResult& coil,
                                      const ResultsViewState& view);
// Those of a result that keeps no run input: the flux linkage, the solver's
// EMF and torque and the airgap field, none of which needs the design.
std::vector<Quantity> buildQuantities(const SimulationResult& result, const ResultsViewState& view);
// 160 below 700 px of width, else max(200, (height - 130) / 3.8).
double graphicsChartHeight(double width, double height);
// The x values of a quantity in the time domain: milliseconds when the times
// fit (one per x value, or one fewer: the closing sample then gets the mean
// step) and rise strictly; nothing otherwise.
std::optional<std::vector<double>> timeAxisMs(const std::vector<double>& timeS, std::size_t xCount);

// Plugs both pages into the Results screen.
void installResultReadouts(ResultsScreen& screen);

}  // namespace corvane
