#pragma once
// The machine's side section mirrored about the shaft, drawn from a Geometry
// alone and, but for the shaft (the theme's deepest background tone), the
// same in both themes: radial bands over the stack, end-winding bundles past
// both ends, the skew sectors as outlined slices with their angles. Anything
// that does not fit draws whatever is sound or nothing.
#include <QSizeF>
#include <QString>

#include "models/geometry.h"
#include "widgets/painters/painter.h"

namespace corvane {

class GeometryAxialPainter : public Painter {
 public:
  GeometryAxialPainter(Geometry geometry, int coilPitch) : geometry_(std::move(geometry)), coilPitch_(coilPitch) {}

  void paint(QPainter& painter, const QSizeF& size) const override;
  bool shouldRepaint(const Painter& old) const override;

  const Geometry& geometry() const { return geometry_; }
  int coilPitch() const { return coilPitch_; }

  // Where things go on a canvas of `size`; `valid` is false when nothing fits.
  struct Layout {
    bool valid = false;
    double scale = 0;      // px per mm
    double stackLeft = 0;  // x0
    double axisY = 0;      // yc
    double bundleWidth = 0;
  };
  Layout layoutFor(const QSizeF& size) const;
  // The label of skew sector i: its electrical angle with one decimal and " elec°".
  QString sectorLabel(int sector) const;

 private:
  Geometry geometry_;
  int coilPitch_;
};

}  // namespace corvane
