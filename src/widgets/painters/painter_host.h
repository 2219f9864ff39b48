#pragma once
// PainterHost shows one Painter and repaints only when the new painter says
// it differs from the old.
#include <QSize>
#include <QWidget>

#include "widgets/painters/painter.h"

namespace corvane {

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
