#pragma once
// The machine section drawings on transparent images, sampled at positions
// worked out from the geometry, the geometries those tests share, and the
// sweep that paints the degenerate ones.
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QTest>

#include "models/geometry.h"
#include "models/numeric.h"
#include "support/machine_geometries.h"
#include "widgets/painters/image_render.h"
#include "widgets/painters/painter.h"

namespace corvane::testing::section_images {

using corvane::kPi;

inline QImage render(const Painter& p, QSize size) { return renderPainterImage(p, size, Qt::transparent); }

// The pixel whose area holds `pt`.
inline QRgb at(const QImage& img, QPointF pt) { return img.pixel(qRound(pt.x() - 0.5), qRound(pt.y() - 0.5)); }

inline QPointF polar(QPointF centre, double rPx, double angle) {
  return centre + QPointF(std::cos(angle), std::sin(angle)) * rPx;
}

using corvane::testing::outerRotor;

// Where pole j's magnet centre lies, before any skew turn.
inline double poleAngle(const Geometry& g, int j) {
  const double gamma = kPi / g.polePairs;
  return j * gamma - kPi / 2 - (kPi / 2) / g.polePairs;
}

inline double magnetMidRadius(const Geometry& g) { return g.rMagnetOuter() - g.magnetHeightMm / 2; }

// Geometries no drawing may hang or crash on: each change applied to the
// default inner-rotor machine and to outerRotor().
inline std::vector<Geometry> badGeometries() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Geometry> bad;
  const auto with = [&](auto change) { addOnBothRotors(bad, change); };
  with([](Geometry& g) { g.slots = 0; });
  with([](Geometry& g) { g.slots = -3; });
  with([](Geometry& g) { g.slots = 3 * 1000 * 1000; });
  with([](Geometry& g) { g.polePairs = 0; });
  with([](Geometry& g) { g.polePairs = -2; });
  with([](Geometry& g) { g.polePairs = 1000 * 1000; });
  with([&](Geometry& g) {
    g.statorOuterDmm = nan;
    g.statorInnerDmm = nan;
  });
  with([&](Geometry& g) { g.statorInnerDmm = -40; });
  with([&](Geometry& g) { g.statorInnerDmm = g.statorOuterDmm + 10; });
  with([&](Geometry& g) { g.rotorOuterDmm = inf; });
  with([&](Geometry& g) {
    g.magnetArcDeg = nan;
    g.magnetReduction = nan;
  });
  with([&](Geometry& g) {
    g.toothAngleDeg = 90;
    g.slotFilletMm = 1e9;
  });
  with([&](Geometry& g) {
    g.airgapMm = -100;
    g.magnetHeightMm = 1e300;
  });
  with([&](Geometry& g) {
    g.skewSectors = 1000 * 1000;
    g.skewInterSectorAngleDeg = 5;
  });
  with([&](Geometry& g) {
    g.skewSectors = 3;
    g.skewInterSectorAngleDeg = nan;
  });
  with([&](Geometry& g) {
    g.stackLengthMm = 0;
    g.endWindingExtensionMm = -1e9;
  });
  return bad;
}

// A fully transparent image, what a painter that draws nothing leaves.
inline QImage transparentImage(QSize size) {
  QImage empty(size, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::transparent);
  return empty;
}

// Paints every bad geometry with a `SectionPainter(geometry, sector)` on
// empty, tiny, small and negative canvases at the first, a negative and the
// largest sector: none may crash or hang.
template <class SectionPainter>
inline void paintBadGeometries() {
  const std::vector<Geometry> bad = badGeometries();
  const auto start = std::chrono::steady_clock::now();
  QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
  for (const Geometry& g : bad) {
    for (QSizeF size : {QSizeF(0, 0), QSizeF(10, 10), QSizeF(64, 64), QSizeF(-5, 20)}) {
      for (int sector : {0, -1, std::numeric_limits<int>::max()}) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        SectionPainter(g, sector).paint(p, size);
      }
    }
  }
  // A hang guard only, far beyond a loaded machine.
  QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(60));
}

}  // namespace corvane::testing::section_images
