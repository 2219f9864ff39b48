#pragma once
// The slot table: one cell per slot and layer, in its phase colour.
#include <QRectF>
#include <QSizeF>

#include "widgets/painters/winding_painter_base.h"

namespace corvane {

class WindingLinearPainter : public WindingPainterBase {
 public:
  using WindingPainterBase::WindingPainterBase;
  void paint(QPainter& p, const QSizeF& size) const override;
  // The cell of (slot, row) before rounding its corners.
  static QRectF cellRect(const QSizeF& size, int slots, int rows, int slot, int row);
};

}  // namespace corvane
