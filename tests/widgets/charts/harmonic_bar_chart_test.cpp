// The harmonic bar chart widget: a tap selects the nearest order and the chip
// reads its value, a tap between orders clears it, and a kept selection
// reads 0 once the data no longer holds it.
#include <map>
#include <optional>

#include <QTest>

#include "support/test_class.h"
#include "widgets/charts/harmonic_bar_chart.h"

namespace harmonic_bar_chart_test {
namespace {

using namespace corvane;

class HarmonicBarChartTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void barTapSelectsNearestOrder() {
    const std::map<int, double> data{{1, 0.9}, {5, 0.2}, {7, 0.1}};
    const double width = 448;  // slot width g = 400 / 8 = 50
    auto slotCentre = [](int k) { return 40 + 50.0 * k + 25; };
    HarmonicBarChart chart;
    chart.setData(data);
    chart.setDecimals(3);
    chart.resize(int(width), 400);
    chart.tapAt(slotCentre(4));
    QCOMPARE(chart.selected(), std::optional<int>(5));
    QCOMPARE(chart.chipText(), QStringLiteral("h=5: 0.200"));
    chart.tapAt(slotCentre(5));
    QCOMPARE(chart.selected(), std::nullopt);
    // A selection that leaves the data reads 0.
    chart.tapAt(slotCentre(7));
    chart.setData({{1, 1.0}});
    QCOMPARE(chart.chipText(), QStringLiteral("h=7: 0.000"));
  }
};

CORVANE_TEST_CLASS(HarmonicBarChartTest)

}  // namespace
}  // namespace harmonic_bar_chart_test
#include "harmonic_bar_chart_test.moc"
