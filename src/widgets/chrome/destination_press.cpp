/*
 * Turns a press and a release into a chosen index, with the pressed index as the only state
 * between them.
 */
#include "widgets/chrome/destination_press.h"

#include <QMouseEvent>

namespace corvane {

int DestinationPress::hit(QPoint pos, int count, const std::function<QRect(int)>& rectOf) {
  for (int i = 0; i < count; ++i) {
    if (rectOf(i).contains(pos)) return i;
  }
  return -1;
}

void DestinationPress::press(QMouseEvent& event, int index) {
  pressed_ = event.button() == Qt::LeftButton ? index : -1;
  event.setAccepted(pressed_ >= 0);
}

int DestinationPress::release(const QMouseEvent& event, int index) {
  const bool chosen = event.button() == Qt::LeftButton && index >= 0 && index == pressed_;
  // Cleared for every button, so releasing another button also ends a pending left press.
  pressed_ = -1;
  return chosen ? index : -1;
}

}  // namespace corvane
