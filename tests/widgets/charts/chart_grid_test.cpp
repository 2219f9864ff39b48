// The chart frame: its label texts, the decades of a log axis, the lines it
// draws on an image (decades only on a log axis, the zero line) and an empty
// plot rectangle.
#include <cmath>

#include <QPainter>
#include <QTest>

#include "widgets/charts/chart_grid.h"
#include "support/black_canvas.h"

using namespace corvane;
using namespace corvane::testing::black_canvas;

namespace {

// Draws one ChartGrid call onto a black image.
class GridPainter : public Painter {
 public:
  GridPainter(QRectF r, double minY, double maxY, ChartGridOptions o = {}) : rect(r), lo(minY), hi(maxY), opts(o) {}
  void paint(QPainter& p, const QSizeF&) const override { ChartGrid::paint(p, rect, 2, hi, lo, opts); }
  QRectF rect;
  double lo, hi;
  ChartGridOptions opts;
};

}  // namespace

class ChartGridTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void gridLabels_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("large drops decimals") << 1234.4 << 2 << "1234";
    QTest::newRow("tens keep one") << 12.345 << 3 << "12.3";
    QTest::newRow("small keeps all") << 0.12345 << 3 << "0.123";
    QTest::newRow("half away from zero 0.125") << 0.125 << 2 << "0.13";
    QTest::newRow("half away from zero 0.625") << 0.625 << 2 << "0.63";
    QTest::newRow("half away from zero 0.375") << 0.375 << 2 << "0.38";
    QTest::newRow("negative") << -2.5 << 1 << "-2.5";
  }

  void gridLabels() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(ChartGrid::fmt(value, decimals), text);
  }

  void gridLabelsOfAUnitTop() {
    QStringList labels;
    for (int i = 0; i <= 8; ++i) labels << ChartGrid::fmt(0 + i / 8.0 * (1 - 0), 2);
    QCOMPARE(labels.join(' '), QStringLiteral("0.00 0.13 0.25 0.38 0.50 0.63 0.75 0.88 1.00"));
  }

  void decadeLabels() {
    QCOMPARE(ChartGrid::fmtLogH(1000), QStringLiteral("1.0k"));
    QCOMPARE(ChartGrid::fmtLogH(20000), QStringLiteral("20k"));
    QCOMPARE(ChartGrid::fmtLogH(500), QStringLiteral("500"));
  }

  void decadesOfALogAxis() {
    QCOMPARE(ChartGrid::decades(0.5, 2000).values, (std::vector<double>{1, 10, 100, 1000}));
    QVERIFY(ChartGrid::decades(2, 8).values.empty());
    QVERIFY(ChartGrid::decades(std::nan(""), std::nan("")).values.size() <= 1);
  }

  void logAxisDrawsOnlyDecadeLines() {
    const QRectF plot(40, 10, 200, 160);
    ChartGridOptions o;
    o.verticalLines = false;
    o.yLog10 = true;
    const QImage image = render(GridPainter(plot, 0.5, 2000, o), QSize(260, 200));
    const double a = 0.0, span = std::log10(2000.0);
    // Sample a column inside the plot, away from the border.
    const int x = 140;
    for (int k = 0; k <= 3; ++k) {
      const double y = plot.bottom() - (k - a) / span * plot.height();
      QVERIFY2(qRed(at(image, {double(x), std::round(y)})) > 0 || qRed(at(image, {double(x), std::floor(y)})) > 0,
               qPrintable(QString("decade line %1").arg(k)));
    }
    // Halfway between decade lines nothing is drawn.
    for (int k = 0; k < 3; ++k) {
      const double y = plot.bottom() - (k + 0.5 - a) / span * plot.height();
      QCOMPARE(at(image, {double(x), std::round(y)}), kBg);
    }
  }

  void zeroLineAQuarterUp() {
    const QRectF plot(40, 8, 160, 160);
    ChartGridOptions o;
    o.verticalLines = false;
    const QImage withZero = render(GridPainter(plot, -2, 6, o), QSize(220, 200));
    const QImage without = render(GridPainter(plot, 0, 8, o), QSize(220, 200));
    const int zeroRow = static_cast<int>(plot.bottom() - plot.height() / 4);
    const int x = 120;
    QVERIFY(withZero.pixel(x, zeroRow) != without.pixel(x, zeroRow));
    // Elsewhere inside the plot the two frames agree.
    QCOMPARE(withZero.pixel(x, zeroRow - 20), without.pixel(x, zeroRow - 20));
    QCOMPARE(withZero.pixel(x, zeroRow + 20), without.pixel(x, zeroRow + 20));
  }

  void emptyRectDrawsNothing() {
    for (QRectF r : {QRectF(10, 10, 0, 50), QRectF(10, 10, 50, 0), QRectF(10, 10, -5, 20)}) {
      const QImage image = render(GridPainter(r, -1, 1), QSize(80, 80));
      QVERIFY(blankOutside(image, QRect()));
    }
  }
};

QTEST_MAIN(ChartGridTest)
#include "chart_grid_test.moc"
