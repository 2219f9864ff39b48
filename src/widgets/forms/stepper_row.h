#pragma once
// The integer stepper: a label, the value and minus and plus buttons.
//
//   new StepperRow("Turns", turns, 1, 200, 1, [&](int v) { ... });
//
// The buttons report value +- step clamped to [min, max], also at a bound.
#include <functional>

#include <QString>
#include <QWidget>

class QLabel;

namespace corvane {

class StepperRow : public QWidget {
  Q_OBJECT
 public:
  StepperRow(const QString& label, int value, int min, int max, int step, std::function<void(int)> onChanged,
             QWidget* parent = nullptr);

  void setValue(int value);
  int value() const { return value_; }
  QWidget* minusButton() const { return minus_; }
  QWidget* plusButton() const { return plus_; }

 private:
  void stepBy(int direction);

  int value_, min_, max_, step_;
  std::function<void(int)> onChanged_;
  QLabel* shown_;
  QWidget* minus_;
  QWidget* plus_;
};

}  // namespace corvane
