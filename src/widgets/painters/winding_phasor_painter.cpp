/*
 * Draws a phasor diagram in which the go sides of a phase are unit phasors laid end to end, with a
 * thick line from the centre to the end of the chain. goSides() picks the slots, electricalAngle()
 * turns a slot into an angle, and phaseAngle() gives the rotation that lays phase A's resultant
 * along the positive x axis. chainEnd() repeats the chain arithmetic of paint() without drawing,
 * so the two must change together.
 */
#include "widgets/painters/winding_phasor_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "models/numeric.h"
#include "theme/app_fonts.h"

namespace corvane {

std::vector<int> WindingPhasorPainter::goSides(int phase) const {
  std::vector<int> sides;
  const bool single = layout_.layers == WindingLayers::single;
  for (int s = 0; s < layout_.slots; ++s) {
    if (!hasSlot(layout_, s)) continue;
    if (layout_.phase[s] != phase || !paths_.count(layout_.path[s])) continue;
    if (single && !(layout_.sign[s] > 0)) continue;
    sides.push_back(s);
  }
  return sides;
}

// Mechanical slot angle times pole pairs: with 4 poles and 12 slots, slot 1 lies at 2 x 30 = 60
// degrees, or 240 if its sign is negative.
double WindingPhasorPainter::electricalAngle(int s) const {
  double phi = (layout_.poles / 2.0) * 2 * kPi * s / layout_.slots;
  if (hasSlot(layout_, s) && layout_.sign[s] < 0) phi += kPi;
  return phi;
}

double WindingPhasorPainter::phaseAngle() const {
  // Phase A is read whether or not it is visible, so hiding it does not turn the other phases. The
  // shown paths do count.
  const std::vector<int> sides = goSides(0);
  if (sides.empty()) return 0.0;
  double sx = 0, sy = 0;
  for (int s : sides) {
    sx += std::cos(electricalAngle(s));
    sy += std::sin(electricalAngle(s));
  }
  return std::atan2(sy, sx);
}

QPointF WindingPhasorPainter::chainEnd(int phase, double rp) const {
  const std::vector<int> sides = goSides(phase);
  if (sides.empty()) return {};
  // Steps share 0.9 of the radius, so the chain stays inside the circle even if all phasors align:
  // rp 90 and 3 sides give 27 px each.
  const double l = 0.9 * rp / static_cast<double>(sides.size());
  const double thetaA = phaseAngle();
  QPointF at;
  for (int s : sides) {
    const double a = electricalAngle(s) - thetaA;
    // The sine is negated because screen y grows downwards while angles run anticlockwise.
    at += QPointF(l * std::cos(a), -l * std::sin(a));
  }
  return at;
}

void WindingPhasorPainter::paint(QPainter& p, const QSizeF& size) const {
  const QPointF o(size.width() / 2, size.height() / 2);
  const double rp = std::min(size.width(), size.height()) / 2 - 16;
  if (!(rp > 0)) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor::fromRgba(kCircle), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(o, rp, rp);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kPhasorCentre));
  p.drawEllipse(o, 2.5, 2.5);
  if (layout_.slots <= 0) return;

  const double thetaA = phaseAngle();
  const QFont letterFont = AppFonts::sans(11.5, 700);
  const QFontMetricsF lm(letterFont);
  for (int ph = 0; ph < 3; ++ph) {
    if (!phases_.count(ph)) continue;
    const std::vector<int> sides = goSides(ph);
    if (sides.empty()) continue;
    const double l = 0.9 * rp / static_cast<double>(sides.size());
    const QColor colour = phaseColor(ph);
    QPointF at = o;
    for (int s : sides) {
      const double a = electricalAngle(s) - thetaA;
      const QPointF next = at + QPointF(l * std::cos(a), -l * std::sin(a));
      QPen pen(withAlpha(colour, 0.5), 1.4);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      p.drawLine(at, next);
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(colour, 0.5));
      p.drawEllipse(next, 1.6, 1.6);
      at = next;
    }
    QPen pen(colour, 3.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(o, at);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, 3.5, 3.5);

    const QPointF d = at - o;
    const double len = std::hypot(d.x(), d.y());
    // A chain that closes on the centre has no direction; its letter then goes to the right.
    const QPointF dir = len > 0 ? d / len : QPointF(1, 0);
    const QPointF labelAt = at + 9 * dir;
    const QString letter = phaseLetter(ph);
    p.setFont(letterFont);
    p.setPen(colour);
    p.drawText(QPointF(labelAt.x() - lm.horizontalAdvance(letter) / 2, labelAt.y() - lm.height() / 2 + lm.ascent()),
               letter);
  }
}

}  // namespace corvane
