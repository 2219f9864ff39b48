#pragma once
// Custom drawing. A Painter is an immutable value built anew whenever its
// owner rebuilds: it draws from its own fields and the palette in force and
// keeps nothing between paints.
#include <memory>

#include <QSizeF>

class QPainter;

namespace corvane {

class Painter {
 public:
  virtual ~Painter() = default;
  // Draws into the rectangle (0, 0, size); the painter state is restored by
  // the caller.
  virtual void paint(QPainter& painter, const QSizeF& size) const = 0;
  // Whether this painter draws differently from `old` (the one it replaces).
  virtual bool shouldRepaint(const Painter& old) const {
    (void)old;
    return true;
  }
};

using PainterPtr = std::shared_ptr<const Painter>;

}  // namespace corvane
