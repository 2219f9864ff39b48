// The chart frame: its label texts, the decades of a log axis, the lines it
// draws on an image (decades only on a log axis, the zero line) and an empty
// plot rectangle.
#include <cmath>

#include <QPainter>
#include <QTest>

#include "support/test_class.h"
#include "widgets/charts/chart_grid.h"
#include "support/black_canvas.h"

namespace chart_grid_test {
namespace {

using namespace corvane;
using namespace corvane::testing::black_canvas;

// Draws one ChartGrid call onto a black image.
class GridPainter : public Painter {
 public:
  GridPainter(QRectF r, double minY, double maxY, ChartGridOptions o = {}) : rect(r), lo(minY), hi(maxY), opts(o) {}
  // ChartGrid::paint takes the upper bound before the lower one, the reverse of this class's
  // constructor. The canvas size is ignored: the grid is laid out in the fixed rect, so a test can
  // render a larger image and look at what lands outside the plot.
  void paint(QPainter& p, const QSizeF&) const override { ChartGrid::paint(p, rect, 2, hi, lo, opts); }
  QRectF rect;
  double lo, hi;
  ChartGridOptions opts;
};

// Each slot is a separate Qt Test case. A slot with a matching _data function runs once per row,
// reading its columns with QFETCH by name and type. The text tests call ChartGrid's static helpers
// directly; the drawing tests render a GridPainter to an image and sample its pixels.
class ChartGridTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void gridLabels_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // The requested decimals are an upper limit that shrinks as the value grows: 1234.4 loses both
    // of its 2, and 12.345 keeps one of its 3.
    QTest::newRow("large drops decimals") << 1234.4 << 2 << "1234";
    QTest::newRow("tens keep one") << 12.345 << 3 << "12.3";
    QTest::newRow("small keeps all") << 0.12345 << 3 << "0.123";
    // 0.125, 0.625 and 0.375 are exact in binary, so these are true ties. Rounding half to even
    // would give 0.12 and 0.62 for the first two.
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
    // Eighths of 1 need three decimals, so at two every odd one is a tie: 5/8 = 0.625 reads 0.63.
    // Unlike linearLabels, fmt writes zero as "0.00".
    for (int i = 0; i <= 8; ++i) labels << ChartGrid::fmt(0 + i / 8.0 * (1 - 0), 2);
    QCOMPARE(labels.join(' '), QStringLiteral("0.00 0.13 0.25 0.38 0.50 0.63 0.75 0.88 1.00"));
  }

  // Eight round steps over a range; zero, when inside, on a line.
  void niceAxes_data() {
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("niceLo");
    QTest::addColumn<double>("niceHi");
    QTest::addColumn<double>("step");
    QTest::newRow("airgap, lopsided") << -1.1076 << 1.1776 << -1.2 << 1.2 << 0.3;
    // The step has to cover the range after lo is rounded down to a multiple of it. A step of 0.3
    // would give 3.6 .. 6.0 and miss 6.16, so 0.4 is expected: 3.6 + 8 * 0.4 = 6.8.
    QTest::newRow("above zero stays above") << 3.84 << 6.16 << 3.6 << 6.8 << 0.4;
    QTest::newRow("from zero") << 0.0 << 0.05 << 0.0 << 0.08 << 0.01;
    QTest::newRow("below zero stays below") << -6.16 << -3.84 << -6.4 << -3.2 << 0.4;
    QTest::newRow("kilo") << -200.0 << 2700.0 << -400.0 << 2800.0 << 400.0;
    // With no width to divide, the axis becomes one unit long from lo, and its step is a plain
    // eighth, not a round number.
    QTest::newRow("empty range") << 2.0 << 2.0 << 2.0 << 3.0 << 0.125;
    QTest::newRow("not finite") << std::nan("") << 1.0 << 0.0 << 1.0 << 0.125;
  }
  void niceAxes() {
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, niceLo);
    QFETCH(double, niceHi);
    QFETCH(double, step);
    const ChartGrid::NiceAxis a = ChartGrid::niceAxis(lo, hi);
    QVERIFY2(std::fabs(a.lo - niceLo) < 1e-9 && std::fabs(a.hi - niceHi) < 1e-9,
             qPrintable(QStringLiteral("%1 .. %2").arg(a.lo).arg(a.hi)));
    QVERIFY(std::fabs(a.step - step) < 1e-12);
    QVERIFY(std::fabs(a.hi - a.lo - 8 * a.step) < 1e-9);
    // Containment is checked only for a real range; with a NaN bound the comparison would be false
    // whatever the axis.
    if (std::isfinite(lo) && hi > lo) QVERIFY(a.lo <= lo && a.hi >= hi);
  }

  // The nine labels of a linear axis share one number of decimals, the
  // fewest that show them, and zero reads "0".
  void linearAxisLabels_data() {
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("labels");
    QTest::newRow("electrical degrees") << 0.0 << 360.0 << 0 << "0 45 90 135 180 225 270 315 360";
    QTest::newRow("tens and hundreds") << 0.0 << 120.0 << 1 << "0 15 30 45 60 75 90 105 120";
    // The step is 0.41666..., which no number of decimals shows exactly, so the limit of 2
    // applies, and 2.5 is padded to "2.50" to match its neighbours.
    QTest::newRow("milliseconds") << 0.0 << 10.0 / 3 << 2 << "0 0.42 0.83 1.25 1.67 2.08 2.50 2.92 3.33";
    QTest::newRow("whole steps lose the point") << 0.0 << 16.0 << 2 << "0 2 4 6 8 10 12 14 16";
    QTest::newRow("across zero") << -2.0 << 6.0 << 2 << "-2 -1 0 1 2 3 4 5 6";
    QTest::newRow("unit top") << 0.0 << 1.0 << 2 << "0 0.13 0.25 0.38 0.50 0.63 0.75 0.88 1.00";
    QTest::newRow("bars of a spectrum") << 0.0 << 0.08 << 2 << "0 0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08";
    // The step is 0.6 / 8 = 0.075, so three decimals are needed. The middle label must be a bare
    // "0", with no sign or decimals, even if the arithmetic leaves a tiny remainder.
    QTest::newRow("zero by rounding") << -0.3 << 0.3 << 3 << "-0.300 -0.225 -0.150 -0.075 0 0.075 0.150 0.225 0.300";
  }
  void linearAxisLabels() {
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(int, decimals);
    QFETCH(QString, labels);
    QCOMPARE(ChartGrid::linearLabels(lo, hi, decimals).join(' '), labels);
  }

  void decadeLabelsShareDecimals() {
    QCOMPARE(ChartGrid::sharedLabels(ChartGrid::decades(0.5, 2000).values, 2).join(' '),
             QStringLiteral("1 10 100 1000"));
  }

  void stepDecimals() {
    QCOMPARE(ChartGrid::stepDecimals(500), 0);
    QCOMPARE(ChartGrid::stepDecimals(2.5), 1);
    // 0.3 has no exact binary form, so the count must tolerate rounding error to stop at one
    // decimal. Zero and NaN steps give 0.
    QCOMPARE(ChartGrid::stepDecimals(0.3), 1);
    QCOMPARE(ChartGrid::stepDecimals(0.025), 3);
    QCOMPARE(ChartGrid::stepDecimals(0), 0);
    QCOMPARE(ChartGrid::stepDecimals(std::nan("")), 0);
  }

  // A label at the plot's right end is moved inside the label area instead
  // of being cut: "360" under a plot that ends 4 px from the canvas edge.
  void xLabelsStayInsideTheLabelArea() {
    const QSize canvas(260, 140);
    const QRectF plot(36, 6, canvas.width() - 40, 100);
    ChartGridOptions o;
    o.minX = 0;
    o.maxX = 360;
    o.xDecimals = 0;
    GridPainter clamped(plot, 0, 1, o);
    // Only this copy gets a label area; o stays as it was, so the unclamped painter below differs
    // in nothing else.
    clamped.opts.labelArea = QRectF(QPointF(0, 0), QSizeF(canvas));
    // Drawn on a wider image, so that anything beyond the area would show.
    const QImage wide = render(clamped, QSize(canvas.width() + 40, canvas.height()));
    QVERIFY(blankOutside(wide, QRect(QPoint(0, 0), canvas)));
    const QImage unclamped = render(GridPainter(plot, 0, 1, o), QSize(canvas.width() + 40, canvas.height()));
    QVERIFY(!blankOutside(unclamped, QRect(QPoint(0, 0), canvas)));  // the fault this guards against
  }

  void decadeLabels() {
    // This format shortens thousands, whereas sharedLabels writes the same decade as "1000".
    QCOMPARE(ChartGrid::fmtLogH(1000), QStringLiteral("1.0k"));
    QCOMPARE(ChartGrid::fmtLogH(20000), QStringLiteral("20k"));
    QCOMPARE(ChartGrid::fmtLogH(500), QStringLiteral("500"));
  }

  void decadesOfALogAxis() {
    QCOMPARE(ChartGrid::decades(0.5, 2000).values, (std::vector<double>{1, 10, 100, 1000}));
    // The range 2 .. 8 lies between the decades 1 and 10, so an axis may have no decade at all.
    QVERIFY(ChartGrid::decades(2, 8).values.empty());
    QVERIFY(ChartGrid::decades(std::nan(""), std::nan("")).values.size() <= 1);
  }

  void logAxisDrawsOnlyDecadeLines() {
    const QRectF plot(40, 10, 200, 160);
    ChartGridOptions o;
    // Without vertical lines, the sampled column can only meet horizontal ones.
    o.verticalLines = false;
    o.yLog10 = true;
    const QImage image = render(GridPainter(plot, 0.5, 2000, o), QSize(260, 200));
    // The expected positions start at log10(1) = 0 although the axis minimum is 0.5, so the bottom
    // edge stands for 1. Decade 3 then lies at 170 - 3 / 3.301 * 160, about 24.6.
    const double a = 0.0, span = std::log10(2000.0);
    // Sample a column inside the plot, away from the border.
    const int x = 140;
    for (int k = 0; k <= 3; ++k) {
      const double y = plot.bottom() - (k - a) / span * plot.height();
      // A decade rarely falls on a whole pixel row, so either neighbour may carry the line: for y
      // = 24.6, row 25 or row 24.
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
    // This range has the same span of 8 but its zero is on the bottom edge, so the two frames
    // should differ inside the plot only by the zero line.
    const QImage without = render(GridPainter(plot, 0, 8, o), QSize(220, 200));
    // Zero is 2 / 8 of the way up from -2 to 6: 168 - 160 / 4 = row 128.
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
      // An empty QRect exempts no pixel, so the whole image, labels included, must stay
      // background.
      QVERIFY(blankOutside(image, QRect()));
    }
  }
};

CORVANE_TEST_CLASS(ChartGridTest)

}  // namespace
}  // namespace chart_grid_test
#include "chart_grid_test.moc"
