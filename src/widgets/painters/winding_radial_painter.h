#pragma once
// The circular winding diagram: every coil side on its slot and layer, with
// its end connection.
#include <QPointF>
#include <QSizeF>

#include "widgets/painters/winding_painter_base.h"

namespace corvane {

class WindingRadialPainter : public WindingPainterBase {
 public:
  using WindingPainterBase::WindingPainterBase;
  void paint(QPainter& p, const QSizeF& size) const override;
  // Where a side sits: angle slot * 2pi / Q - pi/2 at its layer's radius.
  static QPointF sidePosition(const QSizeF& size, int slots, int slot, int layer);
};

}  // namespace corvane
