/*
 * Builds three short-lived dialogs and formats the dates of projects. Each dialog function wires
 * its buttons to accept() or reject(), shows the dialog and returns; the answer travels later
 * through the finished signal, which onFinished() passes to the caller's callback. Where accepted
 * or rejected says too little, a shared value holds the answer: the button's handler writes it
 * before closing and the finished handler reads it. That value starts as the cancelled answer, so
 * ways of closing that write nothing need no code. The callbacks are called without a test for
 * empty, so callers must pass a real one.
 */
#include "widgets/dialogs/project_dialogs.h"

#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "widgets/dialogs/app_dialog.h"
#include "widgets/dialogs/project_privacy_notice.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// Runs `f` once with the dialog's outcome.
template <typename F>
void onFinished(AppDialog* dialog, F f) {
  // The dialog is also the context object, so the connection and the captured callback go away
  // with it. The lambda is mutable so that `f` may be a callable that changes its own state.
  QObject::connect(dialog, &QDialog::finished, dialog, [f = std::move(f)](int result) mutable { f(result); });
}

}  // namespace

void askProjectName(QWidget* parent, const QString& initialName, SaveTarget target,
                    std::function<void(std::optional<QString>)> done) {
  auto* dialog = new AppDialog(parent, QStringLiteral("Project name"), AppDialog::Dismiss::onOutsideTap);
  dialog->setObjectName(QStringLiteral("projectNameDialog"));
  dialog->setMinimumWidth(360);
  auto* field = new QLineEdit(initialName);
  field->setObjectName(QStringLiteral("projectNameField"));
  dialog->content()->addWidget(field);
  // Only a cloud save gets the notice, in its inline form and not as a banner.
  if (target == SaveTarget::cloud) {
    dialog->content()->addSpacing(12);
    dialog->content()->addWidget(new ProjectPrivacyNotice(false));
  }
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* save = dialog->addFilledButton(QStringLiteral("Save"));
  // Shared between the Save handler and the finished handler, both of which outlive this function.
  // It stays empty unless Save stores a name.
  auto answer = std::make_shared<std::optional<QString>>();
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, answer] {
    const QString name = field->text().trimmed();
    // A blank name still closes the dialog but leaves the answer empty: "  " gives nothing, "
    // Motor 1 " gives "Motor 1".
    if (!name.isEmpty()) *answer = name;
    dialog->accept();
  });
  // The prompt asks for one text: Enter in it is the answer.
  QObject::connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
  // The result code is ignored: an accepted dialog with a blank name has to report the same as a
  // cancelled one.
  onFinished(dialog, [answer, done = std::move(done)](int) { done(*answer); });
  dialog->present();
  field->setFocus();
  // With the whole text selected, typing replaces the initial name at once.
  field->selectAll();
}

void confirmDeleteProject(QWidget* parent, const QString& name, std::function<void(bool)> done) {
  auto* dialog = new AppDialog(parent, QStringLiteral("Delete project?"), AppDialog::Dismiss::onOutsideTap);
  dialog->setObjectName(QStringLiteral("deleteProjectDialog"));
  QLabel* text = textLabel(QStringLiteral("Remove \"") + name + QStringLiteral("\" from your cloud library."), 13, 400,
                           AppColors::textDim());
  text->setWordWrap(true);
  text->setMinimumWidth(300);
  dialog->content()->addWidget(text);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* remove = dialog->addFilledButton(QStringLiteral("Delete"), AppColors::danger());
  remove->setObjectName(QStringLiteral("deleteButton"));
  // Enter keeps the project: a deletion takes a click or a deliberate Tab.
  dialog->setDefaultButton(cancel);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
  // Two outcomes fit into the result code, so no shared answer is needed here.
  onFinished(dialog, [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
  dialog->present();
}

// Three outcomes do not fit into accepted or rejected: Discard and Save both accept, and the
// shared choice tells them apart.
void askUnsavedChanges(QWidget* parent, std::function<void(UnsavedChoice)> done) {
  auto* dialog = new AppDialog(parent, QStringLiteral("Unsaved changes"), AppDialog::Dismiss::never);
  dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
  QLabel* text = textLabel(QStringLiteral("The design has changed since it was last opened or saved."), 13, 400,
                           AppColors::textDim());
  text->setWordWrap(true);
  text->setMinimumWidth(320);
  dialog->content()->addWidget(text);
  // Cancel is the starting value, so closing by any way other than Discard or Save leaves the
  // command cancelled.
  auto choice = std::make_shared<UnsavedChoice>(UnsavedChoice::cancel);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* discard = dialog->addTextButton(QStringLiteral("Discard"));
  QPushButton* save = dialog->addFilledButton(QStringLiteral("Save"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(discard, &QPushButton::clicked, dialog, [dialog, choice] {
    *choice = UnsavedChoice::discard;
    // The choice is stored first, because accepting leads to the finished handler that reads it.
    dialog->accept();
  });
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog, choice] {
    *choice = UnsavedChoice::save;
    dialog->accept();
  });
  onFinished(dialog, [choice, done = std::move(done)](int) { done(*choice); });
  dialog->present();
}

// Builds the text from numbers padded with zeros, so it does not depend on the locale and sorts by
// time as plain text. Seconds are dropped, not rounded: 7:09:58 on 5 March 2024 gives "2024-03-05
// 07:09".
QString formatProjectDate(const QDateTime& time) {
  // A project without a usable time shows a dash instead of zeros.
  if (!time.isValid()) return QStringLiteral("—");
  // Date and time both come from the converted value, as the conversion can change the day: 23:30
  // UTC on 1 March is 01:30 on 2 March at UTC+2.
  const QDateTime local = time.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace corvane
