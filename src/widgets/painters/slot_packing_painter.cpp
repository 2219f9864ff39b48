/*
 * Scales a packed slot to the canvas and draws it in layers. fit() finds the bounds and the scale,
 * toScreen() maps millimetre points through that result, and paint() lays down outline, regions,
 * insulation and copper in that order, so that later layers cover earlier ones. Points that are
 * not finite are skipped, and a zero scale drops the slot but keeps the caption.
 */
#include "widgets/painters/slot_packing_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "theme/app_fonts.h"

namespace corvane {

namespace {

constexpr QRgb kSlotFill = 0xFF101A26;
constexpr QRgb kSlotOutline = 0xFF9AA7BC;
constexpr QRgb kRegionFill = 0xFF15324A;
constexpr QRgb kInsulation = 0xFFEAD9B0;
constexpr QRgb kCopper = 0xFFC8862E;
constexpr QRgb kCaption = 0xFF8A96A8;

bool sameDiameter(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

}  // namespace

bool SlotPackingPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const SlotPackingPainter*>(&old);
  return !o || !(o->result_ == result_) || !sameDiameter(o->bareDiaMm_, bareDiaMm_) ||
         !sameDiameter(o->wireDiaMm_, wireDiaMm_);
}

SlotPackingPainter::Fit SlotPackingPainter::fit(const CoilResult& r, const QSizeF& size) {
  // The bounds start inverted, so the first finite point sets all four; if none comes, the minimum
  // stays above the maximum, which is tested below.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  auto take = [&](const Pt& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  };
  // The outline alone sets the frame when there is one; the regions stand in only when it is
  // empty.
  if (!r.outline.empty()) {
    for (const Pt& p : r.outline) take(p);
  } else {
    for (const Region& region : r.regions)
      for (const Pt& p : region.points) take(p);
  }
  Fit f;
  if (!(minX <= maxX) || !(minY <= maxY)) return f;  // no finite points
  // The 0.1 mm floor keeps a flat or single-point shape from dividing by zero.
  const double spanX = std::max(maxX - minX, 0.1), spanY = std::max(maxY - minY, 0.1);
  // Leaves 18 px free on each side. A slot 10 mm wide and 20 mm high on a 236 x 236 canvas gives
  // min(200 / 10, 200 / 20) = 10 px/mm.
  const double g = std::min((size.width() - 36) / spanX, (size.height() - 36) / spanY);
  if (!(g > 0) || !std::isfinite(g)) return f;
  f.scale = g;
  f.centreX = (minX + maxX) / 2;
  f.centreY = (minY + maxY) / 2;
  return f;
}

QPointF SlotPackingPainter::toScreen(const Fit& f, const QSizeF& size, const Pt& pt) {
  // The y term is subtracted because millimetres count upwards and screen pixels downwards.
  return {size.width() / 2 + (pt.x - f.centreX) * f.scale, size.height() / 2 - (pt.y - f.centreY) * f.scale};
}

void SlotPackingPainter::paint(QPainter& p, const QSizeF& size) const {
  if (size.width() < 36 || size.height() < 36) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  const Fit f = fit(result_, size);
  if (f.scale > 0) {
    auto polygon = [&](const std::vector<Pt>& points) {
      QPainterPath path;
      bool first = true;
      for (const Pt& pt : points) {
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
        const QPointF s = toScreen(f, size, pt);
        if (first) {
          path.moveTo(s);
          first = false;
        } else {
          path.lineTo(s);
        }
      }
      path.closeSubpath();
      return path;
    };
    if (!result_.outline.empty()) {
      const QPainterPath outline = polygon(result_.outline);
      p.fillPath(outline, QColor::fromRgba(kSlotFill));
      p.strokePath(outline, QPen(QColor::fromRgba(kSlotOutline), 2.0));
    }
    for (const Region& region : result_.regions) p.fillPath(polygon(region.points), QColor::fromRgba(kRegionFill));

    // Diameter in mm to radius in px: 1 mm at 10 px/mm gives 5. Negative or non-finite diameters
    // become 0, and that disc is left out.
    const double wireR = std::isfinite(wireDiaMm_) ? std::max(wireDiaMm_, 0.0) / 2 * f.scale : 0.0;
    const double bareR = std::isfinite(bareDiaMm_) ? std::max(bareDiaMm_, 0.0) / 2 * f.scale : 0.0;
    p.setPen(Qt::NoPen);
    for (const PackResult& pack : result_.packs) {
      for (const Pt& c : pack.centres) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        const QPointF s = toScreen(f, size, c);
        if (wireR > 0) {
          p.setBrush(QColor::fromRgba(kInsulation));
          p.drawEllipse(s, wireR, wireR);
        }
        if (bareR > 0) {
          p.setBrush(QColor::fromRgba(kCopper));
          p.drawEllipse(s, bareR, bareR);
        }
      }
    }
  }
  const QFont font = AppFonts::sans(9);
  const QFontMetricsF m(font);
  const QString caption = QStringLiteral("slot opening");
  p.setFont(font);
  p.setPen(QColor::fromRgba(kCaption));
  p.drawText(QPointF(size.width() / 2 - m.horizontalAdvance(caption) / 2, size.height() - 14 + m.ascent()), caption);
}

}  // namespace corvane
