// The application chrome: the brand row in its two sizes and the app bar
// that shows it when no title is given.
#include <memory>

#include <QLabel>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/chrome/app_chrome.h"

namespace app_chrome_test {
namespace {

using namespace corvane;

class AppChromeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void titleRowSizes() {
    struct Case {
      bool compact;
      int box;
      int titlePx;
    };
    for (const Case& c : {Case{true, 24, 12}, Case{false, 28, 13}}) {
      std::unique_ptr<QWidget> row(AppChrome::titleRow(c.compact));
      row->adjustSize();
      QCOMPARE(row->findChild<QWidget*>(QStringLiteral("brandBox"))->size(), QSize(c.box, c.box));
      auto* title = row->findChild<QLabel*>(QStringLiteral("brandTitle"));
      QCOMPARE(title->text(), QStringLiteral("Corvane"));
      QCOMPARE(title->font().pixelSize(), c.titlePx);
      QCOMPARE(title->font().weight(), QFont::DemiBold);
      QCOMPARE(row->findChild<QLabel*>(QStringLiteral("brandBadgeText"))->text(), QStringLiteral("PMSM"));
      QCOMPARE(row->findChild<QLabel*>(QStringLiteral("brandBadgeText"))->font().family(), AppFonts::monoFamily());
    }
    std::unique_ptr<QWidget> bar(AppChrome::appBar({}));
    QCOMPARE(bar->height(), 36);
    QVERIFY(bar->findChild<QWidget*>(QStringLiteral("titleRow")));  // no title given: the brand row
  }
};

CORVANE_TEST_CLASS(AppChromeTest)

}  // namespace
}  // namespace app_chrome_test
#include "app_chrome_test.moc"
