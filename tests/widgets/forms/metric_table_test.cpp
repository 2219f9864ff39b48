// The metric table: new figures in the same rows only change the value texts
// (the labels stay, in row order across sections); another set of rows
// rebuilds the table.
#include <optional>
#include <vector>

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include "support/test_class.h"
#include "widgets/forms/metric_table.h"

namespace metric_table_test {
namespace {

using namespace corvane;

// Two sections, the second without a subtitle, with the values given.
std::vector<MetricSection> sections(const QString& torque, const QString& ripple, const QString& loss) {
  return {{QStringLiteral("Torque"),
           QStringLiteral("Over the frames"),
           {{QStringLiteral("Mean torque"), torque, QStringLiteral("Average")},
            {QStringLiteral("Ripple"), ripple, QStringLiteral("Peak to peak")}}},
          {QStringLiteral("Losses"), std::nullopt, {{QStringLiteral("Copper"), loss, QStringLiteral("I²R")}}}};
}

QList<QLabel*> values(const MetricTable& t) { return t.findChildren<QLabel*>(QStringLiteral("metricValue")); }

QStringList texts(const QList<QLabel*>& labels) {
  QStringList out;
  for (const QLabel* l : labels) out.append(l->text());
  return out;
}

class MetricTableTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void sameRowsOnlyChangeTheValues() {
    MetricTable table(sections(QStringLiteral("1.00 N·m"), QStringLiteral("5 %"), QStringLiteral("10 W")));
    const QList<QLabel*> before = values(table);
    QCOMPARE(texts(before), (QStringList{QStringLiteral("1.00 N·m"), QStringLiteral("5 %"), QStringLiteral("10 W")}));
    table.setSections(sections(QStringLiteral("2.00 N·m"), QStringLiteral("6 %"), QStringLiteral("12 W")));
    QCOMPARE(values(table), before);  // the same labels
    QCOMPARE(texts(before), (QStringList{QStringLiteral("2.00 N·m"), QStringLiteral("6 %"), QStringLiteral("12 W")}));
    QCOMPARE(table.sections()[1].rows[0].value, QStringLiteral("12 W"));
  }

  void otherRowsRebuildTheTable() {
    MetricTable table(sections(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")));
    const QPointer<QLabel> old = values(table).first();
    // A changed description is another row.
    std::vector<MetricSection> next = sections(QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"));
    next[0].rows[1].description = QStringLiteral("RMS");
    table.setSections(next);
    QVERIFY(old.isNull());
    QCOMPARE(texts(values(table)), (QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    // Fewer rows, and none at all.
    next[0].rows.pop_back();
    table.setSections(next);
    QCOMPARE(texts(values(table)), (QStringList{QStringLiteral("4"), QStringLiteral("6")}));
    table.setSections({});
    QVERIFY(values(table).isEmpty());
    table.setSections(sections(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")));
    QCOMPARE(texts(values(table)), (QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}));
  }
};

CORVANE_TEST_CLASS(MetricTableTest)

}  // namespace
}  // namespace metric_table_test
#include "metric_table_test.moc"
