#pragma once
// Wheel and touchpad-pinch events sent straight to a widget, as the platform
// would deliver them, and a point comparison for the view arithmetic.
#include <cmath>

#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QPointF>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

namespace corvane::testing {

inline void wheel(QWidget* w, QPointF pos, int angleY, Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint pixel = {}) {
  QWheelEvent e(pos, w->mapToGlobal(pos), pixel, QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, phase, false);
  QCoreApplication::sendEvent(w, &e);
}

inline void pinch(QWidget* w, Qt::NativeGestureType type, QPointF pos, double value) {
  QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, w->mapToGlobal(pos), value,
                        QPointF());
  QCoreApplication::sendEvent(w, &e);
}

inline bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; }

}  // namespace corvane::testing
