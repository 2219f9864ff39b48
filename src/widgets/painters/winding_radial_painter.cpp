/*
 * Draws a winding as a circle with a marker at each coil side and a curve outside the circle
 * joining the two sides of a coil. Both passes of paint() take their points from sidePosition(),
 * so curves end exactly under their markers. The curves come first and the markers cover their
 * ends.
 */
#include "widgets/painters/winding_radial_painter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "models/numeric.h"

namespace corvane {

QPointF WindingRadialPainter::sidePosition(const QSizeF& size, int slots, int slot, int layer) {
  const QPointF o(size.width() / 2, size.height() / 2);
  const double r = std::min(size.width(), size.height()) / 2 - 26;
  // With r = 100 an upper side sits at 96, a lower one at 82 and a single-layer one at 91.
  const double radius = layer < 0 ? r - 18 : layer > 0 ? r - 4 : r - 9;
  // The quarter turn back puts slot 0 at the top, and with y downwards slots run clockwise: slot 3
  // of 12 is at the right. The slot count must not be zero.
  const double a = slot * 2 * kPi / slots - kPi / 2;
  return o + radius * QPointF(std::cos(a), std::sin(a));
}

void WindingRadialPainter::paint(QPainter& p, const QSizeF& size) const {
  const QPointF o(size.width() / 2, size.height() / 2);
  const double r = std::min(size.width(), size.height()) / 2 - 26;
  if (!(r > 0)) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor::fromRgba(kCircle), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(o, r, r);
  const int q = layout_.slots;
  if (q <= 0) return;
  const int paths = layout_.parallelPaths;
  auto ang = [q](int slot) { return slot * 2 * kPi / q - kPi / 2; };
  auto polar = [&](double a, double radius) { return o + radius * QPointF(std::cos(a), std::sin(a)); };
  const std::vector<WindingCoil> coils = windingCoils(layout_);

  for (const WindingCoil& c : coils) {
    const WindingSide& g = c.goSide;
    // The go side alone decides whether the connection is drawn and in which shade.
    if (!visible(g.phase, g.path)) continue;
    const WindingSide& b = c.returnSide;
    QPainterPath curve(sidePosition(size, q, g.slot, g.layer));
    // Each control point lies on its own side's ray, so the curve leaves and enters radially.
    curve.cubicTo(polar(ang(g.slot), 1.34 * r), polar(ang(b.slot), 1.34 * r), sidePosition(size, q, b.slot, b.layer));
    p.setPen(QPen(withAlpha(phaseShade(g.phase, g.path, paths), 0.65), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
  }

  for (const WindingCoil& c : coils) {
    for (const WindingSide* s : {&c.goSide, &c.returnSide}) {
      const QPointF at = sidePosition(size, q, s->slot, s->layer);
      const bool shown = visible(s->phase, s->path);
      p.setPen(Qt::NoPen);
      // Hidden sides keep a marker in a neutral colour, so the slots still read as occupied.
      p.setBrush(shown ? phaseShade(s->phase, s->path, paths) : QColor::fromRgba(kHiddenSide));
      p.drawEllipse(at, 5.5, 5.5);
      p.setPen(QPen(QColor::fromRgba(kSideOutline), 1.0));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(at, 5.5, 5.5);
      if (!shown) continue;
      // A dot marks a positive side, a cross any other.
      if (s->sign > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(at, 1.7, 1.7);
      } else {
        QPen pen(Qt::white, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(at + QPointF(-2.6, -2.6), at + QPointF(2.6, 2.6));
        p.drawLine(at + QPointF(-2.6, 2.6), at + QPointF(2.6, -2.6));
      }
    }
  }
}

}  // namespace corvane
