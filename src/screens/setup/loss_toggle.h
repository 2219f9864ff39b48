#pragma once

#include <functional>

#include <QWidget>

class QAbstractButton;

namespace corvane {

// A switch row: the label over the free width and the switch; flipping it
// reports the new value (the owner shows it by calling setValue).
class LossToggle : public QWidget {
 public:
  LossToggle(const QString& label, std::function<void(bool)> onChanged);
  void setValue(bool on);
  QAbstractButton* button() const;

 private:
  QAbstractButton* switch_;
  std::function<void(bool)> onChanged_;
};

}  // namespace corvane
