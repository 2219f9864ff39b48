#pragma once
// Signal arithmetic on the per-step waveforms of a field solution: Park
// transforms and their period averages, the phase currents of an operating
// point, end-winding flux linkage, terminal voltages, RMS / peak / fundamental
// / THD of a sampled period, the voltage figures of a waveform set, and the
// preparation of the airgap flux-density samples for display.
//
// Conventions:
//  - a waveform holds one sample per rotor step; sample i of n lies at
//    electrical angle 2*pi*i/n from the first step;
//  - phase B is evaluated at theta - 2*pi/3, phase C at theta + 2*pi/3;
//  - the Park transform is amplitude-invariant (factor 2/3) with a negative
//    sign on q; its angle is the step angle plus the result's parkGammaRad;
//  - phase currents are i = -iq*sin(theta) - id*cos(theta), as in the solver,
//    so positive id weakens the magnet field.
//
// Lists passed together must be at least as long as the list that drives the
// loop (named for each operation); a shorter one throws std::invalid_argument
// rather than being read past its end.
#include <optional>
#include <vector>

#include "models/design_config.h"
#include "models/simulation_result.h"

namespace corvane {

struct DqPair {
  double d = 0.0;
  double q = 0.0;
  friend bool operator==(const DqPair&, const DqPair&) = default;
};

struct DqCurrents {
  double idA = 0.0;
  double iqA = 0.0;
  friend bool operator==(const DqCurrents&, const DqCurrents&) = default;
};

struct PhaseWaveforms {
  std::vector<double> a;
  std::vector<double> b;
  std::vector<double> c;
  friend bool operator==(const PhaseWaveforms&, const PhaseWaveforms&) = default;
};

struct FundamentalMetrics {
  double peak = 0.0;
  double rms = 0.0;
  friend bool operator==(const FundamentalMetrics&, const FundamentalMetrics&) = default;
};

// Airgap flux-density samples: angles (degrees), radial and tangential B (T).
struct AirgapSamples {
  std::vector<double> angleDeg;
  std::vector<double> brT;
  std::vector<double> btT;
  friend bool operator==(const AirgapSamples&, const AirgapSamples&) = default;
};

// The ten voltage figures of one waveform set (V and %).
struct VoltageMetrics {
  double peakPhaseV = 0.0;
  double rmsPhaseV = 0.0;
  double peakLineV = 0.0;
  double rmsLineV = 0.0;
  double fundPeakPhaseV = 0.0;
  double fundRmsPhaseV = 0.0;
  double fundPeakLineV = 0.0;
  double fundRmsLineV = 0.0;
  double thdPhasePct = 0.0;
  double thdLinePct = 0.0;
  friend bool operator==(const VoltageMetrics&, const VoltageMetrics&) = default;
};

// --- Park transforms ------------------------------------------------------------------

DqPair parkFlux(double a, double b, double c, double theta);
// Mean of parkFlux over the samples of `angles` (drives the loop) at angle + gamma, a closing
// sample left out (openPeriodCount); (0, 0) when empty.
DqPair averageParkFlux(const std::vector<double>& angles, const std::vector<double>& fluxA,
                       const std::vector<double>& fluxB, const std::vector<double>& fluxC, double gamma);
// Electrical angle of the d axis from one set of open-circuit phase flux linkages.
double parkGammaFromPhaseFlux(double fluxA, double fluxB, double fluxC);
// Phase currents at every angle + offset.
PhaseWaveforms inverseParkPhaseCurrents(const std::vector<double>& angles, double idA, double iqA, double offset);

// --- Operating-point currents ---------------------------------------------------------

// (0, 0) for an open-circuit study; in phase-advance mode amplitude I = iqA and
// advance beta give (id, iq) = (+I*sin(beta), I*cos(beta)), so that an advance
// weakens the field as in the sweep; otherwise (idA, iqA).
DqCurrents operatingDqA(const OperatingPoint& op);
// The solved currents of the summary when it has a positive peak current, else
// those of the operating point; (0, 0) for an open-circuit study.
DqCurrents simulationDqA(const SimulationSummary& summary, const OperatingPoint& op);
double peakPhaseCurrentA(const OperatingPoint& op);

// --- Flux linkage and inductance ------------------------------------------------------

// The phase flux waveforms plus L times the phase currents of (id, iq) at angle
// + gamma; unchanged when L <= 0. fluxA drives the loop; `angles` and the
// other flux lists must be at least as long.
PhaseWaveforms applyEndWindingFluxLinkage(const std::vector<double>& angles, const std::vector<double>& fluxA,
                                          const std::vector<double>& fluxB, const std::vector<double>& fluxC,
                                          double endWindingH, double idA, double iqA, double gamma);
// max(0, x - Lew - Lslot) with x = Linc when Linc > 0, else Ltotal - Lew.
double differentialInductanceH(double endWindingH, double incrementalH, double slotH, double totalH);

// --- Torque ripple ----------------------------------------------------------------------
//
// A ripple in per cent divides the swing by the mean torque, so it says
// something only where the mean stands out of the swing: at no load the mean
// is the field solution's residue (about 2 % of the cogging swing), and the
// ratio grows without bound as the mean falls towards it. A ripple is given
// only where the mean is at least a tenth of the peak-to-peak swing (ripple
// at most 1000 %); elsewhere it has no value (NaN, shown as a dash).
inline constexpr double kRippleMaxSwingPerMean = 10.0;

// 100 x swing / |mean|, or NaN where the mean is not meaningful against the
// swing (below a tenth of it, or within 1e-9 N m of zero) or either is not a
// number.
double meaningfulRipplePct(double swingNm, double meanNm);
// The summary's torque ripple where its mean torque is meaningful against the
// swing the ripple implies; NaN elsewhere. The page, the results CSV and the
// performance maps all read it through this.
double shownTorqueRipplePct(const SimulationSummary& s);

// --- Terminal voltages ----------------------------------------------------------------

// v = e - i*R over the length of `emf`.
std::vector<double> terminalWaveform(const std::vector<double>& current, const std::vector<double>& emf,
                                     double resistanceOhm);
PhaseWaveforms terminalPhaseVoltages(const std::vector<double>& angles, const std::vector<double>& emfA,
                                     const std::vector<double>& emfB, const std::vector<double>& emfC, double idA,
                                     double iqA, double offset, double resistanceOhm);

// --- Measures of one sampled period ---------------------------------------------------
//
// A waveform drawn over a whole period may end with a closing sample that
// repeats its first one; counted again it adds a false second harmonic and
// tilts every mean. The measures below that take the angle list leave such a
// sample out; the ones that take only the values expect an open period.

// Samples of `angles` that make up one period of `period` (same unit): all of
// them, or all but the last when the last lies one whole period after the
// first, to within a quarter of the mean step.
std::size_t openPeriodCount(const std::vector<double>& angles, double period);
// `values` without their last entry when they run beside `angles` (the same
// length) and the last angle closes the period (openPeriodCount); else as given.
std::vector<double> withoutClosingSample(const std::vector<double>& angles, const std::vector<double>& values,
                                         double period);

double waveformRms(const std::vector<double>& x);                     // 0 when empty
double waveformPeak(const std::vector<double>& x);                    // largest |x|, from 0; NaN samples passed over
FundamentalMetrics fundamentalMetrics(const std::vector<double>& x);  // (0, 0) below four samples
// Total harmonic distortion over the orders 2 .. n div 2, percent of the
// fundamental; 0 below four samples or for a fundamental below 1e-9.
double computeThdPct(const std::vector<double>& x);

namespace detail {
// Peak of harmonic k by a direct sum: factor 1/n at the Nyquist order k = n/2
// of an even n, 2/n otherwise; 0 for an empty list.
double harmonicPeak(const std::vector<double>& x, int k);
// Every figure measured on the two waveforms themselves.
VoltageMetrics voltageMetricsFromWaveforms(const std::vector<double>& phase, const std::vector<double>& line);
}  // namespace detail

// --- Voltage figures ------------------------------------------------------------------

// The solution's figures of phase A: the back-EMF eA for an open circuit, else
// the terminal voltage vA. The line values are the phase values times sqrt(3);
// only the line THD is measured on the A - B waveform. A closing sample of
// `angles` (openPeriodCount) is left out of every figure.
VoltageMetrics computeVoltageMetrics(const std::vector<double>& angles, const std::vector<double>& emfA,
                                     const std::vector<double>& emfB, const std::vector<double>& emfC, bool openCircuit,
                                     double idA, double iqA, double offset, double resistanceOhm);
// The results view's figures: phase A and line A - B measured directly. A
// missing id or iq takes both currents from the operating point. A closing
// sample of `angles` is left out, as above.
VoltageMetrics computeChartVoltageMetrics(const std::vector<double>& angles, const std::vector<double>& emfA,
                                          const std::vector<double>& emfB, std::optional<double> idA,
                                          std::optional<double> iqA, const OperatingPoint& op, double offset,
                                          double resistanceOhm);

// --- Airgap samples -------------------------------------------------------------------

// Repeats the samples of one periodic sector (mechanical degrees) until they
// cover one electrical period and converts the angles to electrical degrees,
// ascending. A repeated copy is the field of the neighbouring sector: its
// radial and tangential components are kept (periodic) or both negated
// (anti-periodic), never mixed with each other. Samples whose electrical angle
// is not a number are dropped. `anglesDeg` drives the loop.
AirgapSamples expandAirgapToElecPeriod(const std::vector<double>& brT, const std::vector<double>& btT,
                                       const std::vector<double>& anglesDeg, int polePairs, int slots);
// Means of Br and Bt per angle rounded to two decimals, angles ascending.
// Samples whose angle is not a number are dropped. `anglesDeg` drives the loop.
AirgapSamples averageAirgapByAngle(const std::vector<double>& anglesDeg, const std::vector<double>& brT,
                                   const std::vector<double>& btT);

}  // namespace corvane
