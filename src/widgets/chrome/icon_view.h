#pragma once
// One glyph at a fixed size; its colour comes from a function asked at paint
// time, so a palette switch needs no rewiring.
#include <functional>

#include <QColor>
#include <QWidget>

#include "widgets/painters/icon_glyph.h"

namespace corvane {

class IconView : public QWidget {
  Q_OBJECT
 public:
  IconView(IconGlyph glyph, double size, std::function<QColor()> color, QWidget* parent = nullptr);

  void setGlyph(IconGlyph glyph);
  void setColor(std::function<QColor()> color);
  IconGlyph glyph() const { return glyph_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconGlyph glyph_;
  double size_;
  std::function<QColor()> color_;
};

}  // namespace corvane
