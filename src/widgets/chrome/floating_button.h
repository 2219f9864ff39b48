#pragma once
// An extended floating action button: icon and label on a flat rounded box
// with a 1-px border. The background is asked for at paint time.
#include <functional>

#include <QAbstractButton>
#include <QColor>

#include "widgets/painters/icon_glyph.h"

namespace corvane {

class FloatingButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;
  static constexpr int kIconSize = 24;
  static constexpr int kIconLabelGap = 8;
  // The strip at the bottom of a page that the button floats over: its
  // height and its 16 px margin. A scrolling page keeps its view above it,
  // so that nothing scrolls under the button.
  static constexpr int kFootprint = kHeight + 16;
  // What a page under the button keeps free at its end, so that its last
  // rows and charts can be scrolled clear of it: the button, its 16 px
  // margin and a gap.
  static constexpr int kPageEndRoom = kFootprint + 24;

  explicit FloatingButton(QWidget* parent = nullptr);

  void setGlyph(IconGlyph glyph);
  void setBackground(std::function<QColor()> background);
  IconGlyph glyph() const { return glyph_; }
  QColor background() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  IconGlyph glyph_ = IconGlyph::playRounded;
  std::function<QColor()> background_;
  bool hovered_ = false;
};

}  // namespace corvane
