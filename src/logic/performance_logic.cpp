#include "logic/performance_logic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "logic/coil_logic.h"
#include "logic/waveform_logic.h"
#include "models/numeric.h"

namespace corvane {

namespace {

// The pairs of _dqFromPeak written into `out`; returns how many (0, 1 or 2).
// Allocation-free so that counting a large setting stays cheap.
int dqPairs(QuadrantMode quadrant, double peakCurrentA, double betaDeg, SweepCurrents out[2]) {
  const double beta = betaDeg * kPi / 180.0;
  // cos(pi/2) is 6e-17 in doubles, not 0: an advance of an odd multiple of 90
  // degrees is a pure d-axis current and gives no point, as intended, instead
  // of a point with a q current of a few femtoamperes.
  const bool quarterTurn = std::fabs(std::fmod(betaDeg, 180.0)) == 90.0;
  const double c = quarterTurn ? 0.0 : std::fabs(std::cos(beta)) * peakCurrentA;
  if (!(c > 0.0)) return 0;
  // I |sin beta| equals sqrt(I^2 - c^2) but is computed the way the single
  // run's phase-advance conversion computes id, so the two agree to the bit.
  const double d = std::fabs(std::sin(beta)) * peakCurrentA;
  switch (quadrant) {
    case QuadrantMode::motor:
      out[0] = {+d, +c};
      return 1;
    case QuadrantMode::generator:
      out[0] = {+d, -c};
      out[1] = {-d, -c};
      return 2;
    case QuadrantMode::both:
      return 0;
  }
  return 0;
}

double rmsOf(const SimulationSummary& summary, const SweepPoint& point) {
  return summary.iRmsA > 0.0 ? summary.iRmsA : point.peakCurrentA / std::sqrt(2.0);
}

// What a point of the envelope costs by the strategy; NaN when unknown.
double costOf(ControlStrategy strategy, const RawSweepResult& r) {
  const SimulationSummary& s = r.result->summary;
  switch (strategy) {
    case ControlStrategy::mtpa:
      return rmsOf(s, r.point);
    case ControlStrategy::maxEfficiency:
      return s.totalLossW;
    case ControlStrategy::constantPhaseAdvance:
      return 0.0;
  }
  return 0.0;
}

// The map's sign of a point: a negative iq is the generating quadrant.
double quadrantSign(const RawSweepResult& r) { return r.point.iqA < 0.0 ? -1.0 : 1.0; }  // NaN iq: motoring

// Exact-value grouping key of a speed: +0 and -0 are one speed; a NaN equals
// nothing, not even itself, so it never joins a group.
std::optional<std::uint64_t> speedKey(double speed) {
  if (std::isnan(speed)) return std::nullopt;
  if (speed == 0.0) speed = 0.0;
  return std::bit_cast<std::uint64_t>(speed);
}

}  // namespace

double sweepTorqueNm(const SimulationSummary& summary) {
  return summary.avgMechTorqueNm != 0.0 ? summary.avgMechTorqueNm : summary.avgTorqueNm;
}

double PerformanceMapPoint::fieldValue(PerformanceMapField field) const {
  const SimulationSummary& s = summary;
  switch (field) {
    case PerformanceMapField::efficiency:
      return std::clamp(s.efficiencyPct, 0.0, 100.0);
    case PerformanceMapField::iRms:
      return s.iRmsA;
    case PerformanceMapField::id:
      return s.idA;
    case PerformanceMapField::iq:
      return s.iqA;
    case PerformanceMapField::fluxLinkage:
      return std::sqrt(s.fluxDAvgWb * s.fluxDAvgWb + s.fluxQAvgWb * s.fluxQAvgWb);
    case PerformanceMapField::copperLoss:
      return s.copperLossW;
    case PerformanceMapField::coreLoss:
      return s.coreLossW;
    case PerformanceMapField::magnetLoss:
      return s.magnetLossW;
    case PerformanceMapField::bearingLoss:
      return s.bearingLossW;
    case PerformanceMapField::windageLoss:
      return s.windageLossW;
    case PerformanceMapField::totalLoss:
      return s.totalLossW;
    case PerformanceMapField::ld:
      return s.ldH;
    case PerformanceMapField::lq:
      return s.lqH;
    case PerformanceMapField::torqueRipple:
      return shownTorqueRipplePct(s);
    case PerformanceMapField::shaftPower:
      return s.outputPowerW;
    case PerformanceMapField::dcBusCurrent:
      return s.dcBusCurrentA;
  }
  return 0.0;
}

std::vector<QuadrantMode> _quadrants(QuadrantMode mode) {
  switch (mode) {
    case QuadrantMode::motor:
      return {QuadrantMode::motor};
    case QuadrantMode::generator:
      return {QuadrantMode::generator};
    case QuadrantMode::both:
      return {QuadrantMode::motor, QuadrantMode::generator};
  }
  return {};
}

std::vector<double> _sweepValues(const SweepRange& range) { return range.values(); }

std::vector<SweepCurrents> _dqFromPeak(QuadrantMode quadrant, double peakCurrentA, double betaDeg) {
  SweepCurrents pairs[2];
  const int n = dqPairs(quadrant, peakCurrentA, betaDeg, pairs);
  return std::vector<SweepCurrents>(pairs, pairs + n);
}

void forEachSweepPoint(const PerformanceConfig& config, const std::function<void(const SweepPoint&)>& visit) {
  const std::vector<double> speeds = _sweepValues(config.speedRange);
  const std::vector<QuadrantMode> quadrants = _quadrants(config.quadrant);
  SweepCurrents pairs[2];

  if (config.strategy == ControlStrategy::constantPhaseAdvance) {
    const std::vector<double> currents = _sweepValues(config.peakCurrentRange);
    for (double speed : speeds) {
      for (QuadrantMode q : quadrants) {
        for (double current : currents) {
          if (!(current > 0.0)) continue;
          const int n = dqPairs(q, current, config.constantPhaseAdvanceDeg, pairs);
          for (int k = 0; k < n; ++k) visit({speed, pairs[k].idA, pairs[k].iqA, current});
        }
      }
    }
    return;
  }

  if (config.sweepMode == SweepCurrentMode::peakPhaseAdvance) {
    const std::vector<double> currents = _sweepValues(config.peakCurrentRange);
    const std::vector<double> angles = _sweepValues(config.phaseAdvanceRange);
    for (double speed : speeds) {
      for (QuadrantMode q : quadrants) {
        for (double current : currents) {
          if (!(current > 0.0)) continue;
          for (double beta : angles) {
            const int n = dqPairs(q, current, beta, pairs);
            for (int k = 0; k < n; ++k) visit({speed, pairs[k].idA, pairs[k].iqA, current});
          }
        }
      }
    }
    return;
  }

  const std::vector<double> ids = _sweepValues(config.idRange);
  const std::vector<double> iqs = _sweepValues(config.iqRange);
  for (double speed : speeds) {
    for (QuadrantMode q : quadrants) {
      for (double id : ids) {
        for (double iq : iqs) {
          const bool taken = (q == QuadrantMode::motor && iq > 0.0) || (q == QuadrantMode::generator && iq < 0.0);
          if (taken) visit({speed, id, iq, std::sqrt(id * id + iq * iq)});
        }
      }
    }
  }
}

std::vector<SweepPoint> generateSweepPoints(const PerformanceConfig& config) {
  std::vector<SweepPoint> points;
  forEachSweepPoint(config, [&](const SweepPoint& p) { points.push_back(p); });
  return points;
}

long long countSweepPoints(const PerformanceConfig& config) {
  long long n = 0;
  forEachSweepPoint(config, [&](const SweepPoint&) { ++n; });
  return n;
}

bool preFilterSweepPoint(const PerformanceConfig& config, const SweepPoint& point, double phaseResistanceOhm,
                         double dcBusVoltageV) {
  const double r = phaseResistanceOhm;
  if (point.peakCurrentA <= 0.0) return false;
  if (!(r > 0.0)) return true;  // no resistance known: the resistive tests say nothing
  const double irms = point.peakCurrentA / std::sqrt(2.0);
  const double dcEstimate = 3.0 * (irms * irms) * r / (config.dcBusMarginPct * dcBusVoltageV / 100.0);
  if (dcEstimate > config.maxDcCurrentA) return false;
  if (r * point.peakCurrentA > config.maxPeakPhaseVoltageV(dcBusVoltageV)) return false;
  return true;
}

SweepLimit sweepLimitOf(const PerformanceConfig& config, const SimulationSummary& summary, double dcBusVoltageV) {
  double v = summary.peakFundTerminalLineV;
  if (!(v > 0.0)) v = summary.peakFundEmfLineV;
  if (v > config.maxPeakLineVoltageV(dcBusVoltageV)) return SweepLimit::voltage;
  if (summary.dcBusCurrentA > config.maxDcCurrentA) return SweepLimit::dcCurrent;
  return SweepLimit::none;
}

bool postFilterResult(const PerformanceConfig& config, const SimulationSummary& summary, double dcBusVoltageV) {
  return sweepLimitOf(config, summary, dcBusVoltageV) == SweepLimit::none;
}

namespace {

struct Candidate {
  const RawSweepResult* r;
  double torque;  // |torque|
  double cost;
};

// The candidates of one speed and quadrant that no other dominates, in
// ascending |torque| and list order among equals (all of them unless
// `reduce`).
std::vector<const Candidate*> frontierOf(const std::vector<Candidate>& group, bool reduce) {
  std::vector<const Candidate*> order;
  order.reserve(group.size());
  for (const Candidate& c : group) order.push_back(&c);
  if (!reduce) {
    std::stable_sort(order.begin(), order.end(),
                     [](const Candidate* a, const Candidate* b) { return a->torque < b->torque; });
    return order;
  }
  // Most torque first, then least cost, then list order: each point is
  // dominated by one before it when one of equal torque comes first (it costs
  // no more) or one of more torque costs no more.
  std::stable_sort(order.begin(), order.end(), [](const Candidate* a, const Candidate* b) {
    return a->torque != b->torque ? a->torque > b->torque : a->cost < b->cost;
  });
  std::vector<const Candidate*> kept;
  double leastCostAbove = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < order.size();) {
    const Candidate* first = order[i];
    if (kept.empty() || first->cost < leastCostAbove) kept.push_back(first);
    leastCostAbove = std::min(leastCostAbove, first->cost);
    while (i < order.size() && order[i]->torque == first->torque) ++i;
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace

PerformanceEnvelope buildPerformanceEnvelope(const PerformanceConfig& config,
                                             const std::vector<RawSweepResult>& results, double dcBusVoltageV) {
  PerformanceEnvelope out;
  // Kept results, grouped by exact speed in order of first appearance, then
  // by quadrant (motoring first).
  std::vector<std::vector<Candidate>> groups;
  std::unordered_map<std::uint64_t, std::size_t> groupOf;
  const bool reduce = config.strategy != ControlStrategy::constantPhaseAdvance;
  for (const RawSweepResult& r : results) {
    if (!r.result) continue;
    const SimulationSummary& s = r.result->summary;
    const double torque = sweepTorqueNm(s);
    const SweepLimit limit = sweepLimitOf(config, s, dcBusVoltageV);
    if (limit != SweepLimit::none) {
      out.pastLimit.push_back({r.point.speedRpm, quadrantSign(r) * torque, limit});
      continue;
    }
    const Candidate c{&r, std::fabs(torque), costOf(config.strategy, r)};
    if (std::isnan(c.torque) || std::isnan(c.cost)) continue;
    const auto key = speedKey(r.point.speedRpm);
    const std::size_t quadrant = quadrantSign(r) < 0 ? 1 : 0;
    if (key) {
      auto [it, inserted] = groupOf.try_emplace(*key, groups.size());
      if (inserted) groups.resize(groups.size() + 2);
      groups[it->second + quadrant].push_back(c);
    } else {
      groups.resize(groups.size() + 2);
      groups[groups.size() - 2 + quadrant].push_back(c);
    }
  }
  for (std::size_t g = 0; g < groups.size(); g += 2) {
    // The speed's two quadrants as one list in ascending |torque|.
    std::vector<const Candidate*> speed = frontierOf(groups[g], reduce);
    const std::vector<const Candidate*> generating = frontierOf(groups[g + 1], reduce);
    const auto motoringEnd = static_cast<std::ptrdiff_t>(speed.size());
    speed.insert(speed.end(), generating.begin(), generating.end());
    std::inplace_merge(speed.begin(), speed.begin() + motoringEnd, speed.end(),
                       [](const Candidate* a, const Candidate* b) { return a->torque < b->torque; });
    for (const Candidate* c : speed) {
      const SimulationSummary& s = c->r->result->summary;
      out.points.push_back({c->r->point.speedRpm, quadrantSign(*c->r) * sweepTorqueNm(s), s});
    }
  }
  return out;
}

std::vector<PerformanceMapPoint> buildPerformanceMap(const PerformanceConfig& config,
                                                     const std::vector<RawSweepResult>& results, double dcBusVoltageV) {
  return buildPerformanceEnvelope(config, results, dcBusVoltageV).points;
}

}  // namespace corvane
