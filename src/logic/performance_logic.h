#pragma once
// The performance sweep's pure logic: the operating points a sweep setting
// generates, the cheap test that drops points before they are solved, the
// test on a solved point and the reduction
// of the solved points to the map over speed and torque.
//
// Current convention: positive id weakens the magnet field. The motoring
// quadrant of amplitude I and advance beta is (id, iq) = (+I |sin beta|,
// I |cos beta|), the same pair a single run in phase-advance mode gives, so a
// sweep point and a single run at the same amplitude and angle hand the solver
// the same currents.
#include <functional>
#include <memory>
#include <vector>

#include "models/json.h"
#include "models/performance_config.h"
#include "models/simulation_result.h"

namespace corvane {

// One operating point to solve; currents in amperes peak.
struct SweepPoint {
  double speedRpm = 0.0;
  double idA = 0.0;
  double iqA = 0.0;
  double peakCurrentA = 0.0;

  friend bool operator==(const SweepPoint&, const SweepPoint&) = default;
};

// A solved point. Only the summary is read by the map.
struct RawSweepResult {
  SweepPoint point;
  std::shared_ptr<const SimulationResult> result;  // never null in a list handed to buildPerformanceMap
};

// One point of the map: speed, signed torque (N·m) and the summary of the
// solution chosen for that speed and torque band.
struct PerformanceMapPoint {
  double speedRpm = 0.0;
  double torqueNm = 0.0;
  SimulationSummary summary;

  friend bool operator==(const PerformanceMapPoint&, const PerformanceMapPoint&) = default;
  // The value the map shows for `field` (efficiency clamped to 0 .. 100).
  double fieldValue(PerformanceMapField field) const;
};

// The torque of a solution: the mechanical average when it is not 0, else the
// airgap average.
double sweepTorqueNm(const SimulationSummary& summary);

// Calls `visit` for every point the settings generate, in generation order,
// without building the list (a setting can describe millions of points).
void forEachSweepPoint(const PerformanceConfig& config, const std::function<void(const SweepPoint&)>& visit);
std::vector<SweepPoint> generateSweepPoints(const PerformanceConfig& config);
// The length of generateSweepPoints(config), counted without building it.
long long countSweepPoints(const PerformanceConfig& config);

// Whether the point is worth solving: a positive current, and (unless the
// phase resistance R is not positive) a DC current estimate within the limit
// and a resistive voltage drop within the peak phase-voltage limit.
bool preFilterSweepPoint(const PerformanceConfig& config, const SweepPoint& point, double phaseResistanceOhm,
                         double dcBusVoltageV);

// Whether a solved point may enter the map: within the peak line-voltage
// limit and the DC current limit.
bool postFilterResult(const PerformanceConfig& config, const SimulationSummary& summary, double dcBusVoltageV);

// The best point of each speed and each of 50 torque bands by the strategy,
// grouped by speed in order of first appearance, bands ascending. Results
// without a result object are passed over.
std::vector<PerformanceMapPoint> buildPerformanceMap(const PerformanceConfig& config,
                                                     const std::vector<RawSweepResult>& results, double dcBusVoltageV);

inline constexpr int kPerformanceMapTorqueBins = 50;

// Helpers of the generation, exposed for tests.
std::vector<QuadrantMode> _quadrants(QuadrantMode mode);
std::vector<double> _sweepValues(const SweepRange& range);
struct SweepCurrents {
  double idA = 0.0;
  double iqA = 0.0;
  friend bool operator==(const SweepCurrents&, const SweepCurrents&) = default;
};
// The (id, iq) pairs of peak current I at advance beta (degrees) in the
// motor quadrant (one pair) or the generator quadrant (two pairs, +id then
// -id); none when |cos beta| I is not positive or for `both`.
std::vector<SweepCurrents> _dqFromPeak(QuadrantMode quadrant, double peakCurrentA, double betaDeg);

}  // namespace corvane
