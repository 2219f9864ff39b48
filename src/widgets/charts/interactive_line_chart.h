#pragma once
// x-y curves (LinePainter) under a title, with a legend from two series and
// a tap that selects the nearest point and reads it in a chip.
#include <QWidget>

#include "widgets/charts/line_painter.h"
#include "widgets/painters/painter_host.h"

class QLabel;

namespace corvane {

class InteractiveLineChart : public QWidget {
  Q_OBJECT
 public:
  explicit InteractiveLineChart(LineChartConfig config = {}, QWidget* parent = nullptr);

  // New data; the selection stays by index.
  void setConfig(LineChartConfig config);
  const LineChartConfig& config() const { return config_; }

  LineSelection selection() const { return selection_; }
  // The selection when its point exists in the current series.
  LineSelection shownSelection() const;
  QString chipText() const;  // empty without a shown selection
  PainterHost* plot() const { return plot_; }
  // As a tap at `pos` in the plot's own coordinates.
  void tapAt(QPointF pos);
  int legendItemCount() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  // The legend's height for the chart's width, as its least height.
  void fitLegend();

  LineChartConfig config_;
  LineSelection selection_;
  QLabel* title_;
  QLabel* chip_;
  PainterHost* plot_;
  QWidget* legend_;
  bool legendBuilt_ = false;
};

}  // namespace corvane
