#pragma once
// A circular progress spinner: an arc turning once a second, drawn in a colour
// asked at paint time. It only ticks while it is visible.
#include <functional>

#include <QTimer>
#include <QWidget>

namespace corvane {

class Spinner : public QWidget {
  Q_OBJECT
 public:
  Spinner(int side, double strokeWidth, std::function<QColor()> color, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int side_;
  double stroke_;
  std::function<QColor()> color_;
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace corvane
