#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "models/field_limits.h"
#include "models/performance_config.h"

class QLabel;

namespace corvane {

class NumberField;

// Steps typed into a range (the field takes whole numbers only, so a fraction
// never reaches here from it): rounded to the nearest integer (halves away
// from zero) and clamped to 1..200 before the conversion, so any double (NaN
// reads as 1) gives a count without undefined behaviour.
int sweepStepsFromInput(double value);
// "Step size: single point" for one step or fewer; else "Step size: " and
// (max - min)/(steps - 1) with `decimals` digits, then " " and the unit when
// there is one.
QString stepSizeHint(const SweepRange& range, int decimals, const QString& unit);

// Edits one sweep range: Min, Max, Steps and the step-size hint.
class RangeFields : public QWidget {
  Q_OBJECT
 public:
  RangeFields(const QString& label, const QString& unit, int decimals, std::function<void(SweepRange)> onChanged,
              QWidget* parent = nullptr);
  void setRange(const SweepRange& range);
  // The range of Min and Max (the steps keep theirs).
  void setValueLimit(const FieldLimit& limit);
  NumberField* minField() const { return min_; }
  NumberField* maxField() const { return max_; }
  NumberField* stepsField() const { return steps_; }
  QLabel* hintLabel() const { return hint_; }

 private:
  QString unit_;
  int decimals_;
  SweepRange range_;
  std::function<void(SweepRange)> onChanged_;
  NumberField* min_;
  NumberField* max_;
  NumberField* steps_;
  QLabel* hint_;
};

}  // namespace corvane
