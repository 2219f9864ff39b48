#pragma once
// Drawings of a computed winding: the circular diagram with every coil's end
// connection, the slot table, and the phasor diagram of each phase's go sides
// with their resultant. Fixed colours of their own; no theme.
// The base holds the layout, the phases and paths shown and what the three
// drawings share; the coil sides and the phase colours come with it.
#include <set>
#include <vector>

#include <QColor>
#include <QRgb>
#include <QString>

#include "logic/winding_logic.h"
#include "widgets/painters/painter.h"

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
  // Whether `l` describes slot `s`: the per-slot lists can be shorter than the
  // slot count only in a layout that was not computed here; such slots count
  // as missing.
  static bool hasSlot(const WindingLayout& l, int s);

 protected:
  // The drawings' own colours (ARGB).
  static constexpr QRgb kCircle = 0xFF2A3343;
  static constexpr QRgb kHiddenSide = 0xFF3A4763;
  static constexpr QRgb kSideOutline = 0xFF0E141E;
  static constexpr QRgb kPhasorCentre = 0xFF55648A;
  static constexpr QRgb kHiddenCell = 0xFF1C2330;
  static constexpr QRgb kSlotNumber = 0xFF8A96A8;

  static QColor withAlpha(QColor c, double a);

  WindingLayout layout_;
  std::set<int> phases_;
  std::set<int> paths_;
};

}  // namespace corvane
