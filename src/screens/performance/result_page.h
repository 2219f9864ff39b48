#pragma once
// The Performance screen's Map page: the chosen output of the last sweep as a
// contour map over speed and torque.
#include "models/performance_config.h"
#include "widgets/charts/contour_map.h"

class QLabel;

namespace corvane {

class AppState;
template <typename T>
class DropdownField;

class ResultPage : public QWidget {
  Q_OBJECT
 public:
  ResultPage(AppState& state, QWidget* parent = nullptr);
  void refresh(const MapPointList& map);
  DropdownField<PerformanceMapField>* output() const { return output_; }
  QLabel* caption() const { return caption_; }
  ContourMap* map() const { return map_; }

 private:
  AppState& state_;
  MapPointList points_;
  DropdownField<PerformanceMapField>* output_;
  QLabel* caption_;
  ContourMap* map_;
};

}  // namespace corvane
