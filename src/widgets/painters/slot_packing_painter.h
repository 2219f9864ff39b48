#pragma once
// One stator slot as the coil calculation packed it: the outline with its
// opening, the coil-side regions and every conductor as an insulated disc
// with its copper core. Fixed colours of its own; no theme.
#include <QPointF>
#include <QSizeF>

#include "logic/coil_logic.h"
#include "widgets/painters/painter.h"

namespace corvane {

class SlotPackingPainter : public Painter {
 public:
  SlotPackingPainter(CoilResult result, double bareDiaMm, double wireDiaMm)
      : result_(std::move(result)), bareDiaMm_(bareDiaMm), wireDiaMm_(wireDiaMm) {}

  void paint(QPainter& p, const QSizeF& size) const override;
  // By value; a diameter that is not a number always counts as changed.
  bool shouldRepaint(const Painter& old) const override;

  // The slot's frame in screen pixels: scale (px/mm) and the centre of the
  // fitted bounds. Scale 0 when the canvas is smaller than its margins.
  struct Fit {
    double scale = 0.0;
    double centreX = 0.0, centreY = 0.0;  // mm
  };
  static Fit fit(const CoilResult& result, const QSizeF& size);
  static QPointF toScreen(const Fit& f, const QSizeF& size, const Pt& pt);

 private:
  CoilResult result_;
  double bareDiaMm_;
  double wireDiaMm_;
};

}  // namespace corvane
