#pragma once

#include <functional>

#include <QWidget>

namespace corvane {

class ActionButton;

// The modal question "Cancel performance map?" over the window: a barrier
// that a click dismisses, and a dialog with "Cancel" (no) and "Confirm"
// (yes); Esc also answers no, Enter answers for the focused button, and
// "Cancel" (keep the sweep running) starts with the focus and answers when
// neither has it. It deletes itself after answering once.
class CancelSweepDialog : public QWidget {
  Q_OBJECT
 public:
  CancelSweepDialog(QWidget* window, std::function<void(bool)> onAnswer);
  ActionButton* cancelButton() const { return no_; }
  ActionButton* confirmButton() const { return yes_; }
  QWidget* box() const { return box_; }
  void answer(bool yes);
  bool isAnswered() const { return answered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  std::function<void(bool)> answer_;
  QWidget* box_;
  ActionButton* no_;
  ActionButton* yes_;
  bool answered_ = false;
};

}  // namespace corvane
