#pragma once
// The Axial page's drawing: the design's stack, skew steps and end windings,
// the coils drawn at the winding's pitch. It watches the geometry and the
// winding; the page sizes the drawing.
#include <QWidget>

namespace corvane {

class DesignState;
class GeometryViewer;

class AxialPreview : public QWidget {
  Q_OBJECT
 public:
  explicit AxialPreview(DesignState& design, QWidget* parent = nullptr);

  GeometryViewer* viewer() const { return viewer_; }
  // The drawing area's size (the caption goes below it).
  void setDrawingSize(QSize size);

 private:
  void sync();

  DesignState& design_;
  GeometryViewer* viewer_;
};

}  // namespace corvane
