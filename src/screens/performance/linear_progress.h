#pragma once

#include <optional>

#include <QWidget>

class QTimer;

namespace corvane {

// A 4-px linear progress bar: track in stroke, bar in accent; without a
// value it runs back and forth (indeterminate).
class LinearProgress : public QWidget {
  Q_OBJECT
 public:
  explicit LinearProgress(QWidget* parent = nullptr);
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  QSize sizeHint() const override { return {100, 4}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::optional<double> value_;
  QTimer* timer_;
  int phase_ = 0;
};

}  // namespace corvane
