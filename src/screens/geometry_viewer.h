#pragma once
#include <memory>

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace corvane {

struct Geometry;
class Painter;
class PainterHost;
class ZoomableView;

// A framed drawing with its caption; shows the report icon instead of the
// drawing while the geometry is invalid.
class GeometryViewer : public QWidget {
  Q_OBJECT
 public:
  explicit GeometryViewer(QWidget* parent = nullptr);
  void setPainter(std::shared_ptr<const Painter> painter);
  void setInvalid(bool invalid);
  void setCaption(const QString& caption);
  // `painter`'s drawing of `g`, or the report icon while `g` is invalid, with
  // the slots, poles and slots per pole and phase as its caption.
  void showGeometry(const Geometry& g, std::shared_ptr<const Painter> painter);
  // The drawing area's size (the caption goes below it).
  void setDrawingSize(QSize size);
  bool showsReportIcon() const;
  QString caption() const;
  ZoomableView* zoomable() const { return zoom_; }
  PainterHost* drawing() const { return host_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStackedWidget* stack_;
  ZoomableView* zoom_;
  PainterHost* host_;
  QLabel* caption_;
};

}  // namespace corvane
