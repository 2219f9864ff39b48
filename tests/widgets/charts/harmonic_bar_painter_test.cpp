// The harmonic bars: the axis top above a value, the order under a tap, the
// bars on an image by magnitude, above a fixed top, and an empty spectrum.
#include <cmath>
#include <map>
#include <optional>

#include <QTest>

#include "support/test_class.h"
#include "widgets/charts/harmonic_bar_painter.h"
#include "support/black_canvas.h"

namespace harmonic_bar_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing::black_canvas;

class HarmonicBarPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void niceTops_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("top");
    QTest::newRow("0.93") << 0.93 << 1.0;
    QTest::newRow("3.2") << 3.2 << 5.0;
    QTest::newRow("0.032") << 0.032 << 0.05;
    QTest::newRow("2.2") << 2.2 << 2.5;
    QTest::newRow("exact decade") << 10.0 << 10.0;
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("nan") << std::nan("") << 1.0;
  }

  void niceTops() {
    QFETCH(double, v);
    QFETCH(double, top);
    QCOMPARE(niceTop(v), top);
  }

  void barTapSelectsNearestOrder() {
    const std::map<int, double> data{{1, 0.9}, {5, 0.2}, {7, 0.1}};
    const double width = 448;  // slot width g = 400 / 8 = 50
    auto slotCentre = [](int k) { return 40 + 50.0 * k + 25; };
    QCOMPARE(harmonicOrderAt(data, slotCentre(4), width), std::optional<int>(5));
    QCOMPARE(harmonicOrderAt(data, slotCentre(3), width), std::optional<int>(1));  // tie: the smaller
    QCOMPARE(harmonicOrderAt(data, slotCentre(7), width), std::optional<int>(7));
    QCOMPARE(harmonicOrderAt({}, 100, width), std::nullopt);
    QCOMPARE(harmonicOrderAt(data, 100, 40), std::nullopt);  // no room for slots
  }

  void barsByMagnitude() {
    const QColor colour(200, 50, 50);
    const HarmonicBarPainter painter({{1, -0.5}}, colour, 1.0, std::nullopt);
    const QSize size(248, 134);  // ph = 100, g = 100
    const QImage image = render(painter, size);
    const QRectF plot = HarmonicBarPainter::plotRect(QSizeF(size));
    // Bar of order 1: x from 40 + 100 + 15, up 50 px from the bottom.
    QCOMPARE(QColor(image.pixel(180, int(plot.bottom() - 25))), colour);
    QCOMPARE(image.pixel(180, int(plot.bottom() - 69)), kBg);
  }

  // A bar past a fixed top (a fundamental beside the harmonics' scale)
  // stops at the plot's top edge, y = 8, and its value is written beside it
  // instead of the bar running off the canvas.
  void barsAboveAFixedTopStopAtTheTopWithTheirValue() {
    const QColor colour(200, 50, 50);
    const QSize size(248, 134);
    const QImage image = render(HarmonicBarPainter({{1, 1.2}}, colour, 1.0, std::nullopt), size);
    QCOMPARE(QColor(image.pixel(180, 40)), colour);
    QCOMPARE(image.pixel(180, 4), kBg);
    // The value's ink right of the bar (x 225 ..) in the top rows.
    bool ink = false;
    for (int x = 226; x < 244 && !ink; ++x)
      for (int y = 8; y < 20 && !ink; ++y) ink = image.pixel(x, y) != kBg;
    QVERIFY(ink);
  }

  // Orders in pole pairs of the fundamental, and a tap on a listed chart
  // (one slot per order) choosing by slot, not by order.
  void orderLabelsAndListedSlots() {
    const struct {
      int order, divisor;
      const char* label;
    } labels[] = {{13, 11, "1.18"}, {1, 11, "0.09"}, {7, 5, "1.4"}, {22, 11, "2"}, {5, 1, "5"}, {5, 0, "5"}};
    for (const auto& l : labels) QCOMPARE(harmonicOrderLabel(l.order, l.divisor), QString::fromLatin1(l.label));
    const std::map<int, double> mmf{{1, 0.18}, {11, 0.95}, {13, 0.8}, {35, 0.3}};
    const double width = 248;  // four slots of 50 px from x = 40
    QCOMPARE(harmonicOrderAt(mmf, 40 + 1.5 * 50, width, BarPlacement::listed), std::optional<int>(11));
    QCOMPARE(harmonicOrderAt(mmf, 40 + 3.5 * 50, width, BarPlacement::listed), std::optional<int>(35));
    // The same x by order: slot 13 of 36.
    QCOMPARE(harmonicOrderAt(mmf, 40 + 1.5 * 50, width, BarPlacement::byOrder), std::optional<int>(13));
  }

  void emptySpectrumDrawsNothing() {
    const QImage image = render(HarmonicBarPainter({}, Qt::red, std::nullopt, std::nullopt), QSize(200, 120));
    QVERIFY(blankOutside(image, QRect()));
  }
};

CORVANE_TEST_CLASS(HarmonicBarPainterTest)

}  // namespace
}  // namespace harmonic_bar_painter_test
#include "harmonic_bar_painter_test.moc"
