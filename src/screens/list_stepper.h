#pragma once
#include <functional>
#include <vector>

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace corvane {

// A stepper over an ascending list of values: it shows the option where the
// stored value stands (not the value itself) and its buttons are disabled at
// the list's ends.
class ListStepper : public QWidget {
  Q_OBJECT
 public:
  ListStepper(const QString& label, QWidget* parent = nullptr);
  void setState(int value, std::vector<int> options, std::function<void(int)> onChanged);

  int shownValue() const;
  QAbstractButton* minusButton() const { return minus_; }
  QAbstractButton* plusButton() const { return plus_; }

 private:
  QLabel* value_;
  QAbstractButton* minus_;
  QAbstractButton* plus_;
  std::vector<int> options_;
  int index_ = 0;
  std::function<void(int)> onChanged_;
};

}  // namespace corvane
