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

// The limit a solved point runs past: the peak line-voltage limit first,
// then the DC current limit; none when it is within both.
enum class SweepLimit { none, voltage, dcCurrent };
SweepLimit sweepLimitOf(const PerformanceConfig& config, const SimulationSummary& summary, double dcBusVoltageV);

// Whether a solved point may enter the map: within the peak line-voltage
// limit and the DC current limit.
bool postFilterResult(const PerformanceConfig& config, const SimulationSummary& summary, double dcBusVoltageV);

// A solved point the map leaves out because it runs past a limit, where it
// lies (torque signed as the map's) and which limit.
struct PastLimitPoint {
  double speedRpm = 0.0;
  double torqueNm = 0.0;
  SweepLimit limit = SweepLimit::voltage;
  friend bool operator==(const PastLimitPoint&, const PastLimitPoint&) = default;
};

// The solved points the map shows and those it leaves out past a limit.
struct PerformanceEnvelope {
  std::vector<PerformanceMapPoint> points;
  std::vector<PastLimitPoint> pastLimit;
};

// The envelope of the solved points that are within the limits, speed by
// speed (in order of first appearance) and quadrant by quadrant, each
// speed's points in ascending |torque| (list order among equals).
//
// MTPA and maximum efficiency take the best points over the whole advance
// (or id, iq) range: a point stays unless another of its speed and quadrant
// gives at least its |torque| at no more cost, rms current for MTPA, total
// loss for maximum efficiency (more torque for less loss is more
// efficient), and is better in one of the two. Of two points equal in both
// the earlier stays. A point that another dominates is an operating point
// the drive would never choose: the other one's current vector, scaled
// down to this torque, costs less still. So the map holds no islands of
// poor points among good ones. Constant phase advance keeps every point:
// the sweep holds only the strategy's own.
//
// Results without a result object, or with a torque or cost that is not a
// number, are passed over; results past a limit go to `pastLimit`.
PerformanceEnvelope buildPerformanceEnvelope(const PerformanceConfig& config,
                                             const std::vector<RawSweepResult>& results, double dcBusVoltageV);
// The envelope's points alone.
std::vector<PerformanceMapPoint> buildPerformanceMap(const PerformanceConfig& config,
                                                     const std::vector<RawSweepResult>& results, double dcBusVoltageV);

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
