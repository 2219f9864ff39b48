// The one-time notice that sign-in lasts for this session only (no platform
// credential store) reaches the window as a plain-text snack bar, once.
#include <QTemporaryDir>
#include <QTest>

#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "support/test_class.h"
#include "widgets/chrome/snack_bar.h"

namespace session_notice_test {
namespace {

using namespace corvane;

class SessionNoticeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void saidOnceAsPlainText() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<corvane::testing::ScriptedRunner>());
    CorvaneApp app(state);
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    QCoreApplication::processEvents();
    QVERIFY(!SnackBar::current(app.home()) || SnackBar::current(app.home())->text().isEmpty() ||
            !SnackBar::current(app.home())->isVisible());
    auto& notice = state.session.authController.noticeProvider;
    notice.set(QStringLiteral("<b>Sign-in</b> will not be remembered"));
    QCoreApplication::processEvents();
    SnackBarView* bar = SnackBar::current(app.home());
    QVERIFY(bar);
    QCOMPARE(bar->text(), QStringLiteral("<b>Sign-in</b> will not be remembered"));
    // A second assignment says nothing new.
    SnackBar::show(app.home(), QStringLiteral("other"));
    notice.set(QStringLiteral("again"));
    QCoreApplication::processEvents();
    QCOMPARE(SnackBar::current(app.home())->text(), QStringLiteral("other"));
  }
};

CORVANE_TEST_CLASS(SessionNoticeTest)

}  // namespace
}  // namespace session_notice_test
#include "session_notice_test.moc"
