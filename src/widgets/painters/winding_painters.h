#pragma once
// Drawings of a computed winding: the circular diagram with every coil's end
// connection, the slot table, and the phasor diagram of each phase's go sides
// with their resultant. Fixed colours of their own; no theme.
#include <set>
#include <vector>

#include <QColor>

#include "logic/winding_logic.h"
#include "widgets/painters/painter_host.h"

namespace corvane {

// One coil side: layer +1 upper, -1 lower (double layer), 0 single layer.
struct WindingSide {
  int slot = 0;
  int layer = 0;
  int phase = 0;
  int sign = 1;
  int path = 0;
  friend bool operator==(const WindingSide&, const WindingSide&) = default;
};

struct WindingCoil {
  WindingSide goSide;
  WindingSide returnSide;
  friend bool operator==(const WindingCoil&, const WindingCoil&) = default;
};

// The coils of a layout; slot numbers wrap modulo the slot count. A layout
// whose per-slot lists are shorter than its slot count gives the coils its
// lists can describe.
std::vector<WindingCoil> windingCoils(const WindingLayout& layout);

// A phase's colour for a parallel path: the pure colour for path 0 or a single
// path, blended towards white by path / (paths - 1) x 55 % (clamped to 0..1).
QColor phaseShade(int phase, int path, int paths);

// Phase colours A, B, C and their letters.
QColor phaseColor(int phase);
QString phaseLetter(int phase);

class WindingPainterBase : public Painter {
 public:
  WindingPainterBase(WindingLayout layout, std::set<int> visiblePhases, std::set<int> visiblePaths)
      : layout_(std::move(layout)), phases_(std::move(visiblePhases)), paths_(std::move(visiblePaths)) {}
  // By value: an equal layout and equal sets never repaint.
  bool shouldRepaint(const Painter& old) const override;

  const WindingLayout& layout() const { return layout_; }
  bool visible(int phase, int path) const { return phases_.count(phase) && paths_.count(path); }

 protected:
  WindingLayout layout_;
  std::set<int> phases_;
  std::set<int> paths_;
};

class WindingRadialPainter : public WindingPainterBase {
 public:
  using WindingPainterBase::WindingPainterBase;
  void paint(QPainter& p, const QSizeF& size) const override;
  // Where a side sits: angle slot * 2pi / Q - pi/2 at its layer's radius.
  static QPointF sidePosition(const QSizeF& size, int slots, int slot, int layer);
};

class WindingLinearPainter : public WindingPainterBase {
 public:
  using WindingPainterBase::WindingPainterBase;
  void paint(QPainter& p, const QSizeF& size) const override;
  // The cell of (slot, row) before rounding its corners.
  static QRectF cellRect(const QSizeF& size, int slots, int rows, int slot, int row);
};

class WindingPhasorPainter : public WindingPainterBase {
 public:
  using WindingPainterBase::WindingPainterBase;
  void paint(QPainter& p, const QSizeF& size) const override;

  // Go sides of a phase on a shown path, ascending (single layer: + sides).
  std::vector<int> goSides(int phase) const;
  // Electrical angle of a go side, plus pi for a - side.
  double electricalAngle(int slot) const;
  // Reference angle from phase A's go sides; 0 without any.
  double phaseAngle() const;
  // End of a phase's chain, relative to the centre in screen pixels.
  QPointF chainEnd(int phase, double rp) const;
};

}  // namespace corvane
