#pragma once
// The application's dialogs: a surface panel with a 1-px stroke border and
// corner radius 2, a title (16 px, weight 600), a content column and a row of
// actions at the bottom right. No button is a default button, so Enter in a
// text field never closes the dialog.
//
// Two ways of being modal: `Dismiss::onOutsideTap` dialogs close (rejected)
// when the user clicks anywhere outside them, as confirmations and text
// prompts do; `Dismiss::never` dialogs close only through their own buttons
// or Esc.
#include <QDialog>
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

  // Shows the dialog without blocking; `finished(int)` tells the outcome.
  void present();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* anchor_;
  QLabel* title_;
  QVBoxLayout* content_;
  QHBoxLayout* actions_;
  Dismiss dismiss_;
};

// Style of a text button (no fill, `color` text) and of an outlined one.
QString textButtonStyle(const QColor& color);
QString outlinedButtonStyle();

}  // namespace corvane
