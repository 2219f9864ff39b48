#pragma once
// What the dialog tests need without the whole application: a state scope on
// the loopback test server, a plain window for the dialogs to belong to in
// the dark theme the application applies, helpers that find the open
// dialogs and click them like a user, and the sign-in a test can skip the
// dialog for. The whole-application fixture shares the helpers.
#include <memory>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "services/api_test_server.h"
#include "providers/app_state.h"
#include "services/preferences.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/dialogs/app_dialog.h"
#include "screens/session_dialogs.h"
#include "widgets/dialogs/login_dialog.h"

namespace corvane::testing {

// Waits for `ready`; a wait that runs out says so in the log. The callers
// check the state they waited for themselves.
template <typename Ready>
bool waitFor(Ready ready, int ms) {
  if (QTest::qWaitFor(ready, ms)) return true;
  qWarning("a wait of %d ms ran out", ms);
  return false;
}

inline constexpr char kEmail[] = "ada@example.org";
inline constexpr char kPassword[] = "pw 1";

// Signs the test user in through the sign-in cell, without a dialog.
inline bool signInDirectly(AppState& state) {
  bool ended = false, ok = false;
  state.session.authController.login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), [&](Outcome<void> o) {
    ended = true;
    ok = o.ok();
  });
  return QTest::qWaitFor([&] { return ended; }, 60000) && ok;
}

// Fills the sign-in dialog and presses its submit button.
inline void submitLogin(LoginDialog* d, const QString& user, const QString& password,
                        std::optional<QString> server = {}) {
  d->userField()->setText(user);
  d->passwordField()->setText(password);
  if (server) d->serverField()->setText(*server);
  QTest::mouseClick(d->submitButton(), Qt::LeftButton);
}

// The open dialogs, found among the top-level windows.
struct OpenDialogs {
  // The visible dialog of this type (and object name), or null.
  template <typename T = AppDialog>
  static T* dialog(const QString& name = {}) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<T*>(w);
      if (d && d->isVisible() && (name.isEmpty() || d->objectName() == name)) return d;
    }
    return nullptr;
  }
  template <typename T = AppDialog>
  static T* waitDialog(const QString& name = {}, int ms = 60000) {
    T* found = nullptr;
    waitFor([&] { return (found = dialog<T>(name)) != nullptr; }, ms);
    return found;
  }
  static void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(QDialog::Rejected);
    }
  }
  static QPushButton* buttonIn(QWidget* w, const QString& text) {
    if (!w) return nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  // A real click on the button with this text in the visible dialog `name`.
  static bool clickIn(const QString& name, const QString& text) {
    AppDialog* d = waitDialog(name);
    QPushButton* b = buttonIn(d, text);
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
  }
  // Types `name` into the project-name dialog and presses one of its buttons.
  static bool answerName(const QString& name, const QString& button = QStringLiteral("Save")) {
    AppDialog* d = waitDialog(QStringLiteral("projectNameDialog"));
    if (!d) return false;
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("projectNameField"));
    field->selectAll();
    if (name.isEmpty()) {
      field->clear();
    } else {
      QTest::keyClicks(field, name);
    }
    return clickIn(QStringLiteral("projectNameDialog"), button);
  }
};

// A fresh state scope on the test server (the test user known, nobody signed
// in) and a shown window in the dark theme that the dialogs open over.
struct DialogEnv : OpenDialogs {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  ApiTestServer server;
  std::unique_ptr<AppState> state;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  explicit DialogEnv(QSize size = {1280, 800}) {
    server.addUser(kEmail, kPassword);
    state = std::make_unique<AppState>(prefs, nullptr);
    state->session.resolvedApiBase = server.base();
    waitFor([this] { return !state->session.authController.value().loading; }, 60000);
    // As the application does before it builds anything.
    AppColors::setPalette(AppPalette::dark());
    const AppThemeData theme = AppTheme::dark();
    qApp->setFont(AppFonts::sans(theme.textTheme.bodyMedium.size));
    qApp->setPalette(theme.qtPalette());
    qApp->setStyleSheet(theme.styleSheet());
    window->resize(size);
    window->show();
    QTest::qWait(20);
  }
  ~DialogEnv() {
    closeDialogs();
    window.reset();
  }

  QWidget* home() const { return window.get(); }
  bool signIn() { return signInDirectly(*state); }
};

// The folder beside the test program that screenshots are written to,
// made when missing.
inline QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

// Renders `w` (a whole window or a dialog) to build/screenshots/<name>.png.
inline void screenshot(QWidget* w, const QString& name) {
  if (!w) return;
  QDir().mkpath(QStringLiteral("screenshots"));
  w->grab().save(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

}  // namespace corvane::testing
