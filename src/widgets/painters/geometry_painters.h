#pragma once
// The machine in two flat sections, drawn from a Geometry alone and the same
// in both themes:
//  - GeometryRadialPainter: the cross-section (stator ring with its slots,
//    copper and openings, airgap, rotor iron with its surface profile,
//    magnets, shaft), the rotor turned to one skew sector;
//  - GeometryAxialPainter: the side section mirrored about the shaft (radial
//    bands over the stack, end-winding bundles past both ends, the skew
//    sectors as outlined slices with their angles);
//  - roundedPoly: a closed polygon with rounded corners.
// Their users draw them only for a geometry that passes validation; anything
// else, or a canvas smaller than the margins, draws whatever is sound or
// nothing, and never loops without end.
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRgb>

#include "models/geometry.h"
#include "widgets/painters/painter_host.h"

namespace corvane {

// Machine colours (ARGB), the same in both themes.
namespace MachineColors {
constexpr QRgb statorIron = 0xFF3B4763;
constexpr QRgb rotorIron = 0xFF2E3950;
constexpr QRgb copper = 0xFFC8862E;
constexpr QRgb outline = 0xFF55648A;
constexpr QRgb air = 0xFF1A2230;
constexpr QRgb shaft = 0xFF0B0E13;
constexpr QRgb magnetEven = 0xFFE0556B;
constexpr QRgb magnetOdd = 0xFF4F8CFF;
constexpr QRgb skewOutline = 0xFF4F8CFF;  // at opacity 0.85
constexpr QRgb skewDivider = 0xFF55648A;  // at opacity 0.7
constexpr QRgb axisLine = 0xFF55648A;     // at opacity 0.4
constexpr QRgb skewLabel = 0xFF9EB0D4;
}  // namespace MachineColors

// Corner i is rounded with radii[i] px (a quadratic curve with the corner as
// control point), limited to half of each adjacent edge; 0 leaves it sharp.
// Missing radii count as 0.
QPainterPath roundedPoly(const std::vector<QPointF>& points, const std::vector<double>& radii);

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
