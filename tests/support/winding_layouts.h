#pragma once
// Winding layouts made by hand, for the winding drawings' tests, and the
// sweep that draws degenerate ones.
#include <QSize>

#include "support/black_canvas.h"
#include "logic/winding_logic.h"

namespace corvane::testing {

// Every side of phase 0, sign +1, path 0.
inline WindingLayout uniformLayout(int slots, int poles, WindingLayers layers) {
  WindingLayout l;
  l.slots = slots;
  l.poles = poles;
  l.coilPitch = 1;
  l.layers = layers;
  l.feasible = true;
  l.phase.assign(slots, 0);
  l.sign.assign(slots, 1);
  l.path.assign(slots, 0);
  return l;
}

// Draws the 12-slot, 10-pole double layer, an empty layout and one whose
// phase list is cut short with a `WindingPainter(layout, phases, paths)` on
// canvases of 1, 10 and 30 px: none may crash.
template <class WindingPainter>
inline void paintDegenerateLayouts() {
  const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
  WindingLayout shortLists = l;
  shortLists.phase.resize(3);
  for (QSize size : {QSize(1, 1), QSize(10, 10), QSize(30, 30)}) {
    for (const WindingLayout& layout : {l, WindingLayout{}, shortLists}) {
      black_canvas::render(WindingPainter(layout, {0, 1, 2}, {0}), size);
    }
  }
}

}  // namespace corvane::testing
