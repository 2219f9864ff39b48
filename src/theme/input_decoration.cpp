#include "theme/input_decoration.h"

namespace corvane {

namespace {

QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

QString InputDecoration::styleSheet() const {
  const QMargins m = effectivePadding();
  // The border takes one pixel of each inset, so the text sits where the
  // insets say.
  const auto inner = [](int v) { return qMax(0, v - 1); };
  return QStringLiteral(
             "QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
             " padding: %4px %5px %6px %7px; }"
             "QLineEdit:focus { border-color: %8; }")
      .arg(css(fill), css(border))
      .arg(radius)
      .arg(inner(m.top()))
      .arg(inner(m.right()))
      .arg(inner(m.bottom()))
      .arg(inner(m.left()))
      .arg(css(focusedBorder));
}

}  // namespace corvane
