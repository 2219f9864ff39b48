#include "widgets/painters/winding_linear_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "models/numeric.h"
#include "theme/app_fonts.h"

namespace corvane {

QRectF WindingLinearPainter::cellRect(const QSizeF& size, int slots, int rows, int slot, int row) {
  const double cw = (size.width() - 16) / slots;
  const double rh = (size.height() - 32) / rows;
  return QRectF(slot * cw + 9, row * rh + 11, cw - 2, rh - 2);
}

namespace {

// One cell of the table: the coil side in its slot and layer, if any.
struct Cell {
  bool present = false;
  int phase = 0, sign = 1, path = 0;
};
using CellTable = std::vector<std::vector<Cell>>;  // rows x slots

// A double layer's top row holds each slot's own side and its bottom row the
// side a coil pitch back, turned; a single layer's one row holds both sides
// of every coil.
CellTable cellsOf(const WindingLayout& layout, int rows) {
  const int q = layout.slots;
  CellTable cells(rows, std::vector<Cell>(q));
  if (rows == 2) {
    for (int i = 0; i < q; ++i) {
      if (WindingPainterBase::hasSlot(layout, i)) cells[0][i] = {true, layout.phase[i], layout.sign[i], layout.path[i]};
      const int b = floorMod(i - layout.coilPitch, q);
      if (WindingPainterBase::hasSlot(layout, b))
        cells[1][i] = {true, layout.phase[b], -layout.sign[b], layout.path[b]};
    }
  } else {
    for (const WindingCoil& c : windingCoils(layout)) {
      for (const WindingSide* s : {&c.goSide, &c.returnSide}) cells[0][s->slot] = {true, s->phase, s->sign, s->path};
    }
  }
  return cells;
}

// The side's sign and phase letter, and its path where there are several.
QString labelOf(const Cell& c, int paths) {
  QString label = (c.sign < 1 ? QString(QChar(0x2212)) : QStringLiteral("+")) + phaseLetter(c.phase);
  if (paths >= 2) label += QString::number(c.path + 1);
  return label;
}

// One size for every label of the table, the largest from 9 px down to
// 7 px at which the widest one fits its cell with a pixel to spare (so that
// neighbouring labels do not run together): decided label by label, a
// narrow cell kept the narrow letters and dropped the wide ones, so that a
// phase could go unlabelled. Below 7 px the letters cannot be read, and no
// cell is labelled (the colours still tell the phases apart): false, with
// `font` the 7 px one.
bool chooseLabelFont(const WindingPainterBase& painter, const CellTable& cells, double cw, QFont& font) {
  const int paths = painter.layout().parallelPaths;
  font = AppFonts::sans(9, 700);
  bool labelled = false;
  for (int px = 9; px >= 7 && !labelled; --px) {
    font = AppFonts::sans(px, 700);
    const QFontMetricsF m(font);
    labelled = true;
    for (const std::vector<Cell>& row : cells) {
      for (const Cell& c : row) {
        if (!labelled) break;
        if (c.present && painter.visible(c.phase, c.path) && !(m.horizontalAdvance(labelOf(c, paths)) < cw - 1))
          labelled = false;
      }
    }
  }
  return labelled;
}

// Slot numbers centred under their cells, every step-th from slot 1: the
// smallest step of 1, 2, 3, 4, 6, 12, 24 ... at which the widest number
// keeps 6 px from the next; none when even one number is wider than the
// table.
void paintSlotNumbers(QPainter& p, const QSizeF& size, int q, double cw, QRgb colour) {
  const QFont numberFont = AppFonts::sans(8);
  const QFontMetricsF nm(numberFont);
  p.setFont(numberFont);
  p.setPen(QColor::fromRgba(colour));
  const double widest = nm.horizontalAdvance(QString::number(q));
  int step = 0;
  for (int candidate : {1, 2, 3, 4, 6}) {
    if (widest + 6 <= candidate * cw) {
      step = candidate;
      break;
    }
  }
  for (int candidate = 12; step == 0 && candidate <= q; candidate *= 2)
    if (widest + 6 <= candidate * cw) step = candidate;
  for (int i = 0; step > 0 && i < q; i += step) {
    const QString number = QString::number(i + 1);
    const double x = i * cw + 8 + cw / 2 - nm.horizontalAdvance(number) / 2;
    p.drawText(QPointF(std::max(0.0, x), size.height() - 18 + nm.ascent()), number);
  }
}

}  // namespace

void WindingLinearPainter::paint(QPainter& p, const QSizeF& size) const {
  const int q = layout_.slots;
  if (q <= 0 || size.width() < 16 || size.height() < 32) return;
  const int rows = layout_.layers == WindingLayers::double_ ? 2 : 1;
  const double cw = (size.width() - 16) / q;
  const double rh = (size.height() - 32) / rows;
  const int paths = layout_.parallelPaths;
  p.setRenderHint(QPainter::Antialiasing, true);

  const CellTable cells = cellsOf(layout_, rows);
  QFont labelFont;
  const bool labelled = chooseLabelFont(*this, cells, cw, labelFont);
  const QFontMetricsF lm(labelFont);
  for (int k = 0; k < rows; ++k) {
    for (int s = 0; s < q; ++s) {
      const Cell& c = cells[k][s];
      if (!c.present) continue;
      const QRectF rect = cellRect(size, q, rows, s, k);
      const bool shown = visible(c.phase, c.path);
      p.setPen(Qt::NoPen);
      p.setBrush(shown ? withAlpha(phaseShade(c.phase, c.path, paths), 0.9) : QColor::fromRgba(kHiddenCell));
      p.drawRoundedRect(rect, 3, 3);
      if (!shown || !labelled) continue;
      const QString label = labelOf(c, paths);
      const double tw = lm.horizontalAdvance(label);
      const QPointF centre(s * cw + 8 + cw / 2, k * rh + 10 + rh / 2);
      p.setFont(labelFont);
      p.setPen(Qt::white);
      p.drawText(QPointF(centre.x() - tw / 2, centre.y() - lm.height() / 2 + lm.ascent()), label);
    }
  }
  paintSlotNumbers(p, size, q, cw, kSlotNumber);
}

}  // namespace corvane
