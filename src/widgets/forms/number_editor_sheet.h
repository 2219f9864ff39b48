#pragma once
#include <functional>
#include <optional>

#include <QPointF>
#include <QString>
#include <QWidget>

#include "widgets/forms/number_chars_validator.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The number editor: a modal sheet rising from the bottom of the window, over
// a barrier. Enter or "Done" close it with the number when the text parses
// (a whole number in a field of whole numbers); otherwise the sheet stays
// open with the text as typed and says under the field why it was refused
// (the line's room is kept, so nothing below moves). Whatever is typed or
// pasted stays as it is: while the text holds characters no number has
// ("5 cm"), the line names them and Enter refuses the text until they are
// gone. Esc, a click on the barrier or a downward drag of the sheet close it with
// nothing. It deletes itself after calling onClosed.
class NumberEditorSheet : public QWidget {
  Q_OBJECT
 public:
  NumberEditorSheet(QWidget* window, const QString& label, const QString& unit, const QString& text,
                    NumberKind kind = NumberKind::real);

  std::function<void(std::optional<double>)> onClosed;
  // Why a number that parsed is still refused (outside its field's limit), or
  // an empty text to take it; unset takes every number.
  std::function<QString(double)> refusal;

  QLineEdit* editor() const { return edit_; }
  QPushButton* doneButton() const { return done_; }
  QWidget* sheet() const { return sheet_; }
  // The refusal line under the field; empty while there is nothing to say.
  QString note() const;
  void submit();
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void place();
  void close(std::optional<double> result);
  void setNote(const QString& text);
  void edited(const QString& text);

  QWidget* sheet_;
  QLineEdit* edit_;
  QLabel* note_;
  QLabel* suffix_;
  QPushButton* done_;
  NumberKind kind_;
  bool closed_ = false;
  std::optional<QPointF> dragFrom_;
  double rise_ = 1;  // 0 .. 1 while the sheet slides up at its opening
};

}  // namespace corvane
