#pragma once
// The flux-density picture of one solved field frame: one value per mesh
// element, shaded in the Turbo colour map from node to node, with the material
// outlines, the triangle edges and the flux lines drawn over it. The field
// viewer and the field-image export both draw through it.
//
// To paint a frame into an image (the export's 1024 x 1024 picture):
//   BFieldPainter painter(frame, mesh, false, true, false, scaleMax);
//   QImage image = renderPainterImage(painter, QSize(1024, 1024), Qt::black);
// where frame and mesh are shared pointers into the result, for example
// std::shared_ptr<const FieldFrame>(result, &result->fieldFrames[i]).
#include <memory>
#include <vector>

#include <QLineF>
#include <QRgb>

#include "logic/mesh_contours.h"
#include "models/simulation_result.h"
#include "widgets/painters/painter.h"

namespace corvane {

// The Turbo colour map (fifth-degree polynomial): t clamped to 0..1, each
// channel clamped to 0..255 and truncated; opaque.
QRgb turbo(double t);

struct BFieldPainterOptions {
  std::shared_ptr<const MeshContours> contours;          // outline edges; none draws no outlines
  std::shared_ptr<const std::vector<float>> elemValues;  // coloured instead of the frame's |B|
  bool greyNonMagnet = false;                            // non-magnet elements flat grey
  // The frame's flux-line segments (millimetres) when the caller keeps
  // them; computed from the frame's potentials otherwise.
  std::shared_ptr<const std::vector<QLineF>> fluxLines;
};

class BFieldPainter : public Painter {
 public:
  using Options = BFieldPainterOptions;

  BFieldPainter(std::shared_ptr<const FieldFrame> frame, std::shared_ptr<const MeshData> mesh, bool showContours,
                bool showLines, bool showMesh, double scaleMax, Options options = {});

  // Fills the mesh fitted into (0, 0, size), then the overlays. The fill is
  // rasterised at the resolution of the target device under the painter's
  // scale and translation, so a zoomed paint stays sharp.
  void paint(QPainter& painter, const QSizeF& size) const override;
  bool shouldRepaint(const Painter& old) const override;

  const std::shared_ptr<const FieldFrame> frame;
  const std::shared_ptr<const MeshData> mesh;
  const bool showContours;
  const bool showLines;
  const bool showMesh;
  const double scaleMax;
  const Options options;

 private:
  void paintFill(QPainter& p, const QSizeF& size) const;
  void paintOverlays(QPainter& p, const QSizeF& size) const;
};

}  // namespace corvane
