#pragma once
// Performance map points for the contour map's tests: single points, a small
// lattice and a sweep-like envelope, and a guard that puts the palette back.
#include <memory>
#include <utility>
#include <vector>

#include "logic/performance_logic.h"
#include "theme/app_colors.h"
#include "widgets/charts/contour_grid_cache.h"

namespace corvane::testing {

inline PerformanceMapPoint at(double speed, double torque, double efficiency) {
  PerformanceMapPoint p{speed, torque, {}};
  p.summary.efficiencyPct = efficiency;
  p.summary.totalLossW = 10 * speed / 1000 + torque;
  return p;
}

inline MapPointList list(std::vector<PerformanceMapPoint> points) {
  return std::make_shared<const std::vector<PerformanceMapPoint>>(std::move(points));
}

// A 6 x 5 lattice over 1000..6000 rpm and 0..40 N·m.
inline MapPointList lattice() {
  std::vector<PerformanceMapPoint> pts;
  for (int s = 0; s < 6; ++s)
    for (int t = 0; t < 5; ++t) pts.push_back(at(1000 + 1000 * s, 10 * t, 80 + s + t));
  return list(std::move(pts));
}

// A sweep-like envelope: torque bands shrinking with speed above the base
// speed, efficiency peaking in the middle, losses growing with both.
inline MapPointList envelope() {
  std::vector<PerformanceMapPoint> pts;
  for (int s = 0; s < 24; ++s) {
    const double speed = 500 + 250 * s;
    const double maxTorque = speed < 3000 ? 40 : 40 * 3000 / speed;
    for (int t = 0; t < 14; ++t) {
      const double torque = 1 + (maxTorque - 1) * t / 13;
      PerformanceMapPoint p{speed, torque, {}};
      const double x = (speed - 3500) / 3000, y = (torque - 15) / 25;
      p.summary.efficiencyPct = 95.5 - 9 * x * x - 12 * y * y - 3 * x * y;
      p.summary.totalLossW = 40 + 0.02 * speed + 0.9 * torque * torque + 0.00003 * speed * torque * 10;
      pts.push_back(p);
    }
  }
  return list(std::move(pts));
}

// Restores the palette a test started with, whatever it switched to.
struct PaletteGuard {
  AppPalette saved = AppColors::palette();
  ~PaletteGuard() { AppColors::setPalette(saved); }
};

}  // namespace corvane::testing
