#pragma once
// The press behaviour of a row or column of navigation destinations (the nav
// rail, the bottom bar): a destination is chosen when the left button goes down
// on it and comes up on the same one. A press elsewhere is left to the parent.
#include <functional>

#include <QPoint>
#include <QRect>

class QMouseEvent;

namespace corvane {

class DestinationPress {
 public:
  // The destination `rectOf(i)` of `count` that holds `pos`, or -1.
  static int hit(QPoint pos, int count, const std::function<QRect(int)>& rectOf);

  // Remembers the destination pressed (-1 for none or another button) and
  // accepts the event only when there is one.
  void press(QMouseEvent& event, int index);
  // The destination this release chooses, or -1; the press is over either way.
  int release(const QMouseEvent& event, int index);

 private:
  int pressed_ = -1;
};

}  // namespace corvane
