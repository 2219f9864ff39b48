// The machine section painters rendered to images and sampled at positions
// computed here from the geometry (no golden images): the fit margin for both
// topologies, copper in slot 0, alternating magnet colours, the shaft, the
// rotor turned to a skew sector, air behind an outer rotor's magnet ring, the
// axial bands and end-winding bundles, the skew labels, roundedPoly's limit,
// the repaint decision, and degenerate geometries and canvases.
#include <chrono>
#include <cmath>
#include <limits>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "theme/app_fonts.h"
#include "widgets/painters/geometry_axial_painter.h"
#include "widgets/painters/geometry_radial_painter.h"
#include "widgets/painters/machine_section.h"
#include "widgets/painters/rounded_poly.h"
#include "widgets/painters/image_render.h"

using namespace corvane;

namespace {

constexpr double kPi = 3.14159265358979323846;

QImage render(const Painter& p, QSize size) { return renderPainterImage(p, size, Qt::transparent); }

QRgb at(const QImage& img, QPointF pt) { return img.pixel(qRound(pt.x() - 0.5), qRound(pt.y() - 0.5)); }

QPointF polar(QPointF centre, double rPx, double angle) {
  return centre + QPointF(std::cos(angle), std::sin(angle)) * rPx;
}

Geometry outerRotor() {
  Geometry g;
  g.topology = MotorTopology::outerRotor;
  g.statorInnerDmm = 60;
  g.toothDepthMm = 20;
  g.rotorOuterDmm = 140;
  return g;
}

// Where pole j's magnet centre lies, before any skew turn.
double poleAngle(const Geometry& g, int j) {
  const double gamma = kPi / g.polePairs;
  return j * gamma - kPi / 2 - (kPi / 2) / g.polePairs;
}

double magnetMidRadius(const Geometry& g) { return g.rMagnetOuter() - g.magnetHeightMm / 2; }

}  // namespace

class GeometryPaintersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void radialSamplesBothTopologies() {
    struct Case {
      const char* name;
      Geometry g;
      QRgb outermost;  // just inside the outermost circle
    };
    Geometry breadloaf;
    breadloaf.magnetType = MagnetType::breadloaf;
    const Case cases[] = {{"inner", Geometry{}, MachineColors::statorIron},
                          {"breadloaf", breadloaf, MachineColors::statorIron},
                          {"outer", outerRotor(), MachineColors::rotorIron}};
    const QSize size(420, 300);  // the shorter side is the height
    const QPointF m(210, 150);
    for (const Case& c : cases) {
      const Geometry& g = c.g;
      QVERIFY2(!g.validationError(), c.name);
      const QImage img = render(GeometryRadialPainter(g, 0), size);
      const double s = GeometryRadialPainter::scaleFor(g, QSizeF(size));
      const double outer = 150 - 6;
      // The outermost circle lies 6 px inside the shorter side.
      const double fit =
          g.isOuterRotor() ? std::max(g.rotorOuterDmm, g.effectiveStatorOuterDmm()) : g.effectiveStatorOuterDmm();
      QCOMPARE(s * fit / 2, outer);
      QVERIFY2(at(img, polar(m, outer - 2.5, -kPi / 2 + 0.3)) == c.outermost, c.name);
      QVERIFY2(qAlpha(at(img, polar(m, outer + 2.5, -kPi / 2 + 0.3))) == 0, c.name);
      // Copper at slot 0's mid-depth, half a slot pitch clockwise of the top.
      const double theta0 = 2 * kPi / g.slots * 0.5 - kPi / 2;
      QVERIFY2(at(img, polar(m, (g.rBore() + g.rStatorYokeIn()) / 2 * s, theta0)) == MachineColors::copper, c.name);
      // Even magnet colour at pole 0, odd at pole 1, even again at pole 2.
      for (int j = 0; j < 3; ++j) {
        const QRgb want = j % 2 == 0 ? MachineColors::magnetEven : MachineColors::magnetOdd;
        QVERIFY2(at(img, polar(m, magnetMidRadius(g) * s, poleAngle(g, j))) == want, c.name);
      }
      // The shaft (or the stator's central hole) at the centre.
      QVERIFY2(at(img, m) == MachineColors::shaft, c.name);
    }
  }

  void skewedSectorTurnsTheRotorOnly() {
    Geometry g;
    g.skewSectors = 3;
    g.skewInterSectorAngleDeg = 40;  // sector 2: +40 elec = +20 mech degrees
    const QSize size(400, 400);
    const QPointF m(200, 200);
    const double s = GeometryRadialPainter::scaleFor(g, QSizeF(size));
    struct Case {
      int sector;
      double turn;
    };
    for (const Case& c : {Case{2, g.skewAngleMechRad(2)}, Case{0, g.skewAngleMechRad(0)},
                          Case{9, g.skewAngleMechRad(2)}, Case{-4, g.skewAngleMechRad(0)}}) {
      const GeometryRadialPainter painter(g, c.sector);
      QCOMPARE(painter.drawnSector(), c.sector < 0 ? 0 : std::min(c.sector, 2));
      const QImage img = render(painter, size);
      for (int j = 0; j < 2; ++j) {
        const QRgb want = j % 2 == 0 ? MachineColors::magnetEven : MachineColors::magnetOdd;
        QCOMPARE(at(img, polar(m, magnetMidRadius(g) * s, poleAngle(g, j) + c.turn)), want);
      }
      // The stator stays: copper in slot 0 where it always is.
      const double theta0 = 2 * kPi / g.slots * 0.5 - kPi / 2;
      QCOMPARE(at(img, polar(m, (g.rBore() + g.rStatorYokeIn()) / 2 * s, theta0)), MachineColors::copper);
    }
    // 20 degrees are far enough that the unturned sample of the middle of
    // the inter-pole gap now falls on a magnet.
    const QImage turned = render(GeometryRadialPainter(g, 2), size);
    const QImage plain = render(GeometryRadialPainter(g, 1), size);  // middle sector: no turn
    const QPointF gap = polar(m, magnetMidRadius(g) * s, poleAngle(g, 0) + kPi / g.polePairs / 2);
    QVERIFY(at(plain, gap) != at(turned, gap));
  }

  void outerRotorShowsAirBetweenMagnets() {
    const Geometry g = outerRotor();
    const QSize size(400, 400);
    const QPointF m(200, 200);
    const double s = GeometryRadialPainter::scaleFor(g, QSizeF(size));
    const double gap = poleAngle(g, 0) + kPi / g.polePairs / 2;  // between pole 0 and pole 1
    // Between neighbouring magnets the air colour, in either theme's page.
    QCOMPARE(at(render(GeometryRadialPainter(g, 0), size), polar(m, magnetMidRadius(g) * s, gap)), MachineColors::air);
    // The airgap between stator and magnets is air too.
    QCOMPARE(at(render(GeometryRadialPainter(g, 0), size), polar(m, (g.rBore() + g.airgapMm / 2) * s, 0.1)),
             MachineColors::air);
  }

  void axialBandsAndBundles() {
    struct Case {
      const char* name;
      Geometry g;
    };
    const Case cases[] = {{"inner", Geometry{}}, {"outer", outerRotor()}};
    const QSize size(700, 400);
    for (const Case& c : cases) {
      const Geometry& g = c.g;
      const GeometryAxialPainter painter(g, 5);
      const QImage img = render(painter, size);
      const auto l = painter.layoutFor(QSizeF(size));
      QVERIFY(l.valid);
      const double d = l.scale, x0 = l.stackLeft, yc = l.axisY;
      QCOMPARE(yc, 200.0);
      QCOMPARE(l.bundleWidth, g.endWindingAxialMm(5) * d);
      const double xMid = x0 + g.stackLengthMm * d / 2;
      const auto sample = [&](double x, double r) { return at(img, QPointF(x, yc - r * d)); };
      const auto mirrored = [&](double x, double r) { return at(img, QPointF(x, yc + r * d)); };
      struct Band {
        double r1, r2;
        QRgb colour;
      };
      std::vector<Band> bands;
      if (!g.isOuterRotor()) {
        bands = {{g.rStatorYokeIn(), g.effectiveStatorOuterDmm() / 2, MachineColors::statorIron},
                 {g.rBore(), g.rStatorYokeIn(), MachineColors::copper},
                 {g.rRotorOuter(), g.rMagnetOuter(), MachineColors::magnetEven},
                 {g.rotorInnerDmm / 2, g.rRotorOuter(), MachineColors::rotorIron},
                 {0, g.rotorInnerDmm / 2, MachineColors::shaft}};
      } else {
        bands = {{g.statorInnerDmm / 2, g.rStatorYokeIn(), MachineColors::statorIron},
                 {g.rStatorYokeIn(), g.rBore(), MachineColors::copper},
                 {g.rBore() + g.airgapMm, g.rMagnetOuter(), MachineColors::magnetEven},
                 {g.rRotorIronIn(), g.rRotorOuter(), MachineColors::rotorIron},
                 {0, g.statorInnerDmm / 2, MachineColors::shaft}};
      }
      for (const Band& b : bands) {
        if (b.r1 == b.r2) continue;  // an outer rotor's stator has no iron below its slots
        QVERIFY2(sample(xMid, (b.r1 + b.r2) / 2) == b.colour, c.name);
        QVERIFY2(mirrored(xMid, (b.r1 + b.r2) / 2) == b.colour, c.name);
      }
      // End-winding bundles over the slot zone beyond both ends, nothing beyond them.
      const double zone = (g.rBore() + g.rStatorYokeIn()) / 2;
      const double g0 = l.bundleWidth;
      for (double x : {x0 - g0 / 2, x0 + g.stackLengthMm * d + g0 / 2}) {
        QVERIFY2(sample(x, zone) == MachineColors::copper, c.name);
        QVERIFY2(mirrored(x, zone) == MachineColors::copper, c.name);
      }
      QVERIFY2(qAlpha(sample(x0 - g0 - 3, zone)) == 0, c.name);
      QVERIFY2(qAlpha(sample(x0 - g0 / 2, g.effectiveStatorOuterDmm() / 2 - 1)) == 0 || g.isOuterRotor(), c.name);
      // The rotor band does not extend past the stack.
      QVERIFY2(qAlpha(sample(x0 - 3, (bands[3].r1 + bands[3].r2) / 2)) == 0, c.name);
    }
  }

  void skewSectorsOnTheAxialSection() {
    struct Label {
      int sectors;
      double angle;
      int sector;
      const char* text;
    };
    const Label labels[] = {
        {.sectors = 3, .angle = 10, .sector = 0, .text = "-10.0 elec°"},
        {.sectors = 3, .angle = 10, .sector = 1, .text = "0.0 elec°"},
        {.sectors = 3, .angle = 10, .sector = 2, .text = "10.0 elec°"},
        {.sectors = 2, .angle = 7.5, .sector = 0, .text = "-3.8 elec°"},
        {.sectors = 2, .angle = 7.5, .sector = 1, .text = "3.8 elec°"},
        {.sectors = 4, .angle = 1, .sector = 3, .text = "1.5 elec°"},
    };
    for (const Label& c : labels) {
      Geometry g;
      g.skewSectors = c.sectors;
      g.skewInterSectorAngleDeg = c.angle;
      QCOMPARE(GeometryAxialPainter(g, 5).sectorLabel(c.sector), QString::fromUtf8(c.text));
    }
    // One sector: no outline, divider or label, whatever the angle.
    const QSize size(700, 400);
    Geometry one;
    one.skewInterSectorAngleDeg = 25;
    QCOMPARE(render(GeometryAxialPainter(one, 5), size), render(GeometryAxialPainter(Geometry{}, 5), size));
    // Several: the angle shows.
    Geometry three = one;
    three.skewSectors = 3;
    Geometry threeOther = three;
    threeOther.skewInterSectorAngleDeg = 5;
    const QImage a = render(GeometryAxialPainter(three, 5), size);
    QVERIFY(a != render(GeometryAxialPainter(one, 5), size));
    QVERIFY(a != render(GeometryAxialPainter(threeOther, 5), size));
    // A divider at the left edge of sector 1, across the stator, outside the bands' colours.
    const auto l = GeometryAxialPainter(three, 5).layoutFor(QSizeF(size));
    const double x = l.stackLeft + three.stackLengthMm * l.scale / 3;
    const QImage plain = render(GeometryAxialPainter(one, 5), size);
    const QPoint onDivider(qRound(x - 0.5), qRound(l.axisY - three.rStatorYokeIn() * l.scale - 3));
    QVERIFY(a.pixel(onDivider) != plain.pixel(onDivider));
  }

  void roundedPolyLimits() {
    // A 10 x 10 square.
    const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
      double radius;
      QPointF start;  // where corner 0 starts, on the edge from corner 3
    };
    for (const Case& c : {Case{0, {0, 0}}, Case{2, {0, 2}}, Case{5, {0, 5}}, Case{100, {0, 5}}}) {
      const QPainterPath path = roundedPoly(square, {c.radius, c.radius, c.radius, c.radius});
      QCOMPARE(QPointF(path.elementAt(0)), c.start);
      // Never past the middle of any edge: the path stays inside the square
      // and passes through the edge midpoints when limited.
      QVERIFY(QRectF(0, 0, 10, 10).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(path.boundingRect()));
      if (c.radius >= 5) {
        for (QPointF mid : {QPointF(5, 0), QPointF(10, 5), QPointF(5, 10), QPointF(0, 5)}) {
          bool found = false;
          for (int i = 0; i < path.elementCount(); ++i)
            found = found || QLineF(QPointF(path.elementAt(i)), mid).length() < 1e-9;
          QVERIFY(found);
        }
      }
    }
    // A long and a short edge: each rounding limited by its own edges.
    const std::vector<QPointF> thin = {{0, 0}, {100, 0}, {100, 4}, {0, 4}};
    const QPainterPath path = roundedPoly(thin, {10, 10, 10, 10});
    QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 2));  // half of the 4-px edge
    // Degenerate: no points, repeated points, missing radii.
    QVERIFY(roundedPoly({}, {}).isEmpty());
    // Corner 1 repeats corner 0: its incoming edge is too short to round.
    const QPainterPath dup = roundedPoly({{1, 1}, {1, 1}, {5, 1}}, {0, 3});
    QCOMPARE(dup.elementCount(), 1 + 1 + 2 + 1 + 1);  // move, line, quad (2), line, close
    QCOMPARE(QPointF(dup.elementAt(1)), QPointF(1, 1));
    QCOMPARE(QPointF(dup.elementAt(3)), QPointF(3, 1));
  }

  void repaintOnlyWhenTheInputsDiffer() {
    Geometry g;
    Geometry other = g;
    other.airgapMm = 0.9;
    Geometry nan = g;
    nan.airgapMm = std::nan("");
    struct Case {
      PainterPtr next, old;
      bool repaint;
    };
    const auto radial = [](const Geometry& x, int k) { return std::make_shared<GeometryRadialPainter>(x, k); };
    const auto axial = [](const Geometry& x, int k) { return std::make_shared<GeometryAxialPainter>(x, k); };
    const Case cases[] = {
        {radial(g, 0), radial(Geometry{}, 0), false},  // equal by value, another object
        {radial(g, 1), radial(g, 0), true},           {radial(other, 0), radial(g, 0), true},
        {radial(nan, 0), radial(nan, 0), true},  // NaN is unequal to itself
        {axial(g, 5), axial(Geometry{}, 5), false},   {axial(g, 6), axial(g, 5), true},
        {axial(other, 5), axial(g, 5), true},         {radial(g, 5), axial(g, 5), true},
    };
    for (const Case& c : cases) QCOMPARE(c.next->shouldRepaint(*c.old), c.repaint);
  }

  void degenerateInputDrawsSafely() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Geometry> bad;
    const auto with = [&](auto change) {
      Geometry g;
      change(g);
      bad.push_back(g);
      Geometry o = outerRotor();
      change(o);
      bad.push_back(o);
    };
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
    const auto start = std::chrono::steady_clock::now();
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (const Geometry& g : bad) {
      for (QSizeF size : {QSizeF(0, 0), QSizeF(10, 10), QSizeF(64, 64), QSizeF(-5, 20)}) {
        for (int sector : {0, -1, std::numeric_limits<int>::max()}) {
          canvas.fill(Qt::transparent);
          QPainter p(&canvas);
          GeometryRadialPainter(g, sector).paint(p, size);
          GeometryAxialPainter(g, sector).paint(p, size);
        }
      }
    }
    // A hang guard only, far beyond a loaded machine.
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(60));
    // Canvases smaller than the margins draw nothing.
    for (QSize size : {QSize(10, 10), QSize(12, 400), QSize(36, 36)}) {
      const QImage r = render(GeometryRadialPainter(Geometry{}, 0), size);
      const QImage a = render(GeometryAxialPainter(Geometry{}, 5), size);
      QImage empty(size, QImage::Format_ARGB32_Premultiplied);
      empty.fill(Qt::transparent);
      if (size.width() <= 12) QCOMPARE(r, empty);
      QCOMPARE(a, empty);
    }
  }
};

QTEST_MAIN(GeometryPaintersTest)
#include "geometry_painters_test.moc"
