// The contour map as drawn: the exported PNG decoded again (size, page
// colour in both palettes, the unfilled plot, the ends of the colour bar, the
// empty map), the too-small canvas, degenerate clouds, the repaint decision,
// the nearest-point selection, the failure's text, and screenshots.
#include <cmath>
#include <limits>
#include <optional>

#include <QFile>
#include <QImage>
#include <QTest>

#include "support/map_points.h"
#include "support/screenshots.h"
#include "services/state_error.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "widgets/charts/contour_map_painter.h"
#include "widgets/painters/image_render.h"

namespace contour_map_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

QImage decode(const QByteArray& png) { return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32); }

bool allTransparent(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

class ContourMapPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pngOnThePageColourOfEitherPalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
  }

  void pngOnThePageColourOfEitherPalette() {
    QFETCH(bool, dark);
    PaletteGuard guard;
    AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
    // One point: its value fills the nodes near the middle and leaves the
    // plot's corners unfilled.
    const QByteArray png = renderContourMapPng(PerformanceMapField::efficiency, list({at(3000, 20, 90)}));
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = decode(png);
    QCOMPARE(image.size(), QSize(1024, 768));
    QCOMPARE(image.pixel(10, 10), AppColors::surfaceAlt().rgba());
    QCOMPARE(image.pixel(60, 40), 0xFF0A1018u);  // top-left of the plot, no data there
    // The colour bar: 962..974 wide, bands from 126 (top) to 630 (bottom).
    QCOMPARE(image.pixel(968, 130), 0xFF7AB0FFu);
    QCOMPARE(image.pixel(968, 627), 0xFF061018u);
  }

  void emptyPngIsThePageAndThePlotFrame() {
    const QImage image = decode(renderContourMapPng(PerformanceMapField::totalLoss, list({})));
    QCOMPARE(image.size(), QSize(1024, 768));
    QCOMPARE(image.pixel(10, 10), AppColors::surfaceAlt().rgba());
    QCOMPARE(image.pixel(500, 400), 0xFF0A1018u);
    QCOMPARE(image.pixel(968, 400), AppColors::surfaceAlt().rgba());  // no colour bar
    // A null list draws the same.
    QCOMPARE(decode(renderContourMapPng(PerformanceMapField::totalLoss, nullptr)), image);
  }

  void tooSmallDrawsNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("124 x 200") << QSize(124, 200) << false;
    QTest::newRow("200 x 68") << QSize(200, 68) << false;
    QTest::newRow("125 x 69") << QSize(125, 69) << true;
  }

  void tooSmallDrawsNothing() {
    QFETCH(QSize, size);
    QFETCH(bool, drawn);
    const ContourMapPainter painter(lattice(), PerformanceMapField::efficiency, QStringLiteral("%"));
    QCOMPARE(!allTransparent(renderPainterImage(painter, size)), drawn);
  }

  // Values and coordinates no sweep should give still draw: the plot frame
  // at least, with a tap selecting some point or none.
  void degenerateCloudsStillDraw() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<PerformanceMapPoint>> clouds = {
        {at(1000, 5, 1), at(1000, 5, 2), at(1000, 5, 3)},  // all at one spot: no node values
        {at(0, 0, inf), at(1000, 10, -inf), at(2000, 0, 3)},
        {at(0, 0, nan), at(1000, 10, nan)},
        {at(nan, 0, 1), at(1000, nan, 2), at(2000, 5, 3)},
        {at(-1e308, 0, 1), at(1e308, 1, 2)},
        {at(inf, 0, 1), at(0, -inf, 2)},
    };
    for (const auto& cloud : clouds) {
      const ContourMapPainter painter(list(cloud), PerformanceMapField::efficiency, "%", QPointF(200, 150));
      const QImage image = renderPainterImage(painter, QSize(400, 300));
      QCOMPARE(image.size(), QSize(400, 300));
      QCOMPARE(qAlpha(image.pixel(54, 258)), 255);  // the plot (52..342 x 28..260) is drawn
      QCOMPARE(qAlpha(image.pixel(5, 5)), 0);       // nothing outside it there
    }
  }

  void repaintDecision() {
    const MapPointList points = lattice();
    const MapPointList twin = list(*points);  // equal content, another list
    using F = PerformanceMapField;
    const ContourMapPainter base(points, F::efficiency, QStringLiteral("%"), QPointF(1, 2));
    struct Case {
      const char* name;
      ContourMapPainter other;
      bool repaint;
    };
    const Case cases[] = {
        {"same", ContourMapPainter(points, F::efficiency, QStringLiteral("%"), QPointF(1, 2)), false},
        {"other list", ContourMapPainter(twin, F::efficiency, QStringLiteral("%"), QPointF(1, 2)), true},
        {"field", ContourMapPainter(points, F::totalLoss, QStringLiteral("%"), QPointF(1, 2)), true},
        {"unit", ContourMapPainter(points, F::efficiency, QStringLiteral("W"), QPointF(1, 2)), true},
        {"tap", ContourMapPainter(points, F::efficiency, QStringLiteral("%"), QPointF(1, 3)), true},
        {"no tap", ContourMapPainter(points, F::efficiency, QStringLiteral("%")), true},
    };
    for (const Case& c : cases) QVERIFY2(c.other.shouldRepaint(base) == c.repaint, c.name);
  }

  void selectionIsTheNearestPointInPixels() {
    // Plot 52..352 x 28..228 on a 410 x 296 canvas; speeds 0..100, torques 0..10.
    const MapPointList points = list({at(0, 0, 1), at(100, 10, 2), at(50, 5, 3), at(50, 5, 4)});
    const QSizeF size(410, 296);
    struct Case {
      QPointF tap;
      std::size_t expected;
    };
    const Case cases[] = {
        {{52, 228}, 0},    // on the first point
        {{352, 28}, 1},    // on the second
        {{202, 128}, 2},   // on the twins: the earlier wins
        {{-500, 900}, 0},  // far outside the cloud: still the nearest
        {{2000, -2000}, 1},
    };
    for (const Case& c : cases) {
      const ContourMapPainter painter(points, PerformanceMapField::efficiency, "%", c.tap);
      QCOMPARE(painter.selectedIndex(size), std::optional<std::size_t>(c.expected));
    }
    QCOMPARE(ContourMapPainter(points, PerformanceMapField::efficiency, "%").selectedIndex(size), std::nullopt);
    QCOMPARE(ContourMapPainter(list({}), PerformanceMapField::efficiency, "%", QPointF(1, 1)).selectedIndex(size),
             std::nullopt);
  }

  void screenshots() {
    PaletteGuard guard;
    const MapPointList points = envelope();
    for (const bool dark : {true, false}) {
      AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      for (const PerformanceMapField f : {PerformanceMapField::efficiency, PerformanceMapField::totalLoss}) {
        const QByteArray png = renderContourMapPng(f, points);
        QFile file(testing::screenshotPath(
            QStringLiteral("map_%1_%2.png").arg(QString::fromLatin1(PerformanceMapFieldApi::key(f)), theme)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
      }
      // Read-outs flipped left (near the right edge) and below (near the top).
      for (const auto& [tap, name] :
           {std::pair{QPointF(560, 60), "readout_topright"}, std::pair{QPointF(200, 250), "readout_middle"}}) {
        const ContourMapPainter painter(points, PerformanceMapField::totalLoss, QStringLiteral("W"), tap);
        const QImage image = renderPainterImage(painter, QSize(640, 420), AppColors::surfaceAlt());
        QVERIFY(writePng(image, testing::screenshotPath(QStringLiteral("%1_%2.png").arg(name, theme))));
      }
    }
  }

  void stateErrorText() {
    const StateError e("PNG encode failed");
    QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Bad state: PNG encode failed"));
    QCOMPARE(QString::fromStdString(e.message()), QStringLiteral("PNG encode failed"));
  }
};

CORVANE_TEST_CLASS(ContourMapPainterTest)

}  // namespace
}  // namespace contour_map_painter_test
#include "contour_map_painter_test.moc"
