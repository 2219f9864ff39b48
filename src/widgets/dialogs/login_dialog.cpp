/*
 * Builds the sign-in form once and then redraws it from three fields: registerMode_, busy_ and
 * error_. flipMode(), submit() and fail() change them and call rebuild(), which derives the texts,
 * the error box and the enabled state of the buttons. A submission is a chain: setApiBase answers
 * at once, then checkServer and signIn answer through callbacks, and a failure at any step ends in
 * fail() while success ends in accept(). busy_ is the lock for that chain: it stops a second
 * submission, a mode change and closing, so each end of the chain has to clear it.
 */
#include "widgets/dialogs/login_dialog.h"

#include <memory>
#include <utility>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/spinner.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// Adds a caption and an edit under it, and hands the caption back through the reference. The
// constructor keeps only the user caption, since rebuild() renames it; the other two never change.
QLineEdit* field(QVBoxLayout* column, QLabel*& label, const QString& text) {
  label = textLabel(text, 11, 500, AppColors::textDim());
  column->addWidget(label);
  column->addSpacing(4);
  auto* edit = new QLineEdit;
  column->addWidget(edit);
  return edit;
}

}  // namespace

LoginDialog::LoginDialog(QWidget* parent, SignInActions actions)
    : AppDialog(parent, QStringLiteral("Sign in"), Dismiss::never), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("loginDialog"));
  auto* body = new QWidget;
  body->setFixedWidth(320);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  user_ = field(column, userLabel_, QStringLiteral("User"));
  user_->setObjectName(QStringLiteral("userField"));
  column->addSpacing(8);
  QLabel* passwordLabel = nullptr;
  password_ = field(column, passwordLabel, QStringLiteral("Password"));
  password_->setObjectName(QStringLiteral("passwordField"));
  password_->setEchoMode(QLineEdit::Password);
  column->addSpacing(8);
  QLabel* serverLabel = nullptr;
  server_ = field(column, serverLabel, QStringLiteral("Backend URL"));
  server_->setObjectName(QStringLiteral("serverField"));
  server_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  // The address in force is the starting text, so submitting without touching this field applies
  // the same address again.
  server_->setText(actions_.apiBase());
  column->addSpacing(10);
  hint_ = new BannerMessage(serverHint(), false, true);
  hint_->setObjectName(QStringLiteral("serverHint"));
  column->addWidget(hint_);
  // The wrapper carries the 10 px gap above the banner, so hiding it removes the gap together with
  // the banner.
  errorBox_ = new QWidget;
  auto* errorColumn = new QVBoxLayout(errorBox_);
  errorColumn->setContentsMargins(0, 10, 0, 0);
  errorBanner_ = new BannerMessage(QString(), true, true);
  errorBanner_->setObjectName(QStringLiteral("errorBanner"));
  errorColumn->addWidget(errorBanner_);
  column->addWidget(errorBox_);
  content()->addWidget(body);

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  mode_ = addTextButton(QStringLiteral("Register"));
  mode_->setObjectName(QStringLiteral("modeButton"));
  // Created without a label: rebuild() sets it according to mode and busy state.
  submit_ = addFilledButton(QString());
  submit_->setObjectName(QStringLiteral("submitButton"));
  // The submit button's face: its label, or a spinner while busy.
  submitFace_ = new QStackedWidget(submit_);
  // The stack is a child lying over the button, so mouse events have to pass through it to reach
  // the button.
  submitFace_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Page 0 is blank and page 1 holds the spinner; rebuild() picks them by index, so the order of
  // these additions matters.
  submitFace_->addWidget(new QWidget);
  auto* spinnerBox = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerBox);
  spinnerLayout->setContentsMargins(0, 0, 0, 0);
  spinnerLayout->addWidget(new Spinner(16, 2, [] { return QColor(Qt::white); }), 0, Qt::AlignCenter);
  submitFace_->addWidget(spinnerBox);
  // Keeps the button from collapsing to a sliver when its label is emptied for the spinner.
  submit_->setMinimumWidth(96);

  connect(cancel_, &QPushButton::clicked, this, &LoginDialog::reject);
  connect(mode_, &QPushButton::clicked, this, &LoginDialog::flipMode);
  connect(submit_, &QPushButton::clicked, this, &LoginDialog::submit);
  for (QLineEdit* f : {user_, password_, server_})
    connect(f, &QLineEdit::returnPressed, this, &LoginDialog::submitFromKeyboard);
  // Has to come last: rebuild() dereferences the widget pointers, which have no value until the
  // code above sets them.
  rebuild();
}

void LoginDialog::submitFromKeyboard() {
  // The edits stay enabled during a submission, so Enter can still arrive here.
  if (busy_) return;
  // Enter signs in once the user and the password are there (an empty
  // address means the default server); until then it goes to the first
  // empty one.
  for (QLineEdit* f : {user_, password_}) {
    // Text made only of spaces counts as empty, for the password too.
    if (f->text().trimmed().isEmpty()) {
      f->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  submit();
}

QString LoginDialog::serverHint() const {
  return QStringLiteral("Default: ") + actions_.apiBase() + QStringLiteral(". Change only for a custom backend.");
}

// Brings the widgets in line with registerMode_, busy_, error_ and the address in force. It only
// reads that state, so it can be called again at any time after construction; callers change the
// state first.
void LoginDialog::rebuild() {
  setTitle(registerMode_ ? QStringLiteral("Create account") : QStringLiteral("Sign in"));
  userLabel_->setText(registerMode_ ? QStringLiteral("Email") : QStringLiteral("User"));
  user_->setInputMethodHints(registerMode_ ? Qt::ImhEmailCharactersOnly : Qt::ImhNone);
  mode_->setText(registerMode_ ? QStringLiteral("Have account?") : QStringLiteral("Register"));
  // While busy the button shows the spinner instead of its label.
  submit_->setText(busy_ ? QString() : (registerMode_ ? QStringLiteral("Register") : QStringLiteral("Sign in")));
  submitFace_->setCurrentIndex(busy_ ? 1 : 0);
  submitFace_->setGeometry(submit_->rect());
  submitFace_->setVisible(busy_);
  hint_->setText(serverHint());
  errorBanner_->setText(error_);
  errorBox_->setVisible(!error_.isEmpty());
  for (QPushButton* b : {cancel_, mode_, submit_}) b->setEnabled(!busy_);
  // The error box and the wrapped texts change the height needed, so the dialog is fitted again.
  adjustSize();
}

// Switches between signing in and registering. What was typed stays in the fields; the error of
// the earlier attempt goes.
void LoginDialog::flipMode() {
  if (busy_) return;
  registerMode_ = !registerMode_;
  error_.clear();
  rebuild();
}

// Ends a submission without closing: unlocks the form and shows the text, with the typed values
// kept for another try. An empty text would unlock it without any banner, as rebuild() hides the
// box then.
void LoginDialog::fail(const QString& text) {
  busy_ = false;
  error_ = text;
  rebuild();
}

// Until one of the callbacks runs, the dialog stays busy and refuses to close, so the actions have
// to answer in the end.
void LoginDialog::submit() {
  if (busy_) return;
  busy_ = true;
  error_.clear();
  rebuild();
  // A returned text means the address was refused: the chain stops here and the server is not
  // contacted.
  if (const std::optional<QString> refused = actions_.setApiBase(server_->text())) {
    fail(*refused);
    return;
  }
  rebuild();  // the hint shows the address now in force
  // The values are copied now because the fields can still be edited while the check runs. The
  // address is read back from the actions, so the message below names the one in force and not the
  // raw input.
  const QString base = actions_.apiBase();
  // The user name loses outer spaces (" ann " becomes "ann"), while the password goes out exactly
  // as typed.
  const QString user = user_->text().trimmed();
  const QString password = password_->text();
  const bool registering = registerMode_;
  // The callbacks may run after the dialog is destroyed; the guarded pointer is null by then and
  // they return without touching it.
  QPointer<LoginDialog> self(this);
  actions_.checkServer(this, [self, base, user, password, registering](bool up) {
    if (!self) return;
    if (!up) {
      self->fail(QStringLiteral("Cannot reach ") + base +
                 QStringLiteral(". Check your network connection and try again."));
      return;
    }
    // Unlike checkServer, signIn gets no context object, so the check of self inside is what
    // protects this callback.
    self->actions_.signIn(registering, user, password, [self](std::optional<QString> error) {
      if (!self) return;
      if (error) return self->fail(*error);
      // Cleared before accept(), so that whatever closing sets off no longer meets a busy dialog.
      self->busy_ = false;
      self->accept();
    });
  });
}

// Cancel and Esc both end here, so this one test holds the dialog open during a submission.
void LoginDialog::reject() {
  if (busy_) return;
  AppDialog::reject();
}

// Closing the window comes as an event of its own; ignoring it leaves the window open.
void LoginDialog::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  AppDialog::closeEvent(event);
}

void showLoginDialog(QWidget* parent, SignInActions actions, std::function<void(bool)> done) {
  auto* dialog = new LoginDialog(parent, std::move(actions));
  // Connected before the dialog is shown, so no outcome is missed. An empty `done` is allowed, and
  // any result other than Accepted is reported as false.
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->present();
  dialog->userField()->setFocus();
}

}  // namespace corvane
