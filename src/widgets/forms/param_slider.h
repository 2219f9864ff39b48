#pragma once
// A labelled continuous slider with a value chip, and the integer stepper.
//
//   new ParamSlider("Magnet reduction curve", "", g.magnetReduction, 0, 1, [&](double v) { ... }, 2);
//   new StepperRow("Turns", turns, 1, 200, 1, [&](int v) { ... });
//
// The slider sits at the value clamped to [min, max] while the chip shows the
// value itself; every movement reports the slider's position. The stepper's
// buttons report value +- step clamped to [min, max], also at a bound.
#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

namespace corvane {

class ParamSlider : public QWidget {
  Q_OBJECT
 public:
  ParamSlider(const QString& label, const QString& unit, double value, double min, double max,
              std::function<void(double)> onChanged, int decimals, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return value_; }
  QString chipText() const;
  QSlider* slider() const { return slider_; }
  // The slider's position as a value in [min, max].
  double sliderValue() const;

  static constexpr int kSteps = 10000;  // slider resolution

 private:
  void moved(int position);

  QString unit_;
  double value_, min_, max_;
  std::function<void(double)> onChanged_;
  int decimals_;
  QLabel* chip_;
  QSlider* slider_;
  bool syncing_ = false;
};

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
