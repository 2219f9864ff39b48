// The project dialogs over a plain window, against the loopback test server:
// confirmations of what cannot be undone keep no default button, the project
// name is trimmed and a blank one means cancelled, the first cloud save posts
// and the next puts (a refused one keeps the name), a click outside dismisses
// the name and delete dialogs, and the project date in local minutes.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <QLabel>

#include "support/dialog_env.h"
#include "widgets/dialogs/project_dialogs.h"

using namespace corvane;
using namespace corvane::testing;

class ProjectDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  void destructiveConfirmationsKeepNoDefault() {
    // Enter in a confirmation of something that cannot be undone chooses
    // nothing; only a click does.
    DialogEnv env;
    std::optional<bool> confirmed;
    confirmDeleteProject(env.home(), QStringLiteral("Rotor"), [&](bool ok) { confirmed = ok; });
    AppDialog* c = DialogEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(c);
    std::optional<UnsavedChoice> choice;
    for (QPushButton* b : c->findChildren<QPushButton*>()) QVERIFY(!b->isDefault() && !b->autoDefault());
    QTest::keyClick(c, Qt::Key_Return);
    QTest::keyClick(c, Qt::Key_Enter);
    QTest::qWait(50);
    QVERIFY(!confirmed.has_value());
    QVERIFY(c->isVisible());
    c->done(QDialog::Rejected);
    QVERIFY(QTest::qWaitFor([&] { return confirmed.has_value(); }, 60000));
    QVERIFY(!*confirmed);
    askUnsavedChanges(env.home(), [&](UnsavedChoice ch) { choice = ch; });
    AppDialog* q = DialogEnv::waitDialog(QStringLiteral("unsavedChangesDialog"));
    QVERIFY(q);
    for (QPushButton* b : q->findChildren<QPushButton*>()) QVERIFY(!b->isDefault() && !b->autoDefault());
    QTest::keyClick(q, Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!choice.has_value());
    QTest::keyClick(q, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return choice.has_value(); }, 60000));
    QCOMPARE(*choice, UnsavedChoice::cancel);
  }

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
    QVERIFY(result->ok());
    QCOMPARE(result->value(), saved);
    QCOMPARE(env.state->session.projectMetaProvider.value().name, name);
    const auto posts = env.server.requestsTo("/projects");
    const bool uploaded =
        std::any_of(posts.begin(), posts.end(), [](const RecordedRequest& r) { return r.method == "POST"; });
    QCOMPARE(uploaded, saved);
    if (saved) {
      const auto post =
          *std::find_if(posts.begin(), posts.end(), [](const RecordedRequest& r) { return r.method == "POST"; });
      QCOMPARE(QString::fromStdString(post.json().at("name").get<std::string>()), name);
    }
  }

  void firstCloudSavePostsAndTheSecondPuts() {
    DialogEnv env;
    QVERIFY(env.signIn());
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
    std::optional<std::optional<QString>> name;
    askProjectName(env.home(), QStringLiteral("A"), SaveTarget::cloud,
                   [&](std::optional<QString> n) { name.emplace(n); });
    auto* d = DialogEnv::waitDialog(QStringLiteral("projectNameDialog"));
    screenshot(d, QStringLiteral("project_name_dark"));
    QTest::mouseClick(env.home(), Qt::LeftButton, {}, QPoint(5, 5));
    if (d->isVisible()) QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(QTest::qWaitFor([&] { return name.has_value(); }, 60000));
    QVERIFY(!name->has_value());

    std::optional<bool> confirmed;
    confirmDeleteProject(env.home(), QStringLiteral("<i>Rotor</i>"), [&](bool ok) { confirmed = ok; });
    auto* c = DialogEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(c->findChild<QLabel*>() != nullptr);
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
    QTest::newRow("local") << QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9)) << QStringLiteral("2026-03-05 07:04");
    QTest::newRow("from UTC") << QDateTime(QDate(2026, 3, 5), QTime(6, 4, 9), Qt::UTC)
                              << QStringLiteral("2026-03-05 07:04");
    QTest::newRow("midnight crossing") << QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC)
                                       << QStringLiteral("2027-01-01 00:30");
    QTest::newRow("small year") << QDateTime(QDate(999, 1, 2), QTime(3, 4)) << QStringLiteral("0999-01-02 03:04");
    QTest::newRow("invalid") << QDateTime() << QStringLiteral("—");
  }

  void projectDateIsLocalMinutes() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(formatProjectDate(time), text);
  }
};

QTEST_MAIN(ProjectDialogsTest)
#include "project_dialogs_test.moc"
