// The project dialogs over a plain window, against the loopback test server:
// Enter takes the focused or default button and Esc cancels (a deletion's
// default is Cancel), a focused button shows its ring, the project
// name is trimmed and a blank one means cancelled, the first cloud save posts
// and the next puts (a refused one keeps the name), a click outside dismisses
// the name and delete dialogs, and the project date in local minutes.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <QLabel>

#include "support/dialog_env.h"
#include "support/test_class.h"
#include "widgets/dialogs/project_dialogs.h"

namespace project_dialogs_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Opens the project dialogs over a plain window, answers them with keys or clicks and checks what
// their callbacks were given. The callbacks write into std::optional locals, so an answer that has
// not come yet differs from a refusal, and the tests wait on has_value() before they read it. The
// save tests also look at the project's name and identifier in the session and at the requests the
// server recorded. The date test depends on the time zone that initTestCase sets for the whole
// process.
class ProjectDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this once before the other slots. The date rows expect Berlin time, and without
  // it they would depend on the machine's zone; tzset() makes the C library take up the changed
  // TZ.
  void initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  // Enter presses the focused button, else the default one, which has the
  // focus (and its ring) when the question opens; Esc cancels. The delete
  // confirmation's default is Cancel: a project is deleted only by a click on
  // Delete or by moving the focus there first.
  void enterTakesTheDefaultAndEscCancels() {
    enum class Kind { unsaved, remove };
    struct Row {
      const char* name;
      Kind kind;
      int tabs;  // focus moves before the key
      Qt::Key key;
      const char* answer;  // the button that answered ("Cancel" for Esc)
    };
    // From Save, two Tabs lead to Discard; from Cancel, one leads to Delete. Return and the
    // keypad's Enter are different keys in Qt, so each has a row. The rows pin down the focus
    // order as well: a new button between these changes the counts.
    const Row rows[] = {
        {"unsaved Enter", Kind::unsaved, 0, Qt::Key_Return, "Save"},
        {"unsaved keypad Enter", Kind::unsaved, 0, Qt::Key_Enter, "Save"},
        {"unsaved Esc", Kind::unsaved, 0, Qt::Key_Escape, "Cancel"},
        {"unsaved Enter on Discard", Kind::unsaved, 2, Qt::Key_Return, "Discard"},
        {"delete Enter", Kind::remove, 0, Qt::Key_Return, "Cancel"},
        {"delete Esc", Kind::remove, 0, Qt::Key_Escape, "Cancel"},
        {"delete Enter on Delete", Kind::remove, 1, Qt::Key_Return, "Delete"},
    };
    for (const Row& row : rows) {
      DialogEnv env;
      std::optional<QString> answered;
      const char* name = row.kind == Kind::unsaved ? "unsavedChangesDialog" : "deleteProjectDialog";
      if (row.kind == Kind::unsaved) {
        askUnsavedChanges(env.home(), [&](UnsavedChoice ch) {
          answered = ch == UnsavedChoice::save      ? QStringLiteral("Save")
                     : ch == UnsavedChoice::discard ? QStringLiteral("Discard")
                                                    : QStringLiteral("Cancel");
        });
      } else {
        confirmDeleteProject(env.home(), QStringLiteral("Rotor"),
                             [&](bool ok) { answered = ok ? QStringLiteral("Delete") : QStringLiteral("Cancel"); });
      }
      AppDialog* d = DialogEnv::waitDialog(QString::fromLatin1(name));
      QVERIFY2(d, row.name);
      // The Tabs are counted from the default button, so it must have the focus before the first
      // one is sent; earlier, the count could end on another button.
      QVERIFY2(QTest::qWaitFor([&] { return d->focusWidget() == d->defaultButton(); }, 60000), row.name);
      // Qt's own default-button handling stays off, so one key is one answer.
      for (QPushButton* b : d->findChildren<QPushButton*>()) QVERIFY(!b->isDefault() && !b->autoDefault());
      for (int i = 0; i < row.tabs; ++i) QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
      QTest::keyClick(d->focusWidget(), row.key);
      QVERIFY2(QTest::qWaitFor([&] { return answered.has_value(); }, 60000), row.name);
      QCOMPARE(*answered, QString::fromLatin1(row.answer));
    }
  }

  // Every button of a dialog shows where the focus is, in both themes: a
  // focused button looks different from the same button unfocused, at the
  // same size.
  void focusedButtonsShowARing() {
    for (const bool light : {false, true}) {
      DialogEnv env;
      if (light) {
        AppColors::setPalette(AppPalette::light());
        const AppThemeData theme = AppTheme::light();
        qApp->setPalette(theme.qtPalette());
        qApp->setStyleSheet(theme.styleSheet());
      }
      const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
      askUnsavedChanges(env.home(), [](UnsavedChoice) {});
      AppDialog* d = DialogEnv::waitDialog(QStringLiteral("unsavedChangesDialog"));
      QVERIFY(d);
      QVERIFY(QTest::qWaitFor([&] { return d->defaultButton()->hasFocus(); }, 60000));
      screenshot(d, QStringLiteral("unsaved_changes_focus_") + theme);
      for (QPushButton* b : d->findChildren<QPushButton*>()) {
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return b->hasFocus(); }, 60000));
        // grab() paints the button itself into a pixmap, so the two images compare its pixels
        // alone.
        const QImage focused = b->grab().toImage();
        if (b->text() == QStringLiteral("Discard"))
          screenshot(d, QStringLiteral("unsaved_changes_focus_discard_") + theme);
        b->clearFocus();
        QVERIFY(QTest::qWaitFor([&] { return !b->hasFocus(); }, 60000));
        const QImage plain = b->grab().toImage();
        // Checked on its own, because images of different sizes are unequal too: a button that
        // grew with the focus would otherwise pass as one with a ring.
        QVERIFY2(focused.size() == plain.size(), qPrintable(b->text()));
        QVERIFY2(focused != plain, qPrintable(b->text() + QLatin1Char(' ') + theme));
      }
      d->done(QDialog::Rejected);
    }
    // AppColors keeps its palette beyond this test, and the light round came last.
    AppColors::setPalette(AppPalette::dark());
  }

  // The session starts with the name Untitled, which is what has to remain when nothing is saved.
  // "Enter" in the button column is no button but the Return key pressed in the field.
  void projectNameIsTrimmedAndBlankMeansCancelled_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("name");  // the project name afterwards
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("Save") << false
                                 << QStringLiteral("Untitled");
    QTest::newRow("cancelled") << QStringLiteral("Rotor B") << QStringLiteral("Cancel") << false
                               << QStringLiteral("Untitled");
    QTest::newRow("trimmed") << QStringLiteral("  Rotor B \t") << QStringLiteral("Save") << true
                             << QStringLiteral("Rotor B");
    // The prompt asks for one text: Enter in its field is Save.
    QTest::newRow("enter") << QStringLiteral("Rotor C") << QStringLiteral("Enter") << true << QStringLiteral("Rotor C");
    QTest::newRow("enter on blanks") << QStringLiteral("  ") << QStringLiteral("Enter") << false
                                     << QStringLiteral("Untitled");
  }

  void projectNameIsTrimmedAndBlankMeansCancelled() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(bool, saved);
    QFETCH(QString, name);
    DialogEnv env;
    QVERIFY(env.signIn());
    std::optional<Outcome<bool>> result;
    saveCurrentProject(env.home(), env.state->session, [&](Outcome<bool> o) { result.emplace(o); });
    auto* d = DialogEnv::waitDialog(QStringLiteral("projectNameDialog"));
    QVERIFY(d);
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("projectNameField"));
    QCOMPARE(field->text(), QStringLiteral("Untitled"));
    QVERIFY(field->hasFocus());
    field->clear();
    QTest::keyClicks(field, typed);
    if (button == QStringLiteral("Enter")) {
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      QVERIFY(DialogEnv::clickIn(QStringLiteral("projectNameDialog"), button));
    }
    QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    // Cancelling is not an error: the outcome is ok in every row, and its value tells whether the
    // project was saved.
    QVERIFY(result->ok());
    QCOMPARE(result->value(), saved);
    QCOMPARE(env.state->session.projectMetaProvider.value().name, name);
    const auto posts = env.server.requestsTo("/projects");
    const bool uploaded =
        std::any_of(posts.begin(), posts.end(), [](const RecordedRequest& r) { return r.method == "POST"; });
    QCOMPARE(uploaded, saved);
    if (saved) {
      // uploaded equals saved at this point, as QCOMPARE leaves the test on a mismatch, so find_if
      // finds a request and the iterator can be dereferenced.
      const auto post =
          *std::find_if(posts.begin(), posts.end(), [](const RecordedRequest& r) { return r.method == "POST"; });
      QCOMPARE(QString::fromStdString(post.json().at("name").get<std::string>()), name);
    }
  }

  void firstCloudSavePostsAndTheSecondPuts() {
    DialogEnv env;
    QVERIFY(env.signIn());
    // The first round has no cloud identifier and posts; after it the project has the identifier
    // 1, so the second round puts to /projects/1. The name is asked for both times.
    for (int round = 0; round < 2; ++round) {
      std::optional<Outcome<bool>> result;
      saveCurrentProject(env.home(), env.state->session, [&](Outcome<bool> o) { result.emplace(o); });
      QVERIFY(DialogEnv::answerName(QStringLiteral("Stator A")));
      QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
      QVERIFY(result->ok() && result->value());
    }
    int posts = 0, puts = 0;
    for (const auto& r : env.server.requests) {
      if (r.method == "POST" && r.path == "/projects") ++posts;
      if (r.method == "PUT" && r.path == "/projects/1") ++puts;
    }
    QCOMPARE(posts, 1);
    QCOMPARE(puts, 1);
    QCOMPARE(env.state->session.projectMetaProvider.value().cloudId, std::optional<int>(1));
    // A refused upload keeps the typed name and the identifier.
    env.server.script("PUT", "/projects/1", ScriptedReply{500, R"({"detail":"Disk full"})"});
    // The third save is refused with a 500. The callback gets a failed outcome whose text is the
    // detail from the body, while the name has already changed from Stator A to Stator C.
    std::optional<Outcome<bool>> failed;
    saveCurrentProject(env.home(), env.state->session, [&](Outcome<bool> o) { failed.emplace(o); });
    QVERIFY(DialogEnv::answerName(QStringLiteral("Stator C")));
    QVERIFY(QTest::qWaitFor([&] { return failed.has_value(); }, 60000));
    QVERIFY(!failed->ok());
    QCOMPARE(failed->errorText(), QStringLiteral("Disk full"));
    QCOMPARE(env.state->session.projectMetaProvider.value().name, QStringLiteral("Stator C"));
    QCOMPARE(env.state->session.projectMetaProvider.value().cloudId, std::optional<int>(1));
  }

  void clickOutsideDismissesNameAndDeleteDialogs() {
    DialogEnv env;
    // The outer optional tells whether the callback ran, the inner one whether it brought a name:
    // a dismissal is an outer value holding an empty inner one.
    std::optional<std::optional<QString>> name;
    askProjectName(env.home(), QStringLiteral("A"), SaveTarget::cloud,
                   [&](std::optional<QString> n) { name.emplace(n); });
    auto* d = DialogEnv::waitDialog(QStringLiteral("projectNameDialog"));
    screenshot(d, QStringLiteral("project_name_dark"));
    QTest::mouseClick(env.home(), Qt::LeftButton, {}, QPoint(5, 5));
    // Mouse positions count from the dialog's own top left corner, so (-20, -20) lies outside it.
    // It is sent only if the click on the window has not closed the dialog yet.
    if (d->isVisible()) QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(QTest::qWaitFor([&] { return name.has_value(); }, 60000));
    QVERIFY(!name->has_value());

    std::optional<bool> confirmed;
    confirmDeleteProject(env.home(), QStringLiteral("<i>Rotor</i>"), [&](bool ok) { confirmed = ok; });
    auto* c = DialogEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(c->findChild<QLabel*>() != nullptr);
    // The markup in the name has to be shown as typed. A label with exactly this text must exist
    // and be plain text; if the wording differs, literal stays false and the check fails.
    bool literal = false;
    for (QLabel* l : c->findChildren<QLabel*>()) {
      if (l->text() == QStringLiteral("Remove \"<i>Rotor</i>\" from your cloud library."))
        literal = l->textFormat() == Qt::PlainText;
    }
    QVERIFY(literal);
    screenshot(c, QStringLiteral("delete_confirm_dark"));
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(QTest::qWaitFor([&] { return confirmed.has_value(); }, 60000));
    QVERIFY(!*confirmed);
  }

  void projectDateIsLocalMinutes_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    // The nine seconds are dropped from the text.
    QTest::newRow("local") << QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9)) << QStringLiteral("2026-03-05 07:04");
    // Berlin is one hour ahead of UTC in winter, so 06:04 UTC reads 07:04.
    QTest::newRow("from UTC") << QDateTime(QDate(2026, 3, 5), QTime(6, 4, 9), Qt::UTC)
                              << QStringLiteral("2026-03-05 07:04");
    // The date is converted along with the time: 23:30 UTC plus one hour is 00:30 on the next day,
    // here in the next year.
    QTest::newRow("midnight crossing") << QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC)
                                       << QStringLiteral("2027-01-01 00:30");
    QTest::newRow("small year") << QDateTime(QDate(999, 1, 2), QTime(3, 4)) << QStringLiteral("0999-01-02 03:04");
    // An invalid time gives a dash instead of an empty text.
    QTest::newRow("invalid") << QDateTime() << QStringLiteral("—");
  }

  void projectDateIsLocalMinutes() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(formatProjectDate(time), text);
  }
};

CORVANE_TEST_CLASS(ProjectDialogsTest)

}  // namespace
}  // namespace project_dialogs_test
#include "project_dialogs_test.moc"
