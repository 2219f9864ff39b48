#pragma once
// A spectrum: one bar per harmonic order under a caption, with a tap that
// selects one order and reads its amplitude in a chip.
#include <map>
#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "widgets/charts/harmonic_bar_painter.h"
#include "widgets/painters/painter_host.h"

class QLabel;

namespace corvane {

class HarmonicBarChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kAspect = 1.7;

  explicit HarmonicBarChart(QWidget* parent = nullptr);

  // Every setter rebuilds; the selection survives new data.
  void setData(std::map<int, double> data);
  void setColor(QColor color);
  void setTitle(const QString& title);
  void setYMax(std::optional<double> yMax);
  void setDecimals(int decimals);
  void setPlacement(BarPlacement placement);
  // Orders labelled over `divisor` (harmonicOrderLabel); 1 labels them as they are.
  void setOrderDivisor(int divisor);
  // The bars' area at most this tall (px) however wide the chart; none: the
  // chart's aspect alone.
  void setMaxAreaHeight(std::optional<int> height);

  std::optional<double> yMax() const { return yMax_; }
  std::optional<int> selected() const { return selected_; }
  const std::map<int, double>& data() const { return data_; }
  // The chip's text, empty while nothing is selected.
  QString chipText() const;
  // The painted chart area, for tests and hit positions.
  PainterHost* chartArea() const { return area_; }
  // Selects or clears like a tap at `x` over the chart area.
  void tapAt(double x);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  int areaHeightFor(int width) const;

  std::map<int, double> data_;
  QColor color_;
  QString title_;
  std::optional<double> yMax_;
  int decimals_ = 3;
  std::optional<int> selected_;
  BarPlacement placement_ = BarPlacement::byOrder;
  int orderDivisor_ = 1;
  std::optional<int> maxAreaHeight_;

  QLabel* titleLabel_ = nullptr;
  QLabel* chip_ = nullptr;
  PainterHost* area_ = nullptr;
};

}  // namespace corvane
