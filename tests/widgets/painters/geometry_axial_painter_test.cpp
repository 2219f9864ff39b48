// The axial section on images, sampled at positions computed here from the
// geometry: the bands of both topologies and the end-winding bundles, the skew
// sectors' labels, outline and dividers, the repaint decision, and degenerate
// geometries and canvases.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/geometry_axial_painter.h"
#include "widgets/painters/machine_section.h"
#include "support/machine_section_images.h"

namespace geometry_axial_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing::section_images;

class GeometryAxialPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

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
                 {0, g.rotorInnerDmm / 2, AppColors::palette().bgDeep}};
      } else {
        // The stator's yoke runs from the shaft to the slot bottoms.
        bands = {{g.rotorInnerDmm / 2, g.rStatorYokeIn(), MachineColors::statorIron},
                 {g.rStatorYokeIn(), g.rBore(), MachineColors::copper},
                 {g.rBore() + g.airgapMm, g.rMagnetOuter(), MachineColors::magnetEven},
                 {g.rRotorIronIn(), g.rRotorOuter(), MachineColors::rotorIron},
                 {0, g.rotorInnerDmm / 2, AppColors::palette().bgDeep}};
      }
      for (const Band& b : bands) {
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

  // The shaft follows the theme (a pale grey in the light one, never the
  // near-black of the dark one); the other bands do not.
  void shaftInTheThemesColour() {
    const Geometry g;
    const QSize size(700, 400);
    const AppPalette before = AppColors::palette();
    for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
      AppColors::setPalette(palette);
      const GeometryAxialPainter painter(g, 5);
      const auto l = painter.layoutFor(QSizeF(size));
      const QImage img = render(painter, size);
      const double xMid = l.stackLeft + g.stackLengthMm * l.scale / 2;
      QCOMPARE(at(img, QPointF(xMid, l.axisY - g.rotorInnerDmm / 4 * l.scale)), palette.bgDeep);
      QCOMPARE(at(img, QPointF(xMid, l.axisY + g.rotorInnerDmm / 4 * l.scale)), palette.bgDeep);
      const double rotor = (g.rotorInnerDmm / 2 + g.rRotorOuter()) / 2;
      QCOMPARE(at(img, QPointF(xMid, l.axisY - rotor * l.scale)), MachineColors::rotorIron);
    }
    QVERIFY(qGray(AppPalette::light().bgDeep) > 200);
    AppColors::setPalette(before);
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

  void repaintOnlyWhenTheInputsDiffer() {
    Geometry g;
    Geometry other = g;
    other.airgapMm = 0.9;
    struct Case {
      PainterPtr next, old;
      bool repaint;
    };
    const auto axial = [](const Geometry& x, int k) { return std::make_shared<GeometryAxialPainter>(x, k); };
    const Case cases[] = {
        {axial(g, 5), axial(Geometry{}, 5), false},  // equal by value, another object
        {axial(g, 6), axial(g, 5), true},
        {axial(other, 5), axial(g, 5), true},
    };
    for (const Case& c : cases) QCOMPARE(c.next->shouldRepaint(*c.old), c.repaint);
  }

  // Each skew label stays over its own sector: in full where it fits, as the
  // number alone where that fits, else left out, and never past the stack
  // over the end winding. The labels sit on the copper band above the
  // magnets, where a pixel bluer than the copper carries label.
  void skewLabelsStayOverTheStack() {
    for (const int sectors : {3, 5, 9}) {
      for (const int width : {300, 500, 900}) {
        Geometry g;
        g.skewSectors = sectors;
        g.skewInterSectorAngleDeg = 12.5;
        const GeometryAxialPainter painter(g, 5);
        const QSize size(width, 400);
        const QImage img = render(painter, size);
        const auto l = painter.layoutFor(QSizeF(size));
        const double d = l.scale, len = g.stackLengthMm * d;
        const int top = static_cast<int>(std::ceil(l.axisY - g.rStatorYokeIn() * d)) + 1;
        const int bottom = static_cast<int>(std::floor(l.axisY - g.rBore() * d)) - 1;
        int labelPixels = 0;
        for (int y = top; y <= bottom; ++y)
          for (int x = static_cast<int>(l.stackLeft - l.bundleWidth + 8);
               x < static_cast<int>(l.stackLeft + len + l.bundleWidth - 8); ++x) {
            const QRgb c = img.pixel(x, y);                              // the bundles' rounded ends left out
            if (qAlpha(c) < 255 || qBlue(c) - qRed(c) < -100) continue;  // outside, or copper
            bool divider = false;
            for (int k = 0; k <= sectors; ++k) divider |= std::abs(x + 0.5 - (l.stackLeft + len * k / sectors)) < 2;
            if (divider) continue;  // a divider, or the stack's end
            ++labelPixels;
            QVERIFY2(x + 0.5 > l.stackLeft && x + 0.5 < l.stackLeft + len,
                     qPrintable(QStringLiteral("%1 sectors at %2 px: a label at x %3, over the end winding")
                                    .arg(sectors)
                                    .arg(width)
                                    .arg(x)));
          }
        if (width == 900) QVERIFY2(labelPixels > 0, qPrintable(QString::number(sectors)));
      }
    }
  }

  void degenerateInputDrawsSafely() {
    paintBadGeometries<GeometryAxialPainter>();
    if (QTest::currentTestFailed()) return;
    // Canvases smaller than the margins draw nothing.
    for (QSize size : {QSize(10, 10), QSize(12, 400), QSize(36, 36)}) {
      const QImage a = render(GeometryAxialPainter(Geometry{}, 5), size);
      const QImage empty = transparentImage(size);
      QCOMPARE(a, empty);
    }
  }
};

CORVANE_TEST_CLASS(GeometryAxialPainterTest)

}  // namespace
}  // namespace geometry_axial_painter_test
#include "geometry_axial_painter_test.moc"
