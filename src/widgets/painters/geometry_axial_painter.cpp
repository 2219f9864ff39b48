/*
 * Draws the side section of the machine, scaled to fit the canvas and centred in it. layoutFor
 * turns the millimetre sizes into one scale and a few pixel anchors, and paint passes that Layout
 * to helpers that fill the radial bands, add the end-winding bundles and outline the skew sectors,
 * in that order, before it draws the axis on top. Each helper checks its own inputs, so an
 * unusable radius or count drops only the part it belongs to, while an invalid layout draws
 * nothing at all.
 */
#include "widgets/painters/geometry_axial_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "models/number_text.h"
#include "models/numeric.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "theme/app_palette.h"
#include "widgets/painters/machine_section.h"

namespace corvane {

// --- Axial section -------------------------------------------------------------

bool GeometryAxialPainter::shouldRepaint(const Painter& old) const {
  // The cast is null for a painter of another type, and the test for that comes first so that `o`
  // is not dereferenced then.
  const auto* o = dynamic_cast<const GeometryAxialPainter*>(&old);
  return !o || !(o->geometry_ == geometry_) || o->coilPitch_ != coilPitch_;
}

// The scale is the smaller of the two that fit the stack with both end windings across and the
// largest diameter down, with 18 px kept free on every side. For a 436 × 236 canvas, a 60 mm
// stack, 20 mm end windings and a 100 mm diameter these are 400 / 100 = 4 and 200 / 100 = 2, so 2
// px per mm is used. The drawing is then 200 px wide, and the stack starts at (400 - 200) / 2 + 18
// + 40 = 158.
GeometryAxialPainter::Layout GeometryAxialPainter::layoutFor(const QSizeF& size) const {
  const Geometry& g = geometry_;
  Layout l;
  const double len = g.stackLengthMm;
  const double ew = g.endWindingAxialMm(coilPitch_);
  const double height = g.isOuterRotor() ? std::max(g.rotorOuterDmm, g.effectiveStatorOuterDmm()) : g.statorOuterDmm;
  const double w = size.width(), h = size.height();
  const double d = std::min((w - 36) / (2 * ew + len), (h - 36) / height);
  // A zero size gives an infinite or NaN scale, which the first test catches. The canvas is tested
  // as well, since a negative width over a negative length would give a positive scale.
  if (!allFinite({len, ew, height, d}) || !(d > 0) || w <= 36 || h <= 36) return l;
  l.valid = true;
  l.scale = d;
  l.stackLeft = (w - 36 - (2 * ew + len) * d) / 2 + 18 + ew * d;
  l.axisY = h / 2;
  l.bundleWidth = ew * d;
  return l;
}

QString GeometryAxialPainter::sectorLabel(int i) const {
  const int n = geometry_.skewSectors;
  // Angles are counted from the middle of the stack. Dividing by 2.0 keeps the half steps of an
  // even count: four sectors 10° apart get -15, -5, 5 and 15.
  const double v = (i - (n - 1) / 2.0) * geometry_.skewInterSectorAngleDeg;
  return QString::fromStdString(formatFixedShown(v, 1)) + QStringLiteral(" elec°");
}

namespace {

using Layout = GeometryAxialPainter::Layout;

// The radial bands over the stack, mirrored about the axis, from the stator's
// outside in to the shaft.
void paintBands(QPainter& p, const Geometry& g, const Layout& l) {
  const double d = l.scale, x0 = l.stackLeft, yc = l.axisY;
  const double len = g.stackLengthMm;
  // Paints one band twice, above and below the axis, and takes its radii in either order. With the
  // axis at y = 118 and 2 px per mm, radii 10 and 30 fill y from 58 to 98 and from 138 to 178.
  const auto mirrorFill = [&](double r1, double r2, QRgb colour) {
    if (!allFinite({r1, r2})) return;
    const double lo = std::min(r1, r2), hi = std::max(r1, r2);
    const QColor c = QColor::fromRgba(colour);
    p.fillRect(QRectF(QPointF(x0, yc - hi * d), QPointF(x0 + len * d, yc - lo * d)), c);
    p.fillRect(QRectF(QPointF(x0, yc + lo * d), QPointF(x0 + len * d, yc + hi * d)), c);
  };
  if (!g.isOuterRotor()) {
    mirrorFill(g.rStatorYokeIn(), g.effectiveStatorOuterDmm() / 2, MachineColors::statorIron);
    mirrorFill(g.rBore(), g.rStatorYokeIn(), MachineColors::copper);
    mirrorFill(g.rMagnetOuter(), g.rBore(), MachineColors::air);
    mirrorFill(g.rRotorOuter(), g.rMagnetOuter(), MachineColors::magnetEven);
    mirrorFill(g.rotorInnerDmm / 2, g.rRotorOuter(), MachineColors::rotorIron);
  } else {
    mirrorFill(g.rStatorIronIn(), g.rStatorYokeIn(), MachineColors::statorIron);
    mirrorFill(g.rStatorYokeIn(), g.rBore(), MachineColors::copper);
    mirrorFill(g.rBore(), g.rBore() + g.airgapMm, MachineColors::air);
    mirrorFill(g.rBore() + g.airgapMm, g.rMagnetOuter(), MachineColors::magnetEven);
    mirrorFill(g.rRotorIronIn(), g.rRotorOuter(), MachineColors::rotorIron);
  }
  // Starting at radius 0, the two halves meet on the axis and leave no gap.
  mirrorFill(0, g.rShaft(), shaftColour());
}

// One end-winding bundle filling `r`, its two corners away from the stack
// (the left ones when `roundLeft`) rounded.
QPainterPath bundlePath(const QRectF& r, bool roundLeft) {
  // Capped at half of each side so that the two rounded corners cannot overlap: a bundle 10 px
  // wide gets a radius of 5 instead of 7.
  const double rad = std::min({7.0, r.width() / 2, r.height() / 2});
  QPainterPath path;
  if (roundLeft) {
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + rad, r.top());
    // Qt counts arc angles counter-clockwise from three o'clock. This outline runs
    // counter-clockwise and so sweeps by +90; the right-hand one runs clockwise and sweeps by -90.
    path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 90, 90);
    path.lineTo(r.left(), r.bottom() - rad);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 180, 90);
    path.lineTo(r.right(), r.bottom());
  } else {
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - rad, r.top());
    path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    path.lineTo(r.right(), r.bottom() - rad);
    path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
    path.lineTo(r.left(), r.bottom());
  }
  path.closeSubpath();
  return path;
}

// End-winding bundles over the slot zone, past both ends of the stack,
// rounded on their outer corners.
void paintEndWindings(QPainter& p, const Geometry& g, const Layout& l) {
  const double d = l.scale, x0 = l.stackLeft, yc = l.axisY, gw = l.bundleWidth;
  const double len = g.stackLengthMm;
  const double z1 = std::min(g.rBore(), g.rStatorYokeIn()), z2 = std::max(g.rBore(), g.rStatorYokeIn());
  if (!allFinite({z1, z2}) || !(gw > 0)) return;
  const QColor copper = QColor::fromRgba(MachineColors::copper);
  for (int side : {-1, 1}) {
    // On the upper side the larger radius has the smaller y and on the lower side the larger one,
    // so top and bottom are sorted anew for each.
    const double yA = yc + side * z1 * d, yB = yc + side * z2 * d;
    const double top = std::min(yA, yB), bottom = std::max(yA, yB);
    const QRectF left(QPointF(x0 - gw, top), QPointF(x0, bottom));
    const QRectF right(QPointF(x0 + len * d, top), QPointF(x0 + len * d + gw, bottom));
    p.fillPath(bundlePath(left, true), copper);
    p.fillPath(bundlePath(right, false), copper);
  }
}

// The skew sectors as outlined slices over the magnets, each lifted by its
// mechanical angle, divided across the stack and labelled with its angle.
void paintSkewSectors(QPainter& p, const GeometryAxialPainter& section, const Layout& l) {
  const Geometry& g = section.geometry();
  const double d = l.scale, x0 = l.stackLeft, yc = l.axisY;
  const double len = g.stackLengthMm;
  const int n = g.skewSectors;
  if (n <= 1 || n > kMaxDrawnCount) return;
  const QFont font = AppFonts::sans(9);
  const QFontMetricsF fm(font);
  p.setFont(font);
  const double rOuter = g.effectiveStatorOuterDmm() / 2;
  for (int i = 0; i < n; ++i) {
    const double v = (i - (n - 1) / 2.0) * g.skewInterSectorAngleDeg;
    // Pole pairs divide the electrical angle into the mechanical one; with none the result is not
    // finite and the offset falls to 0. At 5 pole pairs, 15 electrical degrees are 3 mechanical
    // ones and shift the edges by 0.24 mm times the scale. Using the magnitude treats both ends of
    // the stack alike.
    const double mech = std::abs(v / g.polePairs);
    const double offset = std::isfinite(mech) ? mech * 0.08 * d : 0;
    const double left = x0 + len * d * i / n, right = x0 + len * d * (i + 1) / n;
    const double yTop = yc - g.rMagnetOuter() * d - offset;
    const double yBottom = yc - g.rBore() * d + offset;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(MachineColors::skewOutline, 0.85), 1.2));
    // Which of the two edges lies higher depends on the radii and the offset, so the rectangle is
    // normalised before it is drawn.
    p.drawRect(QRectF(QPointF(left, yTop), QPointF(right, yBottom)).normalized());
    if (i > 0) {
      p.setPen(QPen(withOpacity(MachineColors::skewDivider, 0.7), 1));
      p.drawLine(QPointF(left, yc - rOuter * d), QPointF(left, yc + rOuter * d));
    }
    // Each label stays over its own sector, centred, so that none runs
    // into its neighbour's or past the stack over the end winding: the
    // long form where it fits, else the number alone, else none.
    const double room = right - left - 4;
    QString label = section.sectorLabel(i);
    // The six characters cut off are the " elec°" that sectorLabel appends, so "-15.0 elec°"
    // becomes "-15.0°".
    if (fm.horizontalAdvance(label) > room) label = label.left(label.size() - 6) + QStringLiteral("\u00b0");
    if (fm.horizontalAdvance(label) > room) continue;
    const QSizeF ls = fm.size(Qt::TextSingleLine, label);
    p.setPen(QColor::fromRgba(MachineColors::skewLabel));
    p.drawText(QRectF(QPointF((left + right - ls.width()) / 2, yTop - ls.height() - 2), ls),
               Qt::AlignLeft | Qt::AlignTop, label);
  }
}

}  // namespace

void GeometryAxialPainter::paint(QPainter& p, const QSizeF& size) const {
  const Layout l = layoutFor(size);
  // Returning before save() leaves the painter's state untouched and the save and restore calls
  // paired.
  if (!l.valid) return;
  const double x0 = l.stackLeft, yc = l.axisY, gw = l.bundleWidth;
  const double len = geometry_.stackLengthMm;

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  paintBands(p, geometry_, l);
  paintEndWindings(p, geometry_, l);
  paintSkewSectors(p, *this, l);
  // The axis.
  p.setPen(QPen(withOpacity(MachineColors::axisLine, 0.4), 1));
  // The line runs 8 px past each bundle, which stays within the 18 px margin.
  p.drawLine(QPointF(x0 - gw - 8, yc), QPointF(x0 + len * l.scale + gw + 8, yc));
  p.restore();
}

}  // namespace corvane
