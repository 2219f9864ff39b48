#pragma once

#include <QWidget>

namespace corvane {

// A line across the middle of a strip `height` px high, in the stroke colour.
class Divider : public QWidget {
 public:
  explicit Divider(int height);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace corvane
