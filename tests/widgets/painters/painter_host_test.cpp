// The painter host repaints only for a painter that says it differs, and
// draws nothing without one.
#include <memory>

#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/painter_host.h"
#include "support/half_painter.h"

namespace painter_host_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class PainterHostTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void hostRepaintsOnlyForADifferentPainter() {
    PainterHost host(std::make_shared<HalfPainter>(Qt::red));
    host.resize(20, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(20);
    auto same = std::make_shared<HalfPainter>(Qt::red);
    host.setPainter(same);
    QTest::qWait(20);
    QCOMPARE(same->paints, 0);
    auto other = std::make_shared<HalfPainter>(Qt::blue);
    host.setPainter(other);
    QTRY_COMPARE(other->paints, 1);
    host.setPainter(nullptr);  // no painter: nothing drawn, no crash
    host.repaint();
  }
};

CORVANE_TEST_CLASS(PainterHostTest)

}  // namespace
}  // namespace painter_host_test
#include "painter_host_test.moc"
