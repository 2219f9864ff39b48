#pragma once
// A labelled continuous slider with a value chip.
//
//   new ParamSlider("Magnet reduction curve", "", g.magnetReduction, 0, 1, [&](double v) { ... }, 2);
//
// The slider sits at the value clamped to [min, max] while the chip shows the
// value itself; every movement reports the slider's position.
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

}  // namespace corvane
