/*
 * Redraws the axial view from the design's geometry and coil pitch whenever either provider
 * reports a change.
 */
#include "screens/axial_preview.h"

#include <QVBoxLayout>

#include "providers/design_state.h"
#include "screens/geometry_viewer.h"
#include "widgets/painters/geometry_axial_painter.h"

namespace corvane {

AxialPreview::AxialPreview(DesignState& design, QWidget* parent) : QWidget(parent), design_(design) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 0);
  column->setSpacing(0);
  viewer_ = new GeometryViewer;
  viewer_->setObjectName(QStringLiteral("axialViewer"));
  column->addWidget(viewer_);
  connect(&design_.geometryProvider, &Cell::changed, this, &AxialPreview::sync);
  connect(&design_.windingConfigProvider, &Cell::changed, this, &AxialPreview::sync);
  // The signals report only later changes, so the first drawing is made here, after the viewer
  // exists.
  sync();
}

void AxialPreview::setDrawingSize(QSize size) { viewer_->setDrawingSize(size); }

void AxialPreview::sync() {
  const Geometry& g = design_.geometryProvider.value();
  // Each change gets a new painter made from the current values, instead of updating the old one.
  viewer_->showGeometry(g, std::make_shared<GeometryAxialPainter>(g, design_.windingConfigProvider.value().coilPitch));
}

}  // namespace corvane
