#pragma once
// A flat box: a fill (plain or a left-to-right gradient), an optional 1-px
// border on all sides or on one edge, and a corner radius.
#include <QColor>
#include <QGradientStops>
#include <QRectF>

class QPainter;

namespace corvane {

struct BoxDecoration {
  enum class Border { none, all, top, bottom };

  QColor fill = Qt::transparent;
  QGradientStops gradient;  // when not empty: horizontal, over the box's width, instead of fill
  Border border = Border::none;
  QColor borderColor = Qt::transparent;
  double radius = 0;

  void paint(QPainter& painter, const QRectF& box) const;
};

}  // namespace corvane
