#pragma once
// The Performance screen's Map page: the chosen output of the last sweep as a
// contour map over speed and torque.
#include "models/performance_config.h"
#include "widgets/charts/contour_map.h"

class QLabel;

namespace corvane {

class PerformanceState;
template <typename T>
class DropdownField;

class ResultPage : public QWidget {
  Q_OBJECT
 public:
  explicit ResultPage(PerformanceState& performance, QWidget* parent = nullptr);
  void refresh(const MapPointList& map);
  DropdownField<PerformanceMapField>* output() const { return output_; }
  QLabel* caption() const { return caption_; }
  ContourMap* map() const { return map_; }

 private:
  PerformanceState& performance_;
  MapPointList points_;
  PastLimitList pastLimit_;  // replaced only when the sweep's list changes
  DropdownField<PerformanceMapField>* output_;
  QLabel* caption_;
  ContourMap* map_;
};

}  // namespace corvane
