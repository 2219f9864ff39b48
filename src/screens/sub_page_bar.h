#pragma once
// The row that holds a screen's sub-page toggle, 16 px from the sides and
// 8 px from the top. In the wide window some pages sit beside the motor
// preview and others take the whole width; the toggle keeps the width of the
// form column beside the preview on all of them, so that every option stays
// under the pointer when the page changes. In the narrow window every page
// takes the whole width, and so does the toggle.
#include <QWidget>

class QResizeEvent;

namespace corvane {

class SubPageBar : public QWidget {
 public:
  static constexpr int kSide = 16;
  static constexpr int kTop = 8;

  explicit SubPageBar(QWidget* toggle, QWidget* parent = nullptr);

  // The toggle's width in a bar of `barWidth` in a window `windowWidth` wide.
  static int toggleWidth(int barWidth, int windowWidth);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  QWidget* toggle_;
};

}  // namespace corvane
