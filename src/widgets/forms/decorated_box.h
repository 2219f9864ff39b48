#pragma once
// A container that paints a box decoration behind its children. The
// decoration is asked for at paint time, so it always shows the palette in
// force.
#include <functional>

#include <QWidget>

#include "theme/box_decoration.h"

namespace corvane {

class DecoratedBox : public QWidget {
  Q_OBJECT
 public:
  explicit DecoratedBox(std::function<BoxDecoration()> decoration, QWidget* parent = nullptr);

  void setDecoration(std::function<BoxDecoration()> decoration);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<BoxDecoration()> decoration_;
};

}  // namespace corvane
