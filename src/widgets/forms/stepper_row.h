#pragma once
// The integer stepper: a label, the value and minus and plus buttons.
//
//   new StepperRow("Turns", turns, 1, 200, 1, [&](int v) { ... });
//
// The buttons report value +- step clamped to [min, max], also at a bound.
// A click, Space or Enter on the value opens the number editor, which takes
// a whole number inside the same [min, max] and refuses anything else with
// its reason, so that 24 -> 8 is one typed value instead of 16 clicks.
#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/field_limits.h"

#include <QLabel>

namespace corvane {

class NumberEditorSheet;

class StepperRow : public QWidget {
  Q_OBJECT
 public:
  StepperRow(const QString& label, int value, int min, int max, int step, std::function<void(int)> onChanged,
             QWidget* parent = nullptr);

  void setValue(int value);
  int value() const { return value_; }
  QWidget* minusButton() const { return minus_; }
  QWidget* plusButton() const { return plus_; }
  QWidget* valueBox() const { return shown_; }
  // The values a typed number may take: those the buttons reach.
  FieldLimit limit() const;
  // Why a typed `value` is refused, or an empty text.
  QString refusal(double value) const;
  // Opens the number editor on the value (as a click on it does); the sheet
  // while it is open.
  NumberEditorSheet* openEditor();
  NumberEditorSheet* openSheet() const;

 private:
  void stepBy(int direction);

  QString label_;
  int value_, min_, max_, step_;
  std::function<void(int)> onChanged_;
  QLabel* shown_;
  QWidget* minus_;
  QWidget* plus_;
  QPointer<NumberEditorSheet> sheet_;
};

}  // namespace corvane
