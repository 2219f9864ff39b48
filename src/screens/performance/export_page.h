#pragma once
// The Performance screen's Export page: a chip per map field, and the chosen
// fields written as one CSV or as one PNG image each.
#include <cstddef>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "models/performance_config.h"
#include "providers/performance_providers.h"
#include "widgets/charts/contour_map_painter.h"

class QVBoxLayout;

namespace corvane {

class ActionButton;
class Chip;
class PerformanceState;
class ProjectService;
class LinearProgress;
struct ExportItem;

// Renders the map image of one field; renderContourMapPng unless a test
// puts another in.
// `note` is the map's (performanceMapNote), empty for a whole map.
using MapImageRenderer = std::function<QByteArray(PerformanceMapField, const MapPointList&, const QString& note)>;

class ExportPage : public QWidget {
  Q_OBJECT
 public:
  // Not owned: `performance` and `projects` (which shares the files) outlive it.
  ExportPage(PerformanceState& performance, ProjectService& projects, QWidget* parent = nullptr);
  void refresh(const MapPointList& map);
  void setRenderer(MapImageRenderer renderer) { render_ = std::move(renderer); }
  bool isBusy() const { return busy_; }

  ActionButton* allButton() const { return all_; }
  ActionButton* noneButton() const { return none_; }
  const std::vector<Chip*>& chips() const { return chips_; }
  ActionButton* csvButton() const { return csv_; }
  ActionButton* imagesButton() const { return images_; }
  LinearProgress* busyBar() const { return busyBar_; }
  QString subtitle() const { return subtitle_; }

 private:
  void rebuild();
  void exportCsv(MapPointList points, PerformanceMapFieldList fields, QString note);
  void exportMaps(MapPointList points, PerformanceMapFieldList fields, QString note);
  void renderNext(MapPointList points, PerformanceMapFieldList fields, QString note, std::size_t index,
                  std::vector<ExportItem> items);
  void setBusy(bool busy);

  PerformanceState& performance_;
  ProjectService& projects_;
  MapImageRenderer render_;
  PastLimitList pastLimit_;  // the sweep's, for the default renderer
  MapPointList map_;
  QString note_;  // the map's note, as the Map page shows it
  bool busy_ = false;
  QString subtitle_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  ActionButton* all_ = nullptr;
  ActionButton* none_ = nullptr;
  std::vector<Chip*> chips_;
  ActionButton* csv_ = nullptr;
  ActionButton* images_ = nullptr;
  QWidget* busyGap_ = nullptr;
  LinearProgress* busyBar_ = nullptr;
};

}  // namespace corvane
