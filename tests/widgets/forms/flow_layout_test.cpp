// The flow layout: the height it needs at each width and where the items
// go when they wrap.
#include <QTest>

#include "support/test_class.h"
#include "widgets/forms/flow_layout.h"

namespace flow_layout_test {
namespace {

using namespace corvane;

class FlowLayoutTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void flowLayoutWraps() {
    QWidget box;
    auto* flow = new FlowLayout(&box, 12, 8);
    for (int i = 0; i < 3; ++i) {
      auto* w = new QWidget;
      w->setFixedSize(100, 30);
      flow->addWidget(w);
    }
    struct Case {
      int width, height;
    };
    for (const Case& c : {Case{400, 30}, Case{250, 68}, Case{100, 106}, Case{50, 106}})
      QCOMPARE(flow->heightForWidth(c.width), c.height);
    box.resize(250, 68);
    flow->setGeometry(QRect(0, 0, 250, 68));
    QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(112, 0));
    QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 38));
  }
};

CORVANE_TEST_CLASS(FlowLayoutTest)

}  // namespace
}  // namespace flow_layout_test
#include "flow_layout_test.moc"
