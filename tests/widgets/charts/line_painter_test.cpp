// The line chart's arithmetic: the bounds over the points both lists hold,
// with fixed ends and log axes, and the chip's x text.
#include <cmath>

#include <QTest>

#include "support/line_series.h"
#include "support/test_class.h"
#include "widgets/charts/line_painter.h"

namespace line_painter_test {
namespace {

using namespace corvane;
using corvane::testing::series;

class LinePainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void chartBounds() {
    LineChartConfig c;
    c.series = {series({0, 1, 2}, {5, 5, 5})};
    LineChartBounds b = line_chart::bounds(c);
    QVERIFY(std::fabs(b.minY - 3.88) < 1e-12 && std::fabs(b.maxY - 6.12) < 1e-12);
    c.series = {series({0, 1, 2}, {1, 4, 9})};
    c.yMin = 0;
    b = line_chart::bounds(c);
    QCOMPARE(b.minY, 0.0);
    QCOMPARE(b.maxY, 9.0);
    // Non-finite values are skipped; the shorter list decides the count.
    c = {};
    c.series = {series({0, 1, 2, 3}, {1, std::nan(""), HUGE_VAL})};
    b = line_chart::bounds(c);
    QCOMPARE(b.maxX, 2.0);
    QVERIFY(std::isfinite(b.maxY) && std::isfinite(b.minY));
    // No points: 0..1 both ways, fixed ends not applied.
    c = {};
    c.series = {series({}, {})};
    c.yMax = 5;
    b = line_chart::bounds(c);
    QCOMPARE(b, (LineChartBounds{0, 1, 0, 1}));
    // Log axis: zero and below sit on the lower edge.
    const LineChartBounds logB{0.5, 2000, 0, 1};
    QCOMPARE(line_chart::xFrac(logB, true, 1), 0.0);
    QCOMPARE(line_chart::xFrac(logB, true, -3), 0.0);
  }

  void chipXText_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("log");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("1500 A/m") << 1500.0 << true << 0 << QStringLiteral("1.5k A/m");
    QTest::newRow("20000 A/m") << 20000.0 << true << 0 << QStringLiteral("20k A/m");
    QTest::newRow("850 A/m") << 850.0 << true << 0 << QStringLiteral("850 A/m");
    QTest::newRow("linear") << 1.2 << false << 2 << QStringLiteral("1.20");
  }

  void chipXText() {
    QFETCH(double, x);
    QFETCH(bool, log);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(line_chart::fmtX(x, log, decimals), text);
  }
};

CORVANE_TEST_CLASS(LinePainterTest)

}  // namespace
}  // namespace line_painter_test
#include "line_painter_test.moc"
