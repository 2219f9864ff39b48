/*
 * Draws the machine in two views: a cross-section seen along the shaft and a side section mirrored
 * about it. Both work in the same way: a scale in pixels per millimetre is derived from the
 * canvas, unusable sizes end the paint early, and the parts are then filled in an order where
 * later ones cover earlier ones. The radial view relies on this most, as it lays slots over the
 * stator ring, slot openings over the slots and magnets over the rotor iron. The small helpers at
 * the top turn radii into paths and keep values that are not finite away from them.
 */
#include "widgets/painters/geometry_painters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "logic/slot_outline.h"
#include "models/number_text.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Counts beyond this are not drawn element by element (a project may hold
// anything; no drawing loops for ever).
constexpr int kMaxDrawnCount = 4096;

// The opacity multiplies the alpha the colour already has, so 0.5 on a half-transparent colour
// leaves about a quarter.
QColor argb(QRgb c, double opacity = 1.0) {
  QColor q = QColor::fromRgba(c);
  q.setAlphaF(static_cast<float>(q.alphaF() * opacity));
  return q;
}

bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// std::fmod takes the sign of the dividend, while the folding of angles below needs a result from
// 0 up to b. For a = -1 and b = 4, fmod gives -1 and this gives 3. The divisor must be positive.
double floorMod(double a, double b) {
  const double r = std::fmod(a, b);
  return r < 0 ? r + b : r;
}

// A radius that is zero, negative or not finite gives an empty path, so filling it draws nothing.
QPainterPath circle(QPointF centre, double radius) {
  QPainterPath p;
  if (radius > 0 && std::isfinite(radius)) p.addEllipse(centre, radius, radius);
  return p;
}

// The odd-even rule leaves the area inside both circles unfilled, so the radii may come in either
// order. If one of them gives an empty circle, the other is filled as a whole disc.
QPainterPath ring(QPointF centre, double r1, double r2) {
  QPainterPath p = circle(centre, r1);
  p.addPath(circle(centre, r2));
  p.setFillRule(Qt::OddEvenFill);
  return p;
}

}  // namespace

// Builds a closed outline from the corners that roundCorners returns. Each one is reached by a
// straight line to its `from` point; a rounded one then curves to `to` with the corner itself as
// the control point. Closing the path draws the edge from the last corner back to the first, and
// without corners the path stays empty.
QPainterPath roundedPoly(const std::vector<QPointF>& points, const std::vector<double>& radii) {
  std::vector<Pt> pts;
  pts.reserve(points.size());
  for (const QPointF& q : points) pts.push_back({q.x(), q.y()});
  const auto qt = [](Pt p) { return QPointF(p.x, p.y); };
  QPainterPath path;
  bool first = true;
  for (const RoundedCorner& c : roundCorners(pts, radii)) {
    if (first)
      path.moveTo(qt(c.from));
    else
      path.lineTo(qt(c.from));
    first = false;
    if (c.rounded) path.quadTo(qt(c.corner), qt(c.to));
  }
  if (!first) path.closeSubpath();
  return path;
}

// --- Radial section ------------------------------------------------------------

double GeometryRadialPainter::scaleFor(const Geometry& g, const QSizeF& size) {
  const double fit =
      g.isOuterRotor() ? std::max(g.rotorOuterDmm, g.effectiveStatorOuterDmm()) : g.effectiveStatorOuterDmm();
  // Half the shorter side less a 6 px margin is the room for the outer radius. On a 412 × 500
  // canvas that is 200 px, so a diameter of 100 mm gives 200 / 50 = 4 px per mm. A result of 0
  // tells paint to draw nothing.
  const double avail = std::min(size.width(), size.height()) / 2 - 6;
  const double s = avail / (fit / 2);
  // A canvas smaller than the margin would give a negative scale.
  if (!(avail > 0) || !(fit > 0) || !std::isfinite(s) || !(s > 0)) return 0;
  return s;
}

int GeometryRadialPainter::drawnSector() const {
  // The inner max keeps the upper bound from falling below 0 when there are no sectors, as
  // std::clamp requires its bounds in order. With four sectors, a selection of 7 becomes 3.
  return std::clamp(skewSector_, 0, std::max(0, geometry_.skewSectors - 1));
}

bool GeometryRadialPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const GeometryRadialPainter*>(&old);
  // The sector is compared as it was given, before drawnSector clamps it.
  return !o || !(o->geometry_ == geometry_) || o->skewSector_ != skewSector_;
}

// Works from the stator inwards in layers: background, iron ring, slots, outlines, then the rotor
// with its magnets, the shaft and, for an outer rotor, the airgap. The order matters because the
// fills overlap.
void GeometryRadialPainter::paint(QPainter& p, const QSizeF& size) const {
  const Geometry& g = geometry_;
  const double s = scaleFor(g, size);
  if (s <= 0) return;
  const bool outer = g.isOuterRotor();
  const QPointF m(size.width() / 2, size.height() / 2);
  const double rBore = g.rBore(), rYoke = g.rStatorYokeIn(), rIronIn = g.rStatorIronIn();
  const double rStatorOut = g.effectiveStatorOuterDmm() / 2;
  const double rShaft = outer ? g.statorInnerDmm / 2 : g.rotorInnerDmm / 2;
  // Checked before save(), so that leaving here keeps the painter's state as it was. It also lets
  // the rotor outline below fall back on rRotorOuter() as a finite radius.
  if (!finite({rBore, rYoke, rIronIn, rStatorOut, rShaft, g.rMagnetOuter(), g.rRotorOuter(), g.rRotorIronIn()})) return;

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);

  // Background.
  if (outer)
    p.fillPath(circle(m, g.statorInnerDmm / 2 * s), argb(MachineColors::shaft));
  else
    p.fillPath(circle(m, rBore * s), argb(MachineColors::air));

  // Stator iron ring.
  p.fillPath(ring(m, rStatorOut * s, rIronIn * s), argb(MachineColors::statorIron));

  // Slots.
  const int q = g.slots;
  if (q > 0 && q <= kMaxDrawnCount) {
    // The outline is computed once and only turned to each slot's centre angle in the loop. The
    // corner radii are requested for scale s because the polygon they round is built in pixels.
    const SlotOutline slot = slotOutline(g);
    const std::array<double, 6> radii = slot.cornerRadii(s);
    const double rT = slot.rTip;
    // Half the opening width, taken as an arc at the bore, gives the half angle: a 3 mm opening at
    // a 50 mm bore is 1.5 / 50 = 0.03 rad to each side.
    const double beta = (g.slotOpeningMm / 2) / rBore;
    const QColor copper = argb(MachineColors::copper), air = argb(MachineColors::air);
    for (int i = 0; i < q; ++i) {
      const double theta = SlotOutline::centreAngle(i, q);
      std::vector<QPointF> poly;
      for (const SlotCorner& c : slot.corners()) {
        const double a = c.angle(theta);
        poly.push_back(m + QPointF(std::cos(a), std::sin(a)) * (c.r * s));
      }
      p.fillPath(roundedPoly(poly, std::vector<double>(radii.begin(), radii.end())), copper);
      const auto polar = [&](double r, double a) { return m + QPointF(std::cos(a), std::sin(a)) * (r * s); };
      QPainterPath opening;
      // The opening spans the same angles at the bore and at the tip radius. It is filled after
      // the copper so that air covers any copper beneath it.
      opening.moveTo(polar(rBore, theta - beta));
      opening.lineTo(polar(rBore, theta + beta));
      opening.lineTo(polar(rT, theta + beta));
      opening.lineTo(polar(rT, theta - beta));
      opening.closeSubpath();
      p.fillPath(opening, air);
    }
  }

  // Stator outlines.
  p.setBrush(Qt::NoBrush);
  // With the brush off, drawPath strokes the circles without filling over the slots. The pen is
  // switched off again afterwards.
  p.setPen(QPen(argb(MachineColors::outline), 1));
  p.drawPath(circle(m, rStatorOut * s));
  p.drawPath(circle(m, rIronIn * s));
  p.setPen(Qt::NoPen);

  // The rotor, turned to the skew sector drawn.
  const bool rotated = g.skewSectors > 1;
  if (rotated) {
    const double angle = g.skewAngleMechRad(drawnSector());
    // Saved even when the angle turns out unusable, because the matching restore below depends on
    // `rotated` alone.
    p.save();
    if (std::isfinite(angle)) {
      // Shifting the centre to the origin and back makes the turn happen about the middle of the
      // machine. QPainter::rotate takes degrees, hence the conversion from radians.
      p.translate(m);
      p.rotate(angle * 180 / kPi);
      p.translate(-m);
    }
  }

  const int pp = g.polePairs;
  // Doubled in 64 bits, since a huge pole-pair count would overflow an int before the limit is
  // applied. At most 2048 pole pairs are drawn.
  const bool polesDrawable = pp > 0 && 2 * static_cast<long long>(pp) <= kMaxDrawnCount;
  if (outer) {
    // The air behind the whole magnet ring, so that nothing of the page
    // shows between neighbouring magnets.
    p.fillPath(ring(m, rBore * s, g.rMagnetOuter() * s), argb(MachineColors::air));
  }

  // Rotor surface.
  if (polesDrawable) {
    // The angle of one pole is gamma, as 2·pp poles share the full turn, and mu is minus half of
    // it. Both the surface and the magnets below use this pair, which keeps each magnet on the
    // middle of its pole.
    const double gamma = kPi / pp;
    const double mu = -(kPi / 2) / pp;
    QPainterPath outline;
    for (int j = 0; j <= 360; ++j) {
      const double t = j * 2 * kPi / 360 - kPi / 2;
      // Folds the direction t into an angle from the nearest pole centre, between -gamma/2 and
      // gamma/2. With 4 pole pairs gamma is 45° and mu is -22.5°: at j = 10, t is -80°, the sum is
      // 32.5°, and folding gives -12.5°.
      double psi = floorMod(t + kPi / 2 - mu, gamma);
      if (psi > gamma / 2) psi -= gamma;
      double r = g.rotorSurfaceAt(psi);
      if (!std::isfinite(r)) r = g.rRotorOuter();
      const QPointF point = m + QPointF(std::cos(t), std::sin(t)) * (r * s);
      if (j == 0)
        outline.moveTo(point);
      else
        outline.lineTo(point);
    }
    outline.closeSubpath();
    // The inside of the iron is cut out for the fill only; the stroke that follows uses the uncut
    // outline and so marks just the outer surface.
    p.fillPath(outline.subtracted(circle(m, g.rRotorIronIn() * s)), argb(MachineColors::rotorIron));
    p.strokePath(outline, QPen(argb(MachineColors::outline), 1));

    // Magnets.
    const std::vector<Pt> section = g.magnetSection();
    const QColor even = argb(MachineColors::magnetEven), odd = argb(MachineColors::magnetOdd);
    for (int j = 0; j < 2 * pp; ++j) {
      // The centre of pole j, where the folded angle above is 0. With 4 pole pairs the first lies
      // at -112.5° and the next at -67.5°.
      const double alpha = j * gamma - kPi / 2 + mu;
      const double ca = std::cos(alpha), sa = std::sin(alpha);
      QPainterPath magnet;
      bool first = true;
      for (const Pt& v : section) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
        // Turns the section point by alpha about the machine's centre, then scales it to pixels.
        // One section, with its x axis along the pole's centre line, therefore serves all magnets.
        const QPointF w = m + QPointF(v.x * ca - v.y * sa, v.x * sa + v.y * ca) * s;
        if (first)
          magnet.moveTo(w);
        else
          magnet.lineTo(w);
        first = false;
      }
      magnet.closeSubpath();
      // The number of magnets is even, so the two colours alternate all the way round without two
      // equal neighbours where the ring closes.
      p.fillPath(magnet, j % 2 == 0 ? even : odd);
    }
  }

  // Shaft.
  p.fillPath(circle(m, rShaft * s), argb(MachineColors::shaft));

  // Outer rotor: the airgap ring.
  if (outer) p.fillPath(ring(m, rBore * s, (g.rMagnetOuter() - g.magnetHeightMm) * s), argb(MachineColors::air));

  // The turn stays active through the shaft and airgap fills, which are circles about the same
  // centre and look the same at any angle.
  if (rotated) p.restore();
  p.restore();
}

// --- Axial section -------------------------------------------------------------

bool GeometryAxialPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const GeometryAxialPainter*>(&old);
  return !o || !(o->geometry_ == geometry_) || o->coilPitch_ != coilPitch_;
}

// Fits the stack plus two end windings into the width and the largest diameter into the height,
// less 18 px per side. For 536 × 336 px, an 80 mm stack, 10 mm end windings and 150 mm diameter,
// the candidates are 5 and 2 px per mm. The smaller wins, and the stack starts at (500 - 200) / 2
// + 18 + 20 = 188.
GeometryAxialPainter::Layout GeometryAxialPainter::layoutFor(const QSizeF& size) const {
  const Geometry& g = geometry_;
  Layout l;
  const double len = g.stackLengthMm;
  const double ew = g.endWindingAxialMm(coilPitch_);
  const double height = g.isOuterRotor() ? std::max(g.rotorOuterDmm, g.effectiveStatorOuterDmm()) : g.statorOuterDmm;
  const double w = size.width(), h = size.height();
  const double d = std::min((w - 36) / (2 * ew + len), (h - 36) / height);
  // On failure the Layout goes back with its defaults, `valid` still false, and paint stops there.
  if (!finite({len, ew, height, d}) || !(d > 0) || w <= 36 || h <= 36) return l;
  l.valid = true;
  l.scale = d;
  l.stackLeft = (w - 36 - (2 * ew + len) * d) / 2 + 18 + ew * d;
  l.axisY = h / 2;
  l.bundleWidth = ew * d;
  return l;
}

QString GeometryAxialPainter::sectorLabel(int i) const {
  const int n = geometry_.skewSectors;
  // Measured from the middle of the stack, so the angles are symmetric: three sectors 8° apart get
  // -8, 0 and 8.
  const double v = (i - (n - 1) / 2.0) * geometry_.skewInterSectorAngleDeg;
  return QString::fromStdString(formatFixedShown(v, 1)) + QStringLiteral(" elec°");
}

void GeometryAxialPainter::paint(QPainter& p, const QSizeF& size) const {
  const Geometry& g = geometry_;
  const Layout l = layoutFor(size);
  if (!l.valid) return;
  const double d = l.scale, x0 = l.stackLeft, yc = l.axisY, gw = l.bundleWidth;
  const double len = g.stackLengthMm;
  const bool outer = g.isOuterRotor();
  // The shaft fills the bore of whichever part sits inside, the stator for an outer rotor and the
  // rotor otherwise.
  const double rShaft = outer ? g.statorInnerDmm / 2 : g.rotorInnerDmm / 2;

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  // Sorting the radii keeps the rectangles upright whichever way round they are given, and a
  // radius that is not finite skips this band alone.
  const auto mirrorFill = [&](double r1, double r2, QRgb colour) {
    if (!finite({r1, r2})) return;
    const double lo = std::min(r1, r2), hi = std::max(r1, r2);
    const QColor c = argb(colour);
    p.fillRect(QRectF(QPointF(x0, yc - hi * d), QPointF(x0 + len * d, yc - lo * d)), c);
    p.fillRect(QRectF(QPointF(x0, yc + lo * d), QPointF(x0 + len * d, yc + hi * d)), c);
  };
  if (!outer) {
    mirrorFill(g.rStatorYokeIn(), g.effectiveStatorOuterDmm() / 2, MachineColors::statorIron);
    mirrorFill(g.rBore(), g.rStatorYokeIn(), MachineColors::copper);
    mirrorFill(g.rMagnetOuter(), g.rBore(), MachineColors::air);
    mirrorFill(g.rRotorOuter(), g.rMagnetOuter(), MachineColors::magnetEven);
    mirrorFill(g.rotorInnerDmm / 2, g.rRotorOuter(), MachineColors::rotorIron);
  } else {
    mirrorFill(g.statorInnerDmm / 2, g.rStatorYokeIn(), MachineColors::statorIron);
    mirrorFill(g.rStatorYokeIn(), g.rBore(), MachineColors::copper);
    mirrorFill(g.rBore(), g.rBore() + g.airgapMm, MachineColors::air);
    mirrorFill(g.rBore() + g.airgapMm, g.rMagnetOuter(), MachineColors::magnetEven);
    mirrorFill(g.rRotorIronIn(), g.rRotorOuter(), MachineColors::rotorIron);
  }
  mirrorFill(0, rShaft, MachineColors::shaft);

  // End-winding bundles over the slot zone, past both ends of the stack,
  // rounded on their outer corners.
  const double z1 = std::min(g.rBore(), g.rStatorYokeIn()), z2 = std::max(g.rBore(), g.rStatorYokeIn());
  if (finite({z1, z2}) && gw > 0) {
    const QColor copper = argb(MachineColors::copper);
    for (int side : {-1, 1}) {
      const double yA = yc + side * z1 * d, yB = yc + side * z2 * d;
      const double top = std::min(yA, yB), bottom = std::max(yA, yB);
      const QRectF left(QPointF(x0 - gw, top), QPointF(x0, bottom));
      const QRectF right(QPointF(x0 + len * d, top), QPointF(x0 + len * d + gw, bottom));
      const auto bundle = [&](const QRectF& r, bool roundLeft) {
        // Limiting the radius to half of each side leaves room for both rounded corners on a
        // narrow or flat bundle.
        const double rad = std::min({7.0, r.width() / 2, r.height() / 2});
        QPainterPath path;
        if (roundLeft) {
          path.moveTo(r.right(), r.top());
          path.lineTo(r.left() + rad, r.top());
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
        p.fillPath(path, copper);
      };
      bundle(left, true);
      bundle(right, false);
    }
  }

  // Skew sectors.
  const int n = g.skewSectors;
  // A single sector has no skew to show and gets no outline.
  if (n > 1 && n <= kMaxDrawnCount) {
    const QFont font = AppFonts::sans(9);
    const QFontMetricsF fm(font);
    p.setFont(font);
    const double rOuter = g.effectiveStatorOuterDmm() / 2;
    for (int i = 0; i < n; ++i) {
      const double v = (i - (n - 1) / 2.0) * g.skewInterSectorAngleDeg;
      const double mech = std::abs(v / g.polePairs);
      // The shift grows with the mechanical angle, by 0.08 mm per degree before scaling: 20
      // electrical degrees at 4 pole pairs are 5 mechanical ones and give 0.4 mm.
      const double offset = std::isfinite(mech) ? mech * 0.08 * d : 0;
      const double left = x0 + len * d * i / n, right = x0 + len * d * (i + 1) / n;
      const double yTop = yc - g.rMagnetOuter() * d - offset;
      const double yBottom = yc - g.rBore() * d + offset;
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(argb(MachineColors::skewOutline, 0.85), 1.2));
      p.drawRect(QRectF(QPointF(left, yTop), QPointF(right, yBottom)).normalized());
      // The first sector starts at the end of the stack, so n sectors need only n - 1 dividers.
      if (i > 0) {
        p.setPen(QPen(argb(MachineColors::skewDivider, 0.7), 1));
        p.drawLine(QPointF(left, yc - rOuter * d), QPointF(left, yc + rOuter * d));
      }
      const QString label = sectorLabel(i);
      const QSizeF ls = fm.size(Qt::TextSingleLine, label);
      p.setPen(argb(MachineColors::skewLabel));
      // The label sits 2 px in from the sector's left edge and 2 px above yTop, so it moves up
      // with the sector's offset.
      p.drawText(QRectF(QPointF(left + 2, yTop - ls.height() - 2), ls), Qt::AlignLeft | Qt::AlignTop, label);
    }
  }

  // Axis.
  p.setPen(QPen(argb(MachineColors::axisLine, 0.4), 1));
  // Drawn last so that it stays visible over the shaft and the bands.
  p.drawLine(QPointF(x0 - gw - 8, yc), QPointF(x0 + len * d + gw + 8, yc));
  p.restore();
}

}  // namespace corvane
