#pragma once
// Custom drawing. A Painter is an immutable value built anew whenever its
// owner rebuilds: it draws from its own fields and the palette in force and
// keeps nothing between paints. PainterHost shows one and repaints only when
// the new painter says it differs from the old.
#include <memory>

#include <QSize>
#include <QSizeF>
#include <QWidget>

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

class PainterHost : public QWidget {
  Q_OBJECT
 public:
  explicit PainterHost(PainterPtr painter = nullptr, QSize preferredSize = QSize(), QWidget* parent = nullptr);

  void setPainter(PainterPtr painter);
  const PainterPtr& painter() const { return painter_; }
  void setPreferredSize(QSize size);
  QSize sizeHint() const override;

 Q_SIGNALS:
  // The new painter draws differently (a view that draws this host itself,
  // such as ZoomableView, repaints on it).
  void painterChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PainterPtr painter_;
  QSize preferredSize_;
};

}  // namespace corvane
