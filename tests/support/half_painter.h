#pragma once
// A painter that fills the left half of its canvas and counts its paints, for
// tests of how painters are rendered and repainted.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include "widgets/painters/painter.h"

namespace corvane::testing {

// Fills the left half in its colour; repaints only when its colour differs.
class HalfPainter : public Painter {
 public:
  explicit HalfPainter(QColor c) : color(c) {}
  void paint(QPainter& p, const QSizeF& size) const override {
    ++paints;
    p.fillRect(QRectF(0, 0, size.width() / 2, size.height()), color);
  }
  bool shouldRepaint(const Painter& old) const override {
    const auto* o = dynamic_cast<const HalfPainter*>(&old);
    return !o || o->color != color;
  }
  QColor color;
  mutable int paints = 0;
};

}  // namespace corvane::testing
