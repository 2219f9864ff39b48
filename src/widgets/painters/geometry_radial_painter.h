#pragma once
// The machine's cross-section, drawn from a Geometry alone and the same in
// both themes: the stator ring with its slots, copper and openings, the
// airgap, the rotor iron with its surface profile, the magnets and the shaft,
// the rotor turned to one skew sector. Its users draw it only for a geometry
// that passes validation; anything else, or a canvas smaller than the margins,
// draws whatever is sound or nothing, and never loops without end.
#include <QSizeF>

#include "models/geometry.h"
#include "widgets/painters/painter.h"

namespace corvane {

class GeometryRadialPainter : public Painter {
 public:
  GeometryRadialPainter(Geometry geometry, int skewSector) : geometry_(std::move(geometry)), skewSector_(skewSector) {}

  void paint(QPainter& painter, const QSizeF& size) const override;
  bool shouldRepaint(const Painter& old) const override;

  const Geometry& geometry() const { return geometry_; }
  int skewSector() const { return skewSector_; }
  // The skew sector drawn: skewSector clamped to 0 .. skewSectors - 1.
  int drawnSector() const;
  // Pixels per millimetre on a canvas of `size` (0 when nothing fits).
  static double scaleFor(const Geometry& g, const QSizeF& size);

 private:
  Geometry geometry_;
  int skewSector_;
};

}  // namespace corvane
