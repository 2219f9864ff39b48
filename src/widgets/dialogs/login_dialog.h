#pragma once
// Signing in or creating an account: user name or e-mail, password and the
// address of the API server. Submitting first makes the typed address the API
// base (it stays so whatever follows), then checks that the server answers,
// and only then signs in or registers. While that runs every button is
// disabled and neither Esc nor the window's close button closes the dialog;
// a click outside never does. Enter in any field submits once the user and
// the password are filled in.
#include <functional>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "widgets/dialogs/app_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace corvane {

class BannerMessage;

// What the dialog asks of the application. A failure comes back as the text
// the dialog shows.
struct SignInActions {
  // The API address in force.
  std::function<QString()> apiBase;
  // Makes the typed text the address in force; the failure's text, if any.
  std::function<std::optional<QString>(const QString& text)> setApiBase;
  // Whether the server at the address in force answers; `done` runs on the
  // event loop unless `context` went away first.
  std::function<void(QObject* context, std::function<void(bool up)> done)> checkServer;
  // Signs in (or registers) and reports nothing on success, else the text.
  std::function<void(bool registering, const QString& user, const QString& password,
                     std::function<void(std::optional<QString> error)> done)>
      signIn;
};

class LoginDialog : public AppDialog {
  Q_OBJECT
 public:
  LoginDialog(QWidget* parent, SignInActions actions);

  bool isBusy() const { return busy_; }
  bool isRegisterMode() const { return registerMode_; }
  QString errorText() const { return error_; }
  QLineEdit* userField() const { return user_; }
  QLineEdit* passwordField() const { return password_; }
  QLineEdit* serverField() const { return server_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* modeButton() const { return mode_; }
  QPushButton* submitButton() const { return submit_; }

  void submit();
  // Enter in a field: submit when user and password are given, else focus
  // the first of them that is empty.
  void submitFromKeyboard();
  void flipMode();

  // "Default: <API base>. Change only for a custom backend."
  QString serverHint() const;

 public Q_SLOTS:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void rebuild();
  void fail(const QString& text);

  SignInActions actions_;
  bool registerMode_ = false;
  bool busy_ = false;
  QString error_;
  QLabel* userLabel_;
  QLineEdit* user_;
  QLineEdit* password_;
  QLineEdit* server_;
  BannerMessage* hint_;
  QWidget* errorBox_;
  BannerMessage* errorBanner_;
  QPushButton* cancel_;
  QPushButton* mode_;
  QPushButton* submit_;
  QStackedWidget* submitFace_;
};

// Opens the dialog; `done(true)` once the user is signed in and the dialog
// closed itself, `done(false)` when it was closed otherwise.
void showLoginDialog(QWidget* parent, SignInActions actions, std::function<void(bool)> done);

}  // namespace corvane
