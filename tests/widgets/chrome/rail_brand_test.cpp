// The rail's brand block: its rule, word and box in the compact and the
// extended rail.
#include <QTest>

#include "support/test_class.h"
#include "widgets/chrome/rail_brand.h"

namespace rail_brand_test {
namespace {

using namespace corvane;

class RailBrandTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void brandBlockMeasures() {
    RailBrand compact(false), extended(true);
    QCOMPARE(compact.ruleRect(76).width(), double(RailBrand::kCompactRule));
    QVERIFY(compact.wordRect(76).isEmpty());
    QCOMPARE(extended.ruleRect(256).width(), 256.0 - 32.0);
    QVERIFY(extended.sizeHint().height() > compact.sizeHint().height());
    QCOMPARE(extended.boxRect(256), QRectF(108, 14, 40, 40));
  }
};

CORVANE_TEST_CLASS(RailBrandTest)

}  // namespace
}  // namespace rail_brand_test
#include "rail_brand_test.moc"
