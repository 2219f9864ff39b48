#pragma once
// The phasor diagram of each phase's go sides, chained, with the resultant.
#include <vector>

#include <QPointF>

#include "widgets/painters/winding_painter_base.h"

namespace corvane {

class WindingPhasorPainter : public WindingPainterBase {
 public:
  using WindingPainterBase::WindingPainterBase;
  void paint(QPainter& p, const QSizeF& size) const override;

  // Go sides of a phase on a shown path, ascending (single layer: + sides).
  std::vector<int> goSides(int phase) const;
  // Electrical angle of a go side, plus pi for a - side.
  double electricalAngle(int slot) const;
  // Reference angle from phase A's go sides; 0 without any.
  double phaseAngle() const;
  // End of a phase's chain, relative to the centre in screen pixels.
  QPointF chainEnd(int phase, double rp) const;
};

}  // namespace corvane
