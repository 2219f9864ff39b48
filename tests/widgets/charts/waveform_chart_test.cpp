// The waveform chart: each series drawn at its values in its colour, the
// samples it leaves out (values that are not numbers, samples outside the x
// window), the y axis's range and SI-prefixed unit, the hover read-out and
// its tooltip, Ctrl+wheel zoom and the zoom kept over new data on the same x
// samples, panning and zooming within the data's range; and screenshots in
// both themes, wide and narrow.
#include <cmath>
#include <limits>
#include <optional>

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>
#include <QWheelEvent>

#include "support/screenshots.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/charts/waveform_chart.h"

namespace waveform_chart_test {
namespace {

using namespace corvane;
using waveform_chart::YRange;

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kRed(0xE0, 0x55, 0x6B);
const QColor kBlue(0x4F, 0x8C, 0xFF);

// Every 10° over one period.
std::vector<double> angles() {
  std::vector<double> xs;
  for (int i = 0; i <= 36; ++i) xs.push_back(10.0 * i);
  return xs;
}

std::vector<double> constant(double v) { return std::vector<double>(37, v); }

// A chart shown at a known width.
struct Shown {
  WaveformChart chart;
  explicit Shown(WaveformChartData data, int width = 600) : chart(std::move(data)) {
    chart.resize(width, static_cast<int>(chart.data().height) + 40);
    chart.show();
    QApplication::processEvents();
  }
  QImage area() const { return chart.area()->grab().toImage(); }
  // The area pixel where the line at value v crosses x.
  QPoint at(double x, double v) const {
    const QRectF r = waveform_chart::plotRect(QSizeF(chart.area()->width(), chart.data().height));
    const YRange y = waveform_chart::yRange(chart.data().series);
    const double ph = chart.data().height - 26 - 6;
    const double px =
        r.left() + (r.right() - r.left()) * (x - chart.xMinShown()) / (chart.xMaxShown() - chart.xMinShown());
    return QPoint(static_cast<int>(std::lround(px)),
                  static_cast<int>(std::lround(6 + (y.hi - v) / (y.hi - y.lo) * ph)));
  }
};

// Whether the pixels around `p` hold something close to `c`.
bool drawnNear(const QImage& img, QPoint p, const QColor& c) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint q = p + QPoint(dx, dy);
      if (!img.rect().contains(q)) continue;
      const QColor s = img.pixelColor(q);
      if (std::abs(s.red() - c.red()) < 40 && std::abs(s.green() - c.green()) < 40 &&
          std::abs(s.blue() - c.blue()) < 40)
        return true;
    }
  return false;
}

WaveformChartData twoSeries() {
  WaveformChartData d;
  d.xs = angles();
  d.series = {{constant(0.04), kRed, QStringLiteral("λa")}, {constant(-0.02), kBlue, QStringLiteral("λb")}};
  d.unit = QStringLiteral("Wb");
  d.xLabel = QStringLiteral("° elec");
  return d;
}

class WaveformChartTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }
  void cleanup() { AppColors::setPalette(AppPalette::dark()); }

  void eachSeriesIsDrawnAtItsValuesInItsColour() {
    Shown s(twoSeries());
    const QImage img = s.area();
    for (double x : {60.0, 180.0, 300.0}) {
      QVERIFY(drawnNear(img, s.at(x, 0.04), kRed));
      QVERIFY(drawnNear(img, s.at(x, -0.02), kBlue));
      QVERIFY(!drawnNear(img, s.at(x, 0.01), kRed));  // nothing between them
      QVERIFY(!drawnNear(img, s.at(x, 0.01), kBlue));
    }
  }

  void leftOutSamplesNeitherBreakNorBendTheLine() {
    WaveformChartData d = twoSeries();
    d.series.resize(1);
    d.series[0].values[18] = kNaN;  // at 180°: stepped over
    d.series[0].values[36] = -1;    // at 360°, outside the window below
    d.xMax = 300;
    Shown s(d);
    const QImage img = s.area();
    QVERIFY(drawnNear(img, s.at(180, 0.04), kRed));  // joined across the gap
    // Nothing heads for the left-out sample: at the window's right edge the
    // line stays at its value.
    QVERIFY(drawnNear(img, s.at(295, 0.04), kRed));
    const QRectF r = waveform_chart::plotRect(QSizeF(s.chart.area()->width(), d.height));
    for (int py = static_cast<int>(r.center().y()); py < static_cast<int>(r.bottom()) - 2; py += 3)
      QVERIFY2(!drawnNear(img, QPoint(static_cast<int>(r.right()) - 2, py), kRed), qPrintable(QString::number(py)));
  }

  void yRangeAndUnit_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<QString>("unit");
    // The padded range (8 % each side) taken out to eight round steps.
    QTest::newRow("milli") << std::vector<double>{-0.05, 0.05} << -0.08 << 0.08 << QStringLiteral("mWb");
    QTest::newRow("flat") << std::vector<double>{2.0, 2.0} << 0.4 << 3.6 << QStringLiteral("Wb");
    QTest::newRow("no numbers") << std::vector<double>{kNaN} << -0.2 << 1.4 << QStringLiteral("Wb");
    QTest::newRow("kilo") << std::vector<double>{0.0, 2500.0, kNaN} << -400.0 << 2800.0 << QStringLiteral("kWb");
  }
  void yRangeAndUnit() {
    QFETCH(std::vector<double>, values);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(QString, unit);
    WaveformChartData d;
    d.xs = {0, 1, 2};
    d.series = {{values, kRed, QStringLiteral("x")}};
    d.unit = QStringLiteral("Wb");
    const YRange y = waveform_chart::yRange(d.series);
    QVERIFY(std::abs(y.lo - lo) < 1e-9 && std::abs(y.hi - hi) < 1e-9);
    QCOMPARE(WaveformChart(d).yAxisUnitLabel(), unit);
  }

  // The y ticks of typical curves: round numbers in the axis's SI scale,
  // one number of decimals for all, "0" on the zero line, each narrow
  // enough for the 36 px left of the plot.
  void yTicksReadRight_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("axisUnit");
    QTest::addColumn<QString>("ticks");
    QTest::newRow("airgap field, lopsided") << std::vector<double>{-0.95, 1.02} << "T"
                                            << "T" << QString::fromUtf8("−1.2 −0.9 −0.6 −0.3 0 0.3 0.6 0.9 1.2");
    QTest::newRow("flux linkage in mWb") << std::vector<double>{-0.05, 0.05} << "Wb"
                                         << "mWb" << QString::fromUtf8("−80 −60 −40 −20 0 20 40 60 80");
    QTest::newRow("torque with ripple") << std::vector<double>{4.8, 5.2} << "N·m"
                                        << "N·m" << QStringLiteral("4.6 4.7 4.8 4.9 5.0 5.1 5.2 5.3 5.4");
    QTest::newRow("up from zero to 88.5") << std::vector<double>{0.0, 88.5} << "V"
                                          << "V" << QString::fromUtf8("−40 −20 0 20 40 60 80 100 120");
    QTest::newRow("kilovolts") << std::vector<double>{-310.0, 2450.0} << "V"
                               << "kV" << QString::fromUtf8("−1.0 −0.5 0 0.5 1.0 1.5 2.0 2.5 3.0");
  }
  void yTicksReadRight() {
    QFETCH(std::vector<double>, values);
    QFETCH(QString, unit);
    QFETCH(QString, axisUnit);
    QFETCH(QString, ticks);
    WaveformChartData d;
    d.xs = {0, 1};
    d.series = {{values, kRed, QStringLiteral("x")}};
    d.unit = unit;
    WaveformChart chart(d);
    QCOMPARE(chart.yAxisUnitLabel(), axisUnit);
    const QStringList texts = waveform_chart::yTickTexts(waveform_chart::yRange(d.series), chart.yAxisScale());
    QCOMPARE(texts.join(' '), ticks);
    const QFontMetricsF metrics(AppFonts::sans(9));
    for (const QString& text : texts) QVERIFY2(metrics.horizontalAdvance(text) + 4 <= 36, qPrintable(text));
  }

  void hoverReadsTheNearestSample() {
    WaveformChartData d = twoSeries();
    d.series[1].values.resize(10);  // the blue series ends at 90°
    Shown s(d);
    s.chart.updateHover(QPointF(s.at(52, 0).x(), 40));
    QCOMPARE(s.chart.hoverIndex(), std::optional<int>(5));
    QCOMPARE(s.chart.tooltipLines(), (QStringList{QStringLiteral("50 ° elec"), QStringLiteral("λa: 40.0"),
                                                  QStringLiteral("λb: −20.0"), WaveformChart::zoomHint()}));
    s.chart.updateHover(QPointF(s.at(200, 0).x(), 40));
    QCOMPARE(s.chart.tooltipLines().size(), 3);  // past the blue series' end: no line for it
    // Outside the plot there is no read-out.
    s.chart.updateHover(QPointF(3, 40));
    QVERIFY(!s.chart.hoverIndex());
    QVERIFY(s.chart.tooltipLines().isEmpty());
  }

  void ctrlWheelZoomsAndNewValuesOnTheSameSamplesKeepIt() {
    Shown s(twoSeries());
    const QPointF mid(s.at(180, 0).x(), 40);
    QWheelEvent plain(mid, s.chart.area()->mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.chart.area(), &plain);
    QVERIFY(!plain.isAccepted());  // left to the page, which scrolls
    QVERIFY(!s.chart.isZoomed());
    QWheelEvent ctrl(mid, s.chart.area()->mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.chart.area(), &ctrl);
    QVERIFY(s.chart.isZoomed());
    QVERIFY(s.chart.xMinShown() > 0 && s.chart.xMaxShown() < 360);
    const double lo = s.chart.xMinShown();

    WaveformChartData next = twoSeries();
    next.series[0].values = constant(0.05);
    s.chart.setData(next);
    QCOMPARE(s.chart.xMinShown(), lo);
    next.xs.back() = 350;  // other samples: the whole range again
    s.chart.setData(next);
    QVERIFY(!s.chart.isZoomed());
    QCOMPARE(s.chart.xMaxShown(), 350.0);
  }

  void chartRanges() {
    using waveform_chart::yRange;
    auto r = yRange({{{5, 5, 5}, Qt::red, {}}});
    QVERIFY(std::fabs(r.lo - 3.6) < 1e-12 && std::fabs(r.hi - 6.8) < 1e-12);
    r = yRange({{{0, 0}, Qt::red, {}}});
    QVERIFY(std::fabs(r.lo + 1.2) < 1e-12 && std::fabs(r.hi - 1.2) < 1e-12);
    r = yRange({{{1, std::nan(""), HUGE_VAL, 3}, Qt::red, {}}});
    QVERIFY(std::isfinite(r.lo) && std::isfinite(r.hi));
    WaveformChart chart(WaveformChartData{{0, 1}, {{{0.0123, 0.001}, Qt::red, QStringLiteral("λa")}}, "Wb"});
    QCOMPARE(chart.yAxisUnitLabel(), QStringLiteral("mWb"));
    QCOMPARE(waveform_chart::nearestIndex({0, 10, 20}, 15), std::optional<int>(1));
  }

  void chartGestures() {
    WaveformChartData d;
    for (int i = 0; i <= 36; ++i) d.xs.push_back(10.0 * i);
    d.series = {{std::vector<double>(37, 1.0), Qt::red, QStringLiteral("a")},
                {{1, 2, 3}, Qt::blue, QStringLiteral("short")}};
    d.xMin = 0;
    d.xMax = 360;
    d.height = 226;  // plot 36..396 x 6..200 at 400 px wide
    WaveformChart chart(d);
    chart.resize(400, 300);
    chart.area()->resize(400, 226);
    QWidget* area = chart.area();
    // A plain wheel step is the page's: the chart stays as it is and lets
    // the event go on.
    const QPointF at(216, 100);  // x = 180
    QWheelEvent plain(at, area->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &plain);
    QVERIFY(!plain.isAccepted());
    QVERIFY(!chart.isZoomed());
    // Ctrl + a wheel step up zooms in about the pointer and keeps its x.
    QWheelEvent up(at, area->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                   false);
    QCoreApplication::sendEvent(area, &up);
    QVERIFY(chart.isZoomed());
    const double x = chart.xMinShown() + (216 - 36.0) / 360 * (chart.xMaxShown() - chart.xMinShown());
    QVERIFY(std::fabs(x - 180) < 1e-9);
    // Drag right while zoomed: towards smaller x, stopping at the left end.
    const double spanBefore = chart.xMaxShown() - chart.xMinShown();
    chart.pan(5000);
    QCOMPARE(chart.xMinShown(), 0.0);
    QVERIFY(std::fabs(chart.xMaxShown() - chart.xMinShown() - spanBefore) < 1e-9);
    // Zoom out beyond the data: exactly the data range, not zoomed.
    for (int i = 0; i < 10; ++i) chart.panZoom(200, 0.5);
    QVERIFY(!chart.isZoomed());
    chart.panZoom(200, 4);
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(200, 100));
    QVERIFY(!chart.isZoomed());
    // Hover: the tooltip lines, without the short series past its end.
    chart.updateHover(QPointF(36 + 1 * 10, 100));  // near x = 10
    QCOMPARE(chart.hoverIndex(), std::optional<int>(1));
    QCOMPARE(chart.tooltipLines().size(), 4);
    chart.updateHover(QPointF(36 + 200, 100));
    QCOMPARE(chart.tooltipLines().size(), 3);
    QCOMPARE(chart.tooltipLines().first(), QStringLiteral("200 "));
    QCOMPARE(chart.tooltipLines().last(), WaveformChart::zoomHint());
    chart.updateHover(QPointF(5, 100));  // outside the plot
    QVERIFY(!chart.hoverIndex());
    // Equal data keeps the zoom; new x data resets it.
    chart.panZoom(200, 4);
    chart.setData(d);
    QVERIFY(chart.isZoomed());
    d.xs.back() = 361;
    chart.setData(d);
    QVERIFY(!chart.isZoomed());
  }

  void screenshots() {
    for (const bool dark : {true, false}) {
      AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
      for (const int width : {1000, 420}) {
        WaveformChartData d = twoSeries();
        for (int i = 0; i <= 36; ++i) {
          d.series[0].values[i] = 0.05 * std::cos(i * 10 * kPi / 180);
          d.series[1].values[i] = 0.05 * std::cos((i * 10 - 120) * kPi / 180);
        }
        d.series[1].values[20] = kNaN;
        Shown s(d, width);
        s.chart.setAutoFillBackground(true);
        QPalette pal = s.chart.palette();
        pal.setColor(QPalette::Window, AppColors::bg());
        s.chart.setPalette(pal);
        s.chart.updateHover(QPointF(s.at(130, 0).x(), 60));
        QVERIFY(testing::saveScreenshot(
            s.chart,
            QStringLiteral("waveform_chart_%1_%2.png").arg(width).arg(QLatin1String(dark ? "dark" : "light"))));
      }
    }
  }
};

CORVANE_TEST_CLASS(WaveformChartTest)

}  // namespace
}  // namespace waveform_chart_test
#include "waveform_chart_test.moc"
