#pragma once
// The application's dialogs: a surface panel with a 1-px stroke border and
// corner radius 2, a title (16 px, weight 600), a content column and a row of
// actions at the bottom right. Enter presses the focused button, else the
// dialog's default button (the filled one, unless a dialog names another),
// which has the focus when the dialog opens without a text field;
// Enter in a text field is that field's own (a dialog that wants it connects
// the field's returnPressed). Esc rejects, as the Cancel button does.
// Every button shows a focus ring in the theme's colours.
//
// Two ways of being modal: `Dismiss::onOutsideTap` dialogs close (rejected)
// when the user clicks anywhere outside them, as confirmations and text
// prompts do; `Dismiss::never` dialogs close only through their own buttons
// or Esc.
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class AppDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Dismiss { onOutsideTap, never };

  // `parent`: any widget of the window the dialog belongs to.
  AppDialog(QWidget* parent, const QString& title, Dismiss dismiss);

  void setTitle(const QString& title);
  QString title() const;
  QVBoxLayout* content() const { return content_; }
  // A text button (accent text) or a filled button (accent, or `fill`).
  QPushButton* addTextButton(const QString& label);
  QPushButton* addFilledButton(const QString& label, const QColor& fill = QColor());
  // The button Enter presses: the last filled button added, unless another
  // is named (a confirmation of what cannot be undone names its Cancel).
  void setDefaultButton(QPushButton* button) { default_ = button; }
  QPushButton* defaultButton() const { return default_; }

  // Shows the dialog without blocking; `finished(int)` tells the outcome.
  void present();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* anchor_;
  QLabel* title_;
  QVBoxLayout* content_;
  QHBoxLayout* actions_;
  Dismiss dismiss_;
  QPointer<QPushButton> default_;
};

// The focus ring of a dialog's buttons: 2 px in `ring`, inside the button's
// size (a transparent border of the same width stands there unfocused).
QString focusRingStyle(const QColor& ring);
// Style of a text button (no fill, `color` text) and of an outlined one.
QString textButtonStyle(const QColor& color);
QString outlinedButtonStyle();

}  // namespace corvane
