// The radial section on images, sampled at positions computed here from the
// geometry (no golden images): the fit margin for both topologies, copper in
// slot 0, alternating magnet colours, the shaft, the rotor turned to a skew
// sector, air behind an outer rotor's magnet ring, the repaint decision, and
// degenerate geometries and canvases.
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/geometry_axial_painter.h"
#include "widgets/painters/geometry_radial_painter.h"
#include "widgets/painters/machine_section.h"
#include "support/machine_section_images.h"
#include "support/screenshots.h"

namespace geometry_radial_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing::section_images;

class GeometryRadialPainterTest : public QObject {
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
      QVERIFY2(at(img, m) == shaftColour(), c.name);
    }
  }

  // The shaft follows the theme as on the axial section (a pale grey in the
  // light one, never the dark one's near-black); the iron does not. The
  // images are left for a look, wide and narrow, in both themes.
  void shaftInTheThemesColour() {
    const AppPalette before = AppColors::palette();
    struct Theme {
      const char* name;
      AppPalette palette;
    };
    for (const Theme& t : {Theme{"dark", AppPalette::dark()}, Theme{"light", AppPalette::light()}}) {
      AppColors::setPalette(t.palette);
      for (const Geometry& g : {Geometry{}, outerRotor()}) {
        for (const QSize size : {QSize(900, 420), QSize(320, 560)}) {
          const QImage img = render(GeometryRadialPainter(g, 0), size);
          const QPointF m(size.width() / 2.0, size.height() / 2.0);
          const double s = GeometryRadialPainter::scaleFor(g, QSizeF(size));
          QCOMPARE(at(img, polar(m, g.rShaft() / 2 * s, 0.4)), t.palette.bgDeep);
          const QRgb iron = g.isOuterRotor() ? MachineColors::statorIron : MachineColors::rotorIron;
          QCOMPARE(at(img, polar(m, (g.rShaft() + 1.5) * s, 0.4)), iron);
          QImage shot(size, QImage::Format_ARGB32_Premultiplied);
          shot.fill(t.palette.bg);
          QPainter(&shot).drawImage(0, 0, img);
          corvane::testing::saveScreenshot(shot, QStringLiteral("radial_%1_%2_%3.png")
                                                     .arg(g.isOuterRotor() ? "outer" : "inner", t.name)
                                                     .arg(size.width()));
        }
      }
    }
    QVERIFY(qGray(AppPalette::light().bgDeep) > 200);
    AppColors::setPalette(before);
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
        {radial(g, 1), radial(g, 0), true},
        {radial(other, 0), radial(g, 0), true},
        {radial(nan, 0), radial(nan, 0), true},  // NaN is unequal to itself
        {radial(g, 5), axial(g, 5), true},
    };
    for (const Case& c : cases) QCOMPARE(c.next->shouldRepaint(*c.old), c.repaint);
  }

  void degenerateInputDrawsSafely() {
    paintBadGeometries<GeometryRadialPainter>();
    if (QTest::currentTestFailed()) return;
    // Canvases smaller than the margins draw nothing.
    for (QSize size : {QSize(10, 10), QSize(12, 400), QSize(36, 36)}) {
      const QImage r = render(GeometryRadialPainter(Geometry{}, 0), size);
      const QImage empty = transparentImage(size);
      if (size.width() <= 12) QCOMPARE(r, empty);
    }
  }
};

CORVANE_TEST_CLASS(GeometryRadialPainterTest)

}  // namespace
}  // namespace geometry_radial_painter_test
#include "geometry_radial_painter_test.moc"
