// The interactive line chart: a tap selects the nearest point (a shared one
// goes to the earlier series, none beyond reach), and data that shrinks below
// the selection shows none.
#include <optional>
#include <utility>

#include <QTest>

#include "support/line_series.h"
#include "support/test_class.h"
#include "widgets/charts/interactive_line_chart.h"
#include "widgets/charts/line_painter.h"
#include "widgets/painters/image_render.h"

namespace interactive_line_chart_test {
namespace {

using namespace corvane;
using corvane::testing::series;

class InteractiveLineChartTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void chartTaps() {
    LineChartConfig c;
    c.series = {series({0, 10}, {0, 10}, QStringLiteral("a")), series({0, 5}, {0, 3}, QStringLiteral("b"))};
    const QSizeF size(460, 228);  // plot 52..452 x 6..200
    const LineChartBounds b = line_chart::bounds(c);
    const QRectF plot = line_chart::plotRect(size);
    auto pos = [&](double x, double y) {
      return QPointF(plot.left() + line_chart::xFrac(b, false, x) * plot.width(),
                     plot.bottom() - line_chart::yFrac(b, false, y) * plot.height());
    };
    // A shared point goes to the earlier series.
    QCOMPARE(line_chart::nearest(c, pos(0, 0), size), (LineSelection{std::make_pair(0, 0)}));
    const QPointF p = pos(10, 10);
    QCOMPARE(line_chart::nearest(c, p + QPointF(0, 39), size), (LineSelection{std::make_pair(0, 1)}));
    QCOMPARE(line_chart::nearest(c, p + QPointF(-41, 0), size), std::nullopt);

    InteractiveLineChart chart(c);
    chart.resize(460, 300);
    chart.plot()->resize(460, 228);
    chart.tapAt(p);
    QVERIFY(chart.shownSelection());
    QCOMPARE(chart.legendItemCount(), 2);
    // Data shrinks below the selected index: nothing shown, nothing fails.
    LineChartConfig shorter = c;
    shorter.series = {series({0}, {0})};
    chart.setConfig(shorter);
    QVERIFY(!chart.shownSelection());
    QVERIFY(chart.chipText().isEmpty());
    QVERIFY(!renderWidgetImage(chart, QSize(460, 300)).isNull());
  }
};

CORVANE_TEST_CLASS(InteractiveLineChartTest)

}  // namespace
}  // namespace interactive_line_chart_test
#include "interactive_line_chart_test.moc"
