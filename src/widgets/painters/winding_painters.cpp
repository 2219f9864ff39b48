/*
 * Draws a winding layout in three ways: coils as curves around a circle, slots as a table of
 * cells, and each phase's go sides as a chain of phasors. The circle and the single-layer table
 * take their coils from windingCoils, while the double-layer table and the phasors read the
 * per-slot lists directly, behind hasSlot. The sets of visible phases and paths decide what is
 * coloured, greyed or left out. Nothing is kept between paints, so positions are worked out again
 * from the layout and the canvas size.
 */
#include "widgets/painters/winding_painters.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "models/numeric.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

constexpr QRgb kCircle = 0xFF2A3343;
constexpr QRgb kHiddenSide = 0xFF3A4763;
constexpr QRgb kSideOutline = 0xFF0E141E;
constexpr QRgb kPhasorCentre = 0xFF55648A;
constexpr QRgb kHiddenCell = 0xFF1C2330;
constexpr QRgb kSlotNumber = 0xFF8A96A8;

QColor withAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// The per-slot lists can be shorter than the slot count only in a layout that
// was not computed here; such slots count as missing.
bool hasSlot(const WindingLayout& l, int s) {
  return s >= 0 && s < l.slots && s < static_cast<int>(l.phase.size()) && s < static_cast<int>(l.sign.size()) &&
         s < static_cast<int>(l.path.size());
}

}  // namespace

QColor phaseColor(int phase) {
  static const QRgb colours[3] = {0xFFE0556B, 0xFF35C75A, 0xFF4F8CFF};
  // The index wraps by three, so phase 3 shares the colour of phase 0.
  return QColor::fromRgba(colours[floorMod(phase, 3)]);
}

QString phaseLetter(int phase) {
  static const char* letters[3] = {"A", "B", "C"};
  return QString::fromLatin1(letters[floorMod(phase, 3)]);
}

QColor phaseShade(int phase, int path, int paths) {
  const QColor base = phaseColor(phase);
  if (paths <= 1) return base;
  // Path 1 of 3 gives 1 / 2 x 0.55 = 0.275. The clamp keeps a path number outside the range from
  // pushing a channel past white or below the pure colour.
  const double t = std::clamp(static_cast<double>(path) / (paths - 1) * 0.55, 0.0, 1.0);
  auto mix = [t](int c) { return static_cast<int>(std::lround(c + (255 - c) * t)); };
  return QColor(mix(base.red()), mix(base.green()), mix(base.blue()), base.alpha());
}

std::vector<WindingCoil> windingCoils(const WindingLayout& l) {
  std::vector<WindingCoil> coils;
  const int q = l.slots;
  if (q <= 0) return coils;
  if (l.layers == WindingLayers::single) {
    // In a single layer a coil fills two slots, so only every second slot starts one. With 12
    // slots and a pitch of 5, the coil from slot 10 returns in slot 3.
    for (int i = 0; i < q; i += 2) {
      const int r = floorMod(i + l.coilPitch, q);
      if (!hasSlot(l, i) || !hasSlot(l, r)) continue;
      coils.push_back({{i, 0, l.phase[i], l.sign[i], l.path[i]}, {r, 0, l.phase[i], -l.sign[i], l.path[r]}});
    }
  } else {
    for (int i = 0; i < q; ++i) {
      const int r = floorMod(i + l.coilPitch, q);
      // Here each slot starts a coil in its upper layer. Only the go slot needs list entries,
      // because the return side copies its phase and path from it.
      if (!hasSlot(l, i)) continue;
      coils.push_back({{i, +1, l.phase[i], l.sign[i], l.path[i]}, {r, -1, l.phase[i], -l.sign[i], l.path[i]}});
    }
  }
  return coils;
}

bool WindingPainterBase::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const WindingPainterBase*>(&old);
  return !o || typeid(*o) != typeid(*this) || o->layout_ != layout_ || o->phases_ != phases_ || o->paths_ != paths_;
}

QPointF WindingRadialPainter::sidePosition(const QSizeF& size, int slots, int slot, int layer) {
  const QPointF o(size.width() / 2, size.height() / 2);
  const double r = std::min(size.width(), size.height()) / 2 - 26;
  // The two layers sit on separate rings so that sides sharing a slot do not cover each other. On
  // a 252 px square r is 100, which puts upper sides at 96, lower at 82 and single-layer sides at
  // 91.
  const double radius = layer < 0 ? r - 18 : layer > 0 ? r - 4 : r - 9;
  // The quarter turn puts slot 0 at the top; the slots then run clockwise, as screen y grows
  // downwards.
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

  // The connections are drawn before the sides, so the discs cover the ends of the curves.
  for (const WindingCoil& c : coils) {
    const WindingSide& g = c.goSide;
    // The go side alone decides whether the curve shows; the discs below are tested side by side
    // with their own paths.
    if (!visible(g.phase, g.path)) continue;
    const WindingSide& b = c.returnSide;
    QPainterPath curve(sidePosition(size, q, g.slot, g.layer));
    // Both control points lie outside the circle, each on its own slot's angle, so the curve
    // bulges outwards instead of crossing the middle.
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
      p.setBrush(shown ? phaseShade(s->phase, s->path, paths) : QColor::fromRgba(kHiddenSide));
      p.drawEllipse(at, 5.5, 5.5);
      p.setPen(QPen(QColor::fromRgba(kSideOutline), 1.0));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(at, 5.5, 5.5);
      if (!shown) continue;
      // The usual marks for a conductor seen end on: a dot for a positive side and a cross
      // otherwise.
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

QRectF WindingLinearPainter::cellRect(const QSizeF& size, int slots, int rows, int slot, int row) {
  const double cw = (size.width() - 16) / slots;
  const double rh = (size.height() - 32) / rows;
  // The table keeps 8 px free left and right, 10 above and 22 below, where the slot numbers go.
  // Each cell is inset by 1 px: at 376 px wide with 36 slots, cw is 10 and slot 2 starts at 29, 8
  // px wide.
  return QRectF(slot * cw + 9, row * rh + 11, cw - 2, rh - 2);
}

void WindingLinearPainter::paint(QPainter& p, const QSizeF& size) const {
  const int q = layout_.slots;
  if (q <= 0 || size.width() < 16 || size.height() < 32) return;
  const bool twoRows = layout_.layers == WindingLayers::double_;
  const int rows = twoRows ? 2 : 1;
  const double cw = (size.width() - 16) / q;
  const double rh = (size.height() - 32) / rows;
  const int paths = layout_.parallelPaths;
  p.setRenderHint(QPainter::Antialiasing, true);
  const QFont labelFont = AppFonts::sans(9, 700);
  const QFontMetricsF lm(labelFont);

  struct Cell {
    bool present = false;
    int phase = 0, sign = 1, path = 0;
  };
  std::vector<std::vector<Cell>> cells(rows, std::vector<Cell>(q));
  if (twoRows) {
    for (int i = 0; i < q; ++i) {
      if (hasSlot(layout_, i)) cells[0][i] = {true, layout_.phase[i], layout_.sign[i], layout_.path[i]};
      // The lower side in slot i belongs to the coil that began one pitch earlier, hence the
      // negated sign. With 12 slots and a pitch of 5, slot 2 shows the return of the coil from
      // slot 9.
      const int b = floorMod(i - layout_.coilPitch, q);
      if (hasSlot(layout_, b)) cells[1][i] = {true, layout_.phase[b], -layout_.sign[b], layout_.path[b]};
    }
  } else {
    for (const WindingCoil& c : windingCoils(layout_)) {
      for (const WindingSide* s : {&c.goSide, &c.returnSide}) cells[0][s->slot] = {true, s->phase, s->sign, s->path};
    }
  }

  for (int k = 0; k < rows; ++k) {
    for (int s = 0; s < q; ++s) {
      const Cell& c = cells[k][s];
      // Slots without a coil side, or not described by the lists, leave a gap in the table.
      if (!c.present) continue;
      const QRectF rect = cellRect(size, q, rows, s, k);
      const bool shown = visible(c.phase, c.path);
      p.setPen(Qt::NoPen);
      p.setBrush(shown ? withAlpha(phaseShade(c.phase, c.path, paths), 0.9) : QColor::fromRgba(kHiddenCell));
      p.drawRoundedRect(rect, 3, 3);
      if (!shown) continue;
      // Sign, phase letter and, with several paths, the path counted from 1: a positive side of
      // phase 0 on path 0 of 2 reads +A1.
      QString label = (c.sign < 1 ? QString(QChar(0x2212)) : QStringLiteral("+")) + phaseLetter(c.phase);
      if (paths >= 2) label += QString::number(c.path + 1);
      const double tw = lm.horizontalAdvance(label);
      // A label as wide as its cell or wider is dropped, leaving the colour to tell the phase.
      if (!(tw < cw)) continue;
      const QPointF centre(s * cw + 8 + cw / 2, k * rh + 10 + rh / 2);
      p.setFont(labelFont);
      p.setPen(Qt::white);
      p.drawText(QPointF(centre.x() - tw / 2, centre.y() - lm.height() / 2 + lm.ascent()), label);
    }
  }

  const QFont numberFont = AppFonts::sans(8);
  const QFontMetricsF nm(numberFont);
  p.setFont(numberFont);
  p.setPen(QColor::fromRgba(kSlotNumber));
  for (int i = 0; i < q; i += 3) {
    p.drawText(QPointF(i * cw + 9, size.height() - 18 + nm.ascent()), QString::number(i + 1));
  }
}

std::vector<int> WindingPhasorPainter::goSides(int phase) const {
  std::vector<int> sides;
  const bool single = layout_.layers == WindingLayers::single;
  for (int s = 0; s < layout_.slots; ++s) {
    if (!hasSlot(layout_, s)) continue;
    if (layout_.phase[s] != phase || !paths_.count(layout_.path[s])) continue;
    // A single layer's lists hold both sides of its coils, so only positive slots count as go
    // sides. A double layer's lists describe the go sides alone, whatever their sign.
    if (single && !(layout_.sign[s] > 0)) continue;
    sides.push_back(s);
  }
  return sides;
}

double WindingPhasorPainter::electricalAngle(int s) const {
  // Each slot advances by pole pairs x 360 / slots degrees. With 4 poles and 12 slots that is 60,
  // so slot 1 stands at 60 degrees, or at 240 when its sign is negative. The slot count must not
  // be 0.
  double phi = (layout_.poles / 2.0) * 2 * kPi * s / layout_.slots;
  if (hasSlot(layout_, s) && layout_.sign[s] < 0) phi += kPi;
  return phi;
}

double WindingPhasorPainter::phaseAngle() const {
  // The reference is phase 0 even when that phase is hidden, so switching it off does not turn the
  // other phasors. Path visibility does affect it.
  const std::vector<int> sides = goSides(0);
  if (sides.empty()) return 0.0;
  double sx = 0, sy = 0;
  for (int s : sides) {
    sx += std::cos(electricalAngle(s));
    sy += std::sin(electricalAngle(s));
  }
  // Takes the direction of the vector sum, since averaging angles fails across the wrap: 350 and
  // 10 degrees average to 180, but their sum points to 0.
  return std::atan2(sy, sx);
}

QPointF WindingPhasorPainter::chainEnd(int phase, double rp) const {
  const std::vector<int> sides = goSides(phase);
  if (sides.empty()) return {};
  // The steps together measure 0.9 of the radius, so the chain stays inside the circle and reaches
  // that length only when all sides point the same way. The same arithmetic is used in paint(),
  // and the two must stay in step.
  const double l = 0.9 * rp / static_cast<double>(sides.size());
  const double thetaA = phaseAngle();
  QPointF at;
  for (int s : sides) {
    const double a = electricalAngle(s) - thetaA;
    // Subtracting thetaA turns phase 0's resultant to point right, and the negated sine makes
    // angles run counter-clockwise on screen. The result is an offset from the centre, not a
    // canvas position.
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
    // Each phasor starts where the previous one ended, so the last end point is the tip of the
    // resultant.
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
    // When the sides cancel out there is no direction to follow, so the letter goes to the right
    // of the centre and the division by zero is avoided.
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
