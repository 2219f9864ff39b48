/*
 * Declares a fixed 64-pixel ring widget whose progress value alone decides whether it shows a
 * filled arc or spins.
 */
#pragma once
#include <QWidget>

class QTimer;

namespace corvane {

// The circular progress indicator: determinate above 0, spinning at 0.
class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(QWidget* parent = nullptr);
  void setProgress(double progress);
  double progress() const { return progress_; }
  bool isSpinning() const;
  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double progress_ = 0;
  double phase_ = 0;
  // A child of the widget, which deletes it.
  QTimer* spin_;
};

}  // namespace corvane
