/*
 * Turns per-step flux, EMF and current lists into dq averages, terminal voltages and the figures
 * of one period. Phase currents are rebuilt from id and iq at each angle plus an offset, terminal
 * voltages follow from them and the EMF, and the peak, RMS, fundamental and THD are measured on
 * the result. The public voltage functions drop a closing sample from the lists first and then
 * call helpers that take the period as open. No state is kept between calls, and lengths are
 * checked before a loop indexes several lists together.
 */
#include "logic/waveform_logic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>

#include "logic/winding_logic.h"
#include "models/number_text.h"
#include "models/numeric.h"

namespace corvane {
namespace {

constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kPhaseShift = 2.0 * kPi / 3.0;  // 2.0943951023931953
const double kSqrt3 = std::sqrt(3.0);

// Only a shorter list is refused; a longer one passes, and the callers leave its surplus samples
// unused.
void requireLength(const std::vector<double>& list, std::size_t n, const char* what) {
  if (list.size() < n) {
    throw std::invalid_argument(std::string(what) + " holds " + std::to_string(list.size()) + " samples where " +
                                std::to_string(n) + " are needed");
  }
}

// Current of one phase; callers shift theta by a third of a period for B and C. With id 10 and iq
// 0 it gives -10 at theta 0, where a positive d flux has phase A at its positive peak, so positive
// id opposes that flux.
double phaseCurrent(double idA, double iqA, double theta) { return -iqA * std::sin(theta) - idA * std::cos(theta); }

// a[k] - b[k] for k below the length of a.
std::vector<double> difference(const std::vector<double>& a, const std::vector<double>& b) {
  requireLength(b, a.size(), "the second phase");
  std::vector<double> out(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) out[k] = a[k] - b[k];
  return out;
}

}  // namespace

// --- Park transforms ------------------------------------------------------------------

DqPair parkFlux(double a, double b, double c, double theta) {
  // The factor 2/3 keeps amplitudes: a = 1, b = c = -0.5 at theta 0 sum to 1.5 and give d = 1, q =
  // 0. A part common to all three phases cancels, as the three cosines, and likewise the sines,
  // add up to zero.
  return {kTwoThirds * (a * std::cos(theta) + b * std::cos(theta - kPhaseShift) + c * std::cos(theta + kPhaseShift)),
          -kTwoThirds * (a * std::sin(theta) + b * std::sin(theta - kPhaseShift) + c * std::sin(theta + kPhaseShift))};
}

DqPair averageParkFlux(const std::vector<double>& angles, const std::vector<double>& fluxA,
                       const std::vector<double>& fluxB, const std::vector<double>& fluxC, double gamma) {
  // A closing sample would weight the first rotor position twice. The flux lists need only reach
  // this count, so they may lack the closing sample even where the angles have it.
  const std::size_t n = openPeriodCount(angles, 2.0 * kPi);
  if (n == 0) return {};
  requireLength(fluxA, n, "phase A flux");
  requireLength(fluxB, n, "phase B flux");
  requireLength(fluxC, n, "phase C flux");
  double d = 0.0;
  double q = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const DqPair p = parkFlux(fluxA[i], fluxB[i], fluxC[i], angles[i] + gamma);
    d += p.d;
    q += p.q;
  }
  return {d / static_cast<double>(n), q / static_cast<double>(n)};
}

double parkGammaFromPhaseFlux(double fluxA, double fluxB, double fluxC) {
  // These are the d and q sums of parkFlux at theta 0, where the sine of phase A vanishes. Fluxes
  // cos(g), cos(g - 2π/3) and cos(g + 2π/3) give alpha = cos(g) and beta = sin(g), so atan2
  // returns g, the angle at which parkFlux finds no q part.
  const double alpha = kTwoThirds * (fluxA + fluxB * std::cos(-kPhaseShift) + fluxC * std::cos(kPhaseShift));
  const double beta = -kTwoThirds * (fluxB * std::sin(-kPhaseShift) + fluxC * std::sin(kPhaseShift));
  return std::atan2(beta, alpha);
}

// One formula at three shifted angles, so the three currents add up to zero at every sample. The
// offset has to be the angle used for the Park transform of the flux, or id and iq no longer lie
// on its axes.
PhaseWaveforms inverseParkPhaseCurrents(const std::vector<double>& angles, double idA, double iqA, double offset) {
  PhaseWaveforms out;
  out.a.reserve(angles.size());
  out.b.reserve(angles.size());
  out.c.reserve(angles.size());
  for (const double angle : angles) {
    const double theta = angle + offset;
    out.a.push_back(phaseCurrent(idA, iqA, theta));
    out.b.push_back(phaseCurrent(idA, iqA, theta - kPhaseShift));
    out.c.push_back(phaseCurrent(idA, iqA, theta + kPhaseShift));
  }
  return out;
}

// --- Operating-point currents ---------------------------------------------------------

DqCurrents operatingDqA(const OperatingPoint& op) {
  if (op.studyType == StudyType::openCircuit) return {};
  if (op.currentMode == CurrentMode::phaseAdvance) {
    // In this mode iqA holds the whole current amplitude and op.idA is not read: 10 A at 30
    // degrees gives id = 5 and iq = 8.66.
    const double amplitude = op.iqA;
    const double beta = op.phaseAdvanceDeg * kPi / 180.0;
    // Positive id weakens the magnet field (solver current rule, sweep
    // quadrant), so an advance turns the current towards +d.
    return {amplitude * std::sin(beta), amplitude * std::cos(beta)};
  }
  return {op.idA, op.iqA};
}

double meaningfulRipplePct(double swingNm, double meanNm) {
  const double mean = std::fabs(meanNm);
  // The tests are negated so that a NaN in either argument fails them and also ends as NaN. With a
  // mean of 2 N m a swing of 3 gives 150 %, while a swing of 25 exceeds the limit of 20 and gives
  // no value.
  if (!(mean > 1e-9) || !(swingNm >= 0.0) || !(swingNm <= kRippleMaxSwingPerMean * mean))
    return std::numeric_limits<double>::quiet_NaN();
  return swingNm / mean * 100.0;
}

// Applies the rule of meaningfulRipplePct to a percentage already stored: the swing limit of ten
// means becomes a limit of 1000 %, so the swing itself is not needed. The sign of the mean torque
// plays no part.
double shownTorqueRipplePct(const SimulationSummary& s) {
  const double mean = std::fabs(s.avgTorqueNm);
  const double pct = s.torqueRipplePct;
  if (!(mean > 1e-9) || !(pct >= 0.0) || !(pct <= 100.0 * kRippleMaxSwingPerMean))
    return std::numeric_limits<double>::quiet_NaN();
  return pct;
}

DqCurrents simulationDqA(const SimulationSummary& summary, const OperatingPoint& op) {
  // Tested before the summary, so currents stored there cannot reach an open-circuit result.
  if (op.studyType == StudyType::openCircuit) return {};
  // The peak current serves as the sign that the summary carries solved currents; at zero, below
  // zero or NaN both components come from the operating point, never one from each source.
  if (summary.peakCurrentA > 0) return {summary.idA, summary.iqA};
  return operatingDqA(op);
}

// With the amplitude-invariant transform the length of (id, iq) is the peak of the phase current:
// id 3 and iq 4 give 5 A. In phase-advance mode this comes back to the magnitude of op.iqA.
double peakPhaseCurrentA(const OperatingPoint& op) {
  const DqCurrents i = operatingDqA(op);
  return std::sqrt(i.idA * i.idA + i.iqA * i.iqA);
}

// --- Flux linkage and inductance ------------------------------------------------------

PhaseWaveforms applyEndWindingFluxLinkage(const std::vector<double>& angles, const std::vector<double>& fluxA,
                                          const std::vector<double>& fluxB, const std::vector<double>& fluxC,
                                          double endWindingH, double idA, double iqA, double gamma) {
  // This return comes before the length checks, so without an inductance even lists of unequal
  // length are handed back as they are.
  if (endWindingH <= 0) return {fluxA, fluxB, fluxC};
  const std::size_t n = fluxA.size();
  requireLength(angles, n, "the angle list");
  requireLength(fluxB, n, "phase B flux");
  requireLength(fluxC, n, "phase C flux");
  const PhaseWaveforms i = inverseParkPhaseCurrents(angles, idA, iqA, gamma);
  PhaseWaveforms out;
  out.a.resize(n);
  out.b.resize(n);
  out.c.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The currents carry the sign of phaseCurrent, so after parkFlux at the same angle this lowers
    // the d flux by L times id and raises the q flux by L times iq.
    out.a[k] = fluxA[k] + i.a[k] * endWindingH;
    out.b[k] = fluxB[k] + i.b[k] * endWindingH;
    out.c[k] = fluxC[k] + i.c[k] * endWindingH;
  }
  return out;
}

// An incremental inductance of 5 mH with 1 mH end winding and 1.5 mH slot leakage gives 2.5 mH.
// Leakages larger than the inductance give 0 instead of a negative value.
double differentialInductanceH(double endWindingH, double incrementalH, double slotH, double totalH) {
  const double x = incrementalH > 0 ? incrementalH : totalH - endWindingH;
  return std::max(0.0, x - endWindingH - slotH);
}

// --- Terminal voltages ----------------------------------------------------------------

std::vector<double> terminalWaveform(const std::vector<double>& current, const std::vector<double>& emf,
                                     double resistanceOhm) {
  requireLength(current, emf.size(), "the current waveform");
  std::vector<double> v(emf.size());
  // The resistive drop is taken off the EMF, so 10 A through 0.5 ohm turns 100 V into 95 V; a
  // current of opposite sign raises the voltage instead.
  for (std::size_t k = 0; k < emf.size(); ++k) v[k] = emf[k] - current[k] * resistanceOhm;
  return v;
}

PhaseWaveforms terminalPhaseVoltages(const std::vector<double>& angles, const std::vector<double>& emfA,
                                     const std::vector<double>& emfB, const std::vector<double>& emfC, double idA,
                                     double iqA, double offset, double resistanceOhm) {
  // There is one current sample for each angle, so `angles` must be at least as long as the
  // longest EMF list; terminalWaveform throws otherwise.
  const PhaseWaveforms i = inverseParkPhaseCurrents(angles, idA, iqA, offset);
  return {terminalWaveform(i.a, emfA, resistanceOhm), terminalWaveform(i.b, emfB, resistanceOhm),
          terminalWaveform(i.c, emfC, resistanceOhm)};
}

// --- Measures of one sampled period ---------------------------------------------------

std::size_t openPeriodCount(const std::vector<double>& angles, double period) {
  const std::size_t n = angles.size();
  if (n < 3 || !(period > 0.0)) return n;
  const double span = angles.back() - angles.front();
  const double step = span / static_cast<double>(n - 1);
  // Only the first and last angles are read. Steps of 10 degrees from 0 to 360 are 37 angles whose
  // span misses the period by 0, so 36 count; ending at 350 the span misses by 10, more than 2.5,
  // and all 36 count. A descending list or a NaN end angle keeps the full count.
  return std::fabs(span - period) <= 0.25 * std::fabs(step) ? n - 1 : n;
}

std::vector<double> withoutClosingSample(const std::vector<double>& angles, const std::vector<double>& values,
                                         double period) {
  // A list of another length cannot be matched to the angles sample by sample, so it is left
  // whole. This also lets a list through that was already cut.
  if (values.size() != angles.size() || openPeriodCount(angles, period) == angles.size()) return values;
  return {values.begin(), values.end() - 1};
}

double waveformRms(const std::vector<double>& x) {
  if (x.empty()) return 0.0;
  double sum = 0.0;
  for (const double v : x) sum += v * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

double waveformPeak(const std::vector<double>& x) {
  double peak = 0.0;
  for (const double v : x) {
    if (std::fabs(v) > peak) peak = std::fabs(v);  // false for NaN
  }
  return peak;
}

namespace detail {

double harmonicPeak(const std::vector<double>& x, int k) {
  const std::size_t n = x.size();
  if (n == 0) return 0.0;
  const double nd = static_cast<double>(n);
  double c = 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2.0 * kPi * k * static_cast<double>(i) / nd;
    c += x[i] * std::cos(angle);
    s += x[i] * std::sin(angle);
  }
  // At this order the cosine alternates between 1 and -1 and the sine vanishes, so the sum already
  // holds the whole amplitude: 1, -1, 1, -1 sums to 4, and 4/n gives 1 where 2/n would double it.
  const bool nyquist = n % 2 == 0 && static_cast<std::size_t>(k) == n / 2 && k > 0;
  return std::sqrt(c * c + s * s) * (nyquist ? 1.0 / nd : 2.0 / nd);
}

VoltageMetrics voltageMetricsFromWaveforms(const std::vector<double>& phase, const std::vector<double>& line) {
  const FundamentalMetrics fp = fundamentalMetrics(phase);
  const FundamentalMetrics fl = fundamentalMetrics(line);
  // The values are matched to the fields of VoltageMetrics by position, so their order here must
  // follow the struct.
  return {
      waveformPeak(phase),  waveformRms(phase), waveformPeak(line), waveformRms(line), fp.peak, fp.rms, fl.peak, fl.rms,
      computeThdPct(phase), computeThdPct(line)};
}

}  // namespace detail

FundamentalMetrics fundamentalMetrics(const std::vector<double>& x) {
  if (x.size() < 4) return {};
  const double peak = detail::harmonicPeak(x, 1);
  // The RMS is that of a pure sine of this peak, not of the waveform, which waveformRms measures.
  return {peak, peak / std::sqrt(2.0)};
}

double computeThdPct(const std::vector<double>& x) {
  if (x.size() < 4) return 0.0;
  const double h1 = detail::harmonicPeak(x, 1);
  // Without a fundamental, the ratio would blow up on rounding residue.
  if (h1 < 1e-9) return 0.0;
  const int highest = static_cast<int>(std::min<std::size_t>(x.size() / 2, std::numeric_limits<int>::max()));
  double sum = 0.0;
  // Each order sums over all samples again, so the time grows with the square of the sample count.
  // Harmonics of 3 and 4 on a fundamental of 100 combine to 5 %.
  for (int k = 2; k <= highest; ++k) {
    const double h = detail::harmonicPeak(x, k);
    sum += h * h;
  }
  return std::sqrt(sum) / h1 * 100.0;
}

// --- Voltage figures ------------------------------------------------------------------

namespace {

VoltageMetrics voltageMetricsOfPeriod(const std::vector<double>& angles, const std::vector<double>& emfA,
                                      const std::vector<double>& emfB, const std::vector<double>& emfC,
                                      bool openCircuit, double idA, double iqA, double offset, double resistanceOhm) {
  std::vector<double> phase;
  std::vector<double> line;
  // An open circuit carries no current, so the EMF is the terminal voltage; the angles, the
  // currents and phase C are not read in this branch.
  if (openCircuit) {
    phase = emfA;
    line = difference(phase, emfB);
  } else {
    // Phase C counts here although no figure uses it, because terminalPhaseVoltages builds all
    // three phases.
    requireLength(angles, std::max({emfA.size(), emfB.size(), emfC.size()}), "the angle list");
    const PhaseWaveforms v = terminalPhaseVoltages(angles, emfA, emfB, emfC, idA, iqA, offset, resistanceOhm);
    phase = v.a;
    line = difference(phase, v.b);
  }
  const FundamentalMetrics f = fundamentalMetrics(phase);
  const double peak = waveformPeak(phase);
  const double rms = waveformRms(phase);
  // Third harmonics of the phase enter these scaled line values, though they cancel in A - B; the
  // line THD, taken from the difference, does not see them. The order follows the struct's fields.
  return {peak,
          rms,
          peak * kSqrt3,
          rms * kSqrt3,
          f.peak,
          f.rms,
          f.peak * kSqrt3,
          f.rms * kSqrt3,
          computeThdPct(phase),
          computeThdPct(line)};
}

// Unlike voltageMetricsOfPeriod, this measures the line values on A - B itself, so they can differ
// from the phase values times the square root of 3.
VoltageMetrics chartVoltageMetricsOfPeriod(const std::vector<double>& angles, const std::vector<double>& emfA,
                                           const std::vector<double>& emfB, std::optional<double> idA,
                                           std::optional<double> iqA, const OperatingPoint& op, double offset,
                                           double resistanceOhm) {
  if (op.studyType == StudyType::openCircuit) {
    return detail::voltageMetricsFromWaveforms(emfA, difference(emfA, emfB));
  }
  DqCurrents dq{idA.value_or(0.0), iqA.value_or(0.0)};
  // One missing component discards the other as well, so the current vector is never mixed from
  // two sources.
  if (!idA || !iqA) dq = operatingDqA(op);
  requireLength(angles, std::max(emfA.size(), emfB.size()), "the angle list");
  const PhaseWaveforms i = inverseParkPhaseCurrents(angles, dq.idA, dq.iqA, offset);
  const std::vector<double> vA = terminalWaveform(i.a, emfA, resistanceOhm);
  const std::vector<double> vB = terminalWaveform(i.b, emfB, resistanceOhm);
  return detail::voltageMetricsFromWaveforms(vA, difference(vA, vB));
}

}  // namespace

VoltageMetrics computeVoltageMetrics(const std::vector<double>& angles, const std::vector<double>& emfA,
                                     const std::vector<double>& emfB, const std::vector<double>& emfC, bool openCircuit,
                                     double idA, double iqA, double offset, double resistanceOhm) {
  // An open period goes on without copying any list.
  if (openPeriodCount(angles, 2.0 * kPi) == angles.size())
    return voltageMetricsOfPeriod(angles, emfA, emfB, emfC, openCircuit, idA, iqA, offset, resistanceOhm);
  // The lambda judges each list against the uncut `angles`, so angles and EMF lose the same last
  // sample. An EMF list already one shorter stays whole and then matches the cut angles.
  auto open = [&](const std::vector<double>& v) { return withoutClosingSample(angles, v, 2.0 * kPi); };
  return voltageMetricsOfPeriod(open(angles), open(emfA), open(emfB), open(emfC), openCircuit, idA, iqA, offset,
                                resistanceOhm);
}

VoltageMetrics computeChartVoltageMetrics(const std::vector<double>& angles, const std::vector<double>& emfA,
                                          const std::vector<double>& emfB, std::optional<double> idA,
                                          std::optional<double> iqA, const OperatingPoint& op, double offset,
                                          double resistanceOhm) {
  if (openPeriodCount(angles, 2.0 * kPi) == angles.size())
    return chartVoltageMetricsOfPeriod(angles, emfA, emfB, idA, iqA, op, offset, resistanceOhm);
  // The same cut as in computeVoltageMetrics, here without phase C, which the chart figures do not
  // need.
  auto open = [&](const std::vector<double>& v) { return withoutClosingSample(angles, v, 2.0 * kPi); };
  return chartVoltageMetricsOfPeriod(open(angles), open(emfA), open(emfB), idA, iqA, op, offset, resistanceOhm);
}

// --- Airgap samples -------------------------------------------------------------------

AirgapSamples expandAirgapToElecPeriod(const std::vector<double>& brT, const std::vector<double>& btT,
                                       const std::vector<double>& anglesDeg, int polePairs, int slots) {
  if (anglesDeg.empty()) return {};
  requireLength(brT, anglesDeg.size(), "the radial airgap list");
  requireLength(btT, anglesDeg.size(), "the tangential airgap list");

  // Taken as 64-bit so that doubling a large pole-pair count cannot overflow; a count below one is
  // read as one.
  const std::int64_t pp = std::max(polePairs, 1);
  const std::int64_t poles = 2 * pp;
  const std::int64_t g =
      std::max<std::int64_t>(poles <= std::numeric_limits<int>::max()
                                 ? _gcd(slots, static_cast<int>(poles))
                                 : std::gcd(static_cast<std::int64_t>(slots) < 0 ? -static_cast<std::int64_t>(slots)
                                                                                 : static_cast<std::int64_t>(slots),
                                            poles),
                             1);
  // The machine repeats g times around the bore, up to sign. With 48 slots and 4 pole pairs g is 8
  // and the sector 45 degrees, half of the 90-degree electrical period, so two copies are made.
  // With 12 slots and 5 pole pairs g is 2, and the 180-degree sector already exceeds the 72-degree
  // period, so one is enough.
  const double sector = 360.0 / static_cast<double>(g);  // mechanical degrees
  // g divides 2p, so at most two copies are ever made.
  const int copies = std::max(1, toIntChecked(roundHalfAway(360.0 / static_cast<double>(pp) / sector)).value_or(1));
  // A sector spans poles / g pole pitches; an odd number ends on the opposite polarity, so the
  // next sector has the field reversed. For 48 slots and 8 poles that is one pitch, hence -1.
  const double sign = (poles / g) % 2 == 1 ? -1.0 : 1.0;

  double amin = std::numeric_limits<double>::infinity();
  double amax = -std::numeric_limits<double>::infinity();
  // Both comparisons are false for NaN, so such an angle does not disturb the limits.
  for (const double a : anglesDeg) {
    if (a < amin) amin = a;
    if (a > amax) amax = a;
  }

  struct Sample {
    double angle, br, bt;
  };
  std::vector<Sample> out;
  out.reserve(anglesDeg.size() * static_cast<std::size_t>(copies));
  double factor = 1.0;
  // The factor is 1 for the sector as given and takes the sign once for each further copy.
  for (int j = 0; j < copies; ++j, factor *= sign) {
    for (std::size_t i = 0; i < anglesDeg.size(); ++i) {
      const double angle = anglesDeg[i];
      if (j >= 1 && angle <= amin + 1e-6) continue;
      if (j < copies - 1 && angle >= amax - 1e-6) continue;
      const double elec = (angle + j * sector) * static_cast<double>(pp);
      // Cuts a sector longer than one electrical period: with 5 pole pairs a sample at 80
      // mechanical degrees lies at 400 and is dropped. The small margin keeps end samples that
      // rounding puts just outside. NaN passes both comparisons, so it needs its own test below.
      if (elec < -1e-6 || elec > 360.000001) continue;
      // Sorting needs comparable keys.
      if (std::isnan(elec)) continue;
      // Turning the field vector with its sample position leaves its radial
      // and tangential components as they were; only the sign of the copy
      // (anti-periodic sectors) changes them.
      out.push_back({elec, factor * brT[i], factor * btT[i]});
    }
  }
  // Samples may arrive in any angular order; those at equal angles may come out either way round.
  std::sort(out.begin(), out.end(), [](const Sample& a, const Sample& b) { return a.angle < b.angle; });

  AirgapSamples result;
  result.angleDeg.reserve(out.size());
  result.brT.reserve(out.size());
  result.btT.reserve(out.size());
  for (const Sample& s : out) {
    result.angleDeg.push_back(s.angle);
    result.brT.push_back(s.br);
    result.btT.push_back(s.bt);
  }
  return result;
}

AirgapSamples averageAirgapByAngle(const std::vector<double>& anglesDeg, const std::vector<double>& brT,
                                   const std::vector<double>& btT) {
  if (anglesDeg.empty()) return {};
  requireLength(brT, anglesDeg.size(), "the radial airgap list");
  requireLength(btT, anglesDeg.size(), "the tangential airgap list");

  struct Group {
    double sumBr = 0.0;
    double sumBt = 0.0;
    std::size_t count = 0;
  };
  std::map<double, Group> groups;  // ascending keys
  for (std::size_t i = 0; i < anglesDeg.size(); ++i) {
    const double angle = anglesDeg[i];
    if (std::isnan(angle)) continue;  // a NaN key would break the ordering
    // The exact angle stays the key when it is infinite or too large for the rounding below, and
    // also if reading the text back fails, since from_chars then leaves it untouched.
    double key = angle;
    if (std::isfinite(angle) && std::fabs(angle) < 1e21) {
      // The two-decimal text of the exact value, halves away from zero, read back.
      const std::string text = formatFixed(angle, 2);
      std::from_chars(text.data(), text.data() + text.size(), key);
    }
    Group& g = groups[key];
    g.sumBr += brT[i];
    g.sumBt += btT[i];
    ++g.count;
  }
  AirgapSamples out;
  // A group exists only once a sample has been added, so the count is at least one. A NaN field
  // value spoils the mean of its own angle alone.
  for (const auto& [key, g] : groups) {
    out.angleDeg.push_back(key);
    out.brT.push_back(g.sumBr / static_cast<double>(g.count));
    out.btT.push_back(g.sumBt / static_cast<double>(g.count));
  }
  return out;
}

}  // namespace corvane
