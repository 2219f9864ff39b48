#include "widgets/painters/geometry_radial_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>

#include "logic/slot_outline.h"
#include "models/numeric.h"
#include "theme/app_palette.h"
#include "widgets/painters/machine_section.h"
#include "widgets/painters/rounded_poly.h"

namespace corvane {

namespace {

double floorMod(double a, double b) {
  const double r = std::fmod(a, b);
  return r < 0 ? r + b : r;
}

QPainterPath circle(QPointF centre, double radius) {
  QPainterPath p;
  if (radius > 0 && std::isfinite(radius)) p.addEllipse(centre, radius, radius);
  return p;
}

QPainterPath ring(QPointF centre, double r1, double r2) {
  QPainterPath p = circle(centre, r1);
  p.addPath(circle(centre, r2));
  p.setFillRule(Qt::OddEvenFill);
  return p;
}

}  // namespace

// --- Radial section ------------------------------------------------------------

double GeometryRadialPainter::scaleFor(const Geometry& g, const QSizeF& size) {
  const double fit =
      g.isOuterRotor() ? std::max(g.rotorOuterDmm, g.effectiveStatorOuterDmm()) : g.effectiveStatorOuterDmm();
  const double avail = std::min(size.width(), size.height()) / 2 - 6;
  const double s = avail / (fit / 2);
  // A canvas smaller than the margin would give a negative scale.
  if (!(avail > 0) || !(fit > 0) || !std::isfinite(s) || !(s > 0)) return 0;
  return s;
}

int GeometryRadialPainter::drawnSector() const {
  return std::clamp(skewSector_, 0, std::max(0, geometry_.skewSectors - 1));
}

bool GeometryRadialPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const GeometryRadialPainter*>(&old);
  return !o || !(o->geometry_ == geometry_) || o->skewSector_ != skewSector_;
}

namespace {

// What lies behind the stator (an outer rotor's shaft, an inner rotor's bore
// air) and the stator's iron ring.
void paintStatorRing(QPainter& p, const Geometry& g, QPointF m, double s) {
  const double rStatorOut = g.effectiveStatorOuterDmm() / 2;
  if (g.isOuterRotor())
    p.fillPath(circle(m, g.rShaft() * s), QColor::fromRgba(shaftColour()));
  else
    p.fillPath(circle(m, g.rBore() * s), QColor::fromRgba(MachineColors::air));
  p.fillPath(ring(m, rStatorOut * s, g.rStatorIronIn() * s), QColor::fromRgba(MachineColors::statorIron));
}

// Each slot's copper, its corners rounded as the slot outline has them, and
// its opening's air from the bore to the tip line.
void paintSlots(QPainter& p, const Geometry& g, QPointF m, double s) {
  const int q = g.slots;
  if (q <= 0 || q > kMaxDrawnCount) return;
  const SlotOutline slot = slotOutline(g);
  const std::array<double, 6> radii = slot.cornerRadii(s);
  const QColor copper = QColor::fromRgba(MachineColors::copper), air = QColor::fromRgba(MachineColors::air);
  for (int i = 0; i < q; ++i) {
    const double theta = SlotOutline::centreAngle(i, q);
    std::vector<QPointF> poly;
    for (const SlotCorner& c : slot.corners()) {
      const double a = c.angle(theta);
      poly.push_back(m + QPointF(std::cos(a), std::sin(a)) * (c.r * s));
    }
    p.fillPath(roundedPoly(poly, std::vector<double>(radii.begin(), radii.end())), copper);
    QPainterPath opening;
    const std::vector<Pt> open = slot.openingPolygon(theta);
    opening.moveTo(m + QPointF(open[0].x, open[0].y) * s);
    for (std::size_t k = 1; k < open.size(); ++k) opening.lineTo(m + QPointF(open[k].x, open[k].y) * s);
    opening.closeSubpath();
    p.fillPath(opening, air);
  }
}

// The stator's outer and inner circles.
void strokeStatorOutlines(QPainter& p, const Geometry& g, QPointF m, double s) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor::fromRgba(MachineColors::outline), 1));
  p.drawPath(circle(m, g.effectiveStatorOuterDmm() / 2 * s));
  p.drawPath(circle(m, g.rStatorIronIn() * s));
  p.setPen(Qt::NoPen);
}

// The poles' angles: `gamma` the pole pitch, `mu` the first pole's offset.
struct PolePitch {
  double gamma, mu;
};

PolePitch polePitch(int polePairs) { return {kPi / polePairs, -(kPi / 2) / polePairs}; }

// The rotor iron out to its surface profile, pole by pole, less its inner
// hole, and the profile's outline.
void paintRotorSurface(QPainter& p, const Geometry& g, QPointF m, double s) {
  const PolePitch pitch = polePitch(g.polePairs);
  QPainterPath outline;
  for (int j = 0; j <= 360; ++j) {
    const double t = j * 2 * kPi / 360 - kPi / 2;
    double psi = floorMod(t + kPi / 2 - pitch.mu, pitch.gamma);
    if (psi > pitch.gamma / 2) psi -= pitch.gamma;
    double r = g.rotorSurfaceAt(psi);
    if (!std::isfinite(r)) r = g.rRotorOuter();
    const QPointF point = m + QPointF(std::cos(t), std::sin(t)) * (r * s);
    if (j == 0)
      outline.moveTo(point);
    else
      outline.lineTo(point);
  }
  outline.closeSubpath();
  p.fillPath(outline.subtracted(circle(m, g.rRotorIronIn() * s)), QColor::fromRgba(MachineColors::rotorIron));
  p.strokePath(outline, QPen(QColor::fromRgba(MachineColors::outline), 1));
}

// Every pole's magnet, its section turned to the pole, in alternating colours.
void paintMagnets(QPainter& p, const Geometry& g, QPointF m, double s) {
  const PolePitch pitch = polePitch(g.polePairs);
  const std::vector<Pt> section = g.magnetSection();
  const QColor even = QColor::fromRgba(MachineColors::magnetEven), odd = QColor::fromRgba(MachineColors::magnetOdd);
  for (int j = 0; j < 2 * g.polePairs; ++j) {
    const double alpha = j * pitch.gamma - kPi / 2 + pitch.mu;
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    QPainterPath magnet;
    bool first = true;
    for (const Pt& v : section) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
      const QPointF w = m + QPointF(v.x * ca - v.y * sa, v.x * sa + v.y * ca) * s;
      if (first)
        magnet.moveTo(w);
      else
        magnet.lineTo(w);
      first = false;
    }
    magnet.closeSubpath();
    p.fillPath(magnet, j % 2 == 0 ? even : odd);
  }
}

}  // namespace

void GeometryRadialPainter::paint(QPainter& p, const QSizeF& size) const {
  const Geometry& g = geometry_;
  const double s = scaleFor(g, size);
  if (s <= 0) return;
  const bool outer = g.isOuterRotor();
  const QPointF m(size.width() / 2, size.height() / 2);
  const double rBore = g.rBore(), rShaft = g.rShaft();
  if (!allFinite({rBore, g.rStatorYokeIn(), g.rStatorIronIn(), g.effectiveStatorOuterDmm() / 2, rShaft,
                  g.rMagnetOuter(), g.rRotorOuter(), g.rRotorIronIn()}))
    return;

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  paintStatorRing(p, g, m, s);
  paintSlots(p, g, m, s);
  strokeStatorOutlines(p, g, m, s);

  // The rotor, turned to the skew sector drawn.
  const bool rotated = g.skewSectors > 1;
  if (rotated) {
    const double angle = g.skewAngleMechRad(drawnSector());
    p.save();
    if (std::isfinite(angle)) {
      p.translate(m);
      p.rotate(angle * 180 / kPi);
      p.translate(-m);
    }
  }
  // An outer rotor: the air behind the whole magnet ring, so that nothing of
  // the page shows between neighbouring magnets.
  if (outer) p.fillPath(ring(m, rBore * s, g.rMagnetOuter() * s), QColor::fromRgba(MachineColors::air));
  if (g.polePairs > 0 && 2 * static_cast<long long>(g.polePairs) <= kMaxDrawnCount) {
    paintRotorSurface(p, g, m, s);
    paintMagnets(p, g, m, s);
  }
  p.fillPath(circle(m, rShaft * s), QColor::fromRgba(shaftColour()));
  // An outer rotor: the airgap ring.
  if (outer)
    p.fillPath(ring(m, rBore * s, (g.rMagnetOuter() - g.magnetHeightMm) * s), QColor::fromRgba(MachineColors::air));

  if (rotated) p.restore();
  p.restore();
}

}  // namespace corvane
