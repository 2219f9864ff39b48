/*
 * Draws the map in layers: field, hatches, iso-lines and points inside the plot, then axes, title,
 * colour bar, legend, note and selection around and over it. paint() takes the ranges from the
 * grid, puts them in a Frame and hands it to the functions that place values, so that they share
 * one mapping. The plot part comes from the cache's image where its pixels can be copied and is
 * drawn directly otherwise. selectedIndex() maps the points the same way to find the one nearest
 * the click. The PNG export runs the same painter without cache or click.
 */
#include "widgets/charts/contour_map_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "logic/format_si.h"
#include "models/numeric.h"
#include "services/state_error.h"
#include "theme/app_colors.h"
#include "widgets/painters/image_render.h"

namespace corvane {

namespace {

// Margins around the plot in logical pixels: tick labels and the torque title on the left, the
// title above, the colour bar on the right, speed labels below. drawAxes writes the left tick
// positions as plain 46, 48 and 52, so a new kLeft has to be carried over there.
constexpr double kLeft = 52, kTop = 28, kRight = 72, kBottom = 40;
constexpr QRgb kPlotBackground = 0xFF0A1018;
// Lowest value first. The six colours bound five equal segments, which contourFieldColor relies on
// with its factor 5 and its top segment 4.
constexpr QRgb kRamp[6] = {0xFF061018, 0xFF0C1E38, 0xFF163A6E, 0xFF2A5FA8, 0xFF4F8CFF, 0xFF7AB0FF};
constexpr int kBands = 64;
// Eight levels cut the value range into nine steps. drawContourLines and drawColorbar both write
// that 9 as a number, so the three change together.
constexpr int kLevels = 8;

QFont textFont(double px, int weight = 400) {
  QFont f;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

QSizeF textSize(const QString& text, const QFont& font) {
  const QFontMetricsF fm(font);
  return {fm.horizontalAdvance(text), fm.height()};
}

// Draws one line of text with its top-left corner at `topLeft`.
void drawTextAt(QPainter& p, const QString& text, const QFont& font, const QColor& color, QPointF topLeft) {
  // drawText places the baseline, so the font's ascent is added to turn a top edge into one.
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), text);
}

// Blends one 8-bit channel, picked by its shift: 16 red, 8 green, 0 blue, 24 alpha. From 6 to 12
// at f = 0.5 it gives 9.
int channel(QRgb from, QRgb to, int shift, double f) {
  const int a = static_cast<int>((from >> shift) & 0xFF);
  const int b = static_cast<int>((to >> shift) & 0xFF);
  return static_cast<int>(std::lround(a + (b - a) * f));
}

// Pixel mapping of one paint.
struct Frame {
  double pw, ph;
  double xMin, xMax, yMin, yMax;
  // With a range of 0 to 1000 over 400 pixels, 250 lands at 52 + 100 = 152. A range of no width
  // divides by zero, which is why callers test the result for being finite.
  double xMap(double v) const { return kLeft + (v - xMin) / (xMax - xMin) * pw; }
  // Screen y grows downwards, so the scale is flipped: yMin lies on the plot's bottom edge and
  // yMax on its top edge.
  double yMap(double v) const { return kTop + ph - (v - yMin) / (yMax - yMin) * ph; }
  QRectF plot() const { return {kLeft, kTop, pw, ph}; }
};

// Gives each cell one flat colour from the mean of its four corners. Corners of 90, 92, 94 and 96
// in a range of 80 to 100 average 93, so t = 0.65. When all values are equal the span is zero and
// t becomes NaN, which contourFieldColor turns into the lowest colour.
void drawFilledField(QPainter& p, const ContourGrid& g, const Frame& f) {
  const double span = g.vMax - g.vMin;
  p.setPen(Qt::NoPen);
  // Cells tile without antialiasing, so that no seam shows between them.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int j = 0; j + 1 < g.n; ++j) {
    const double yTop = f.yMap(g.yNode(j + 1));
    const double yBottom = f.yMap(g.yNode(j));
    for (int i = 0; i + 1 < g.n; ++i) {
      const double a = g.at(i, j), b = g.at(i + 1, j), c = g.at(i + 1, j + 1), d = g.at(i, j + 1);
      // A single corner without a value leaves the whole cell open, and drawPastLimit may then
      // hatch it.
      if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) continue;
      const double t = ((a + b + c + d) / 4 - g.vMin) / span;
      const double x0 = f.xMap(g.xNode(i));
      const double x1 = f.xMap(g.xNode(i + 1));
      p.fillRect(QRectF(QPointF(x0, yTop), QPointF(x1, yBottom)), contourFieldColor(t));
    }
  }
  p.setRenderHint(QPainter::Antialiasing, true);
}

// The hatch of each limit: voltage rising to the right, DC current falling.
QBrush pastLimitBrush(SweepLimit limit) {
  const QColor voltage(0xF0, 0xB4, 0x50, 0xC8);
  const QColor current(0xF0, 0x6E, 0x6E, 0xC8);
  return {limit == SweepLimit::voltage ? voltage : current,
          limit == SweepLimit::voltage ? Qt::BDiagPattern : Qt::FDiagPattern};
}

QString pastLimitText(SweepLimit limit) {
  return limit == SweepLimit::voltage ? QStringLiteral("Solved past the voltage limit")
                                      : QStringLiteral("Solved past the DC current limit");
}

// The cells the map leaves without a value where its nodes are past a limit
// (the limit of the first such corner), hatched over the plot background.
void drawPastLimit(QPainter& p, const ContourGrid& g, const Frame& f) {
  // The marks are read with the node index of the values, so a grid whose marks do not match them
  // one to one, an empty list included, gets no hatch.
  if (g.pastLimit.size() != g.values.size()) return;
  p.save();
  p.setPen(Qt::NoPen);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The pattern hangs on one fixed origin instead of on each cell, so the stripes run on from cell
  // to cell.
  p.setBrushOrigin(0, 0);
  // Nodes are stored row by row: with n = 40, node (3, 2) is entry 2 * 40 + 3 = 83. The cast comes
  // before the product so that it is formed in std::size_t.
  const auto mark = [&](int i, int j) { return g.pastLimit[static_cast<std::size_t>(j) * g.n + i]; };
  for (int j = 0; j + 1 < g.n; ++j) {
    const double yTop = f.yMap(g.yNode(j + 1));
    const double yBottom = f.yMap(g.yNode(j));
    for (int i = 0; i + 1 < g.n; ++i) {
      const double a = g.at(i, j), b = g.at(i + 1, j), c = g.at(i + 1, j + 1), d = g.at(i, j + 1);
      // The exact opposite of the test in drawFilledField, so no cell gets both a colour and a
      // hatch.
      if (!std::isnan(a) && !std::isnan(b) && !std::isnan(c) && !std::isnan(d)) continue;  // filled
      SweepLimit limit = SweepLimit::none;
      for (const SweepLimit m : {mark(i, j), mark(i + 1, j), mark(i + 1, j + 1), mark(i, j + 1)})
        if (limit == SweepLimit::none) limit = m;
      // An open cell without a marked corner was simply not solved there and keeps the plain plot
      // background.
      if (limit == SweepLimit::none) continue;
      const QRectF cell(QPointF(f.xMap(g.xNode(i)), yTop), QPointF(f.xMap(g.xNode(i + 1)), yBottom));
      // The hatch brush paints only its stripes, so this solid tone goes under it and shows
      // between them.
      p.fillRect(cell, QColor(0x30, 0x24, 0x10));
      p.fillRect(cell, pastLimitBrush(limit));
    }
  }
  p.restore();
}

// The legend of the hatches the grid holds, in the plot's lower right
// corner: a dark badge in both appearances, as the note's.
void drawPastLimitLegend(QPainter& p, const ContourGrid& g, const QRectF& plot) {
  // The enum's value is the index, so every SweepLimit has to stay within 0 to 2 as long as the
  // array has three entries.
  bool has[3] = {false, false, false};
  for (const SweepLimit m : g.pastLimit) has[static_cast<int>(m)] = true;
  std::vector<SweepLimit> shown;
  // A fixed order, so the voltage line stands above the current line whatever the grid's nodes
  // hold first.
  for (const SweepLimit m : {SweepLimit::voltage, SweepLimit::dcCurrent})
    if (has[static_cast<int>(m)]) shown.push_back(m);
  if (shown.empty()) return;
  const QFont font = textFont(10);
  const double line = textSize(QStringLiteral("X"), font).height();
  double tw = 0;
  for (const SweepLimit m : shown) tw = std::max(tw, textSize(pastLimitText(m), font).width());
  // From left to right: padding 6, swatch 14, gap 6, the widest text, padding 8. A text 140 wide
  // makes a box of 174.
  const double w = 6 + 14 + 6 + tw + 8;
  const double h = 6 + shown.size() * (line + 2) + 4;
  const QRectF box(plot.right() - 6 - w, plot.bottom() - 6 - h, w, h);
  // A plot too small for the whole legend goes without it, as the box would otherwise spill over
  // the axes.
  if (box.left() < plot.left() || box.top() < plot.top()) return;
  p.save();
  p.setPen(QPen(QColor::fromRgba(AppPalette::dark().stroke), 1));
  p.setBrush(QColor::fromRgba(0xE60D1622));
  p.drawRoundedRect(box, 5, 5);
  double y = box.top() + 6;
  for (const SweepLimit m : shown) {
    const QRectF swatch(box.left() + 6, y + 1, 14, line - 2);
    p.setPen(Qt::NoPen);
    p.fillRect(swatch, QColor(0x30, 0x24, 0x10));
    p.fillRect(swatch, pastLimitBrush(m));
    drawTextAt(p, pastLimitText(m), font, QColor::fromRgba(AppPalette::dark().text), {swatch.right() + 6, y});
    y += line + 2;
  }
  p.restore();
}

// Marching squares: for each level, every cell with four known corners is classed by which corners
// lie above the level, and the class names the pairs of cell edges to join by straight segments.
// Cells are handled on their own, so a line is a row of separate segments.
void drawContourLines(QPainter& p, const ContourGrid& g, const Frame& f) {
  const double span = g.vMax - g.vMin;
  // Written as a negation so that a NaN span returns too. A map of one single value has no
  // iso-lines.
  if (!(span > 0) || !std::isfinite(span)) return;
  QPen casing(QColor::fromRgba(0xAA000000), 2.2);
  // Flat caps end each stroke at its end point. Qt's default square caps would reach into the next
  // cell and show as darker spots where translucent strokes overlap.
  casing.setCapStyle(Qt::FlatCap);
  QColor lightColor(Qt::white);
  lightColor.setAlphaF(0.82f);
  QPen light(lightColor, 1.1);
  light.setCapStyle(Qt::FlatCap);
  for (int k = 1; k <= kLevels; ++k) {
    // Over a range of 0 to 90 the levels are 10, 20 and so on to 80. The two extremes get no line.
    const double level = g.vMin + k * span / 9;
    for (int i = 0; i + 1 < g.n; ++i) {
      const double x0 = f.xMap(g.xNode(i));
      const double x1 = f.xMap(g.xNode(i + 1));
      for (int j = 0; j + 1 < g.n; ++j) {
        const double a = g.at(i, j), b = g.at(i + 1, j), c = g.at(i + 1, j + 1), d = g.at(i, j + 1);
        if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) continue;
        const int index = marchingSquaresCase(a, b, c, d, level);
        // All four corners lie on one side of the level, so no line passes through the cell.
        if (index == 0 || index == 15) continue;
        const double y0 = f.yMap(g.yNode(j));
        const double y1 = f.yMap(g.yNode(j + 1));
        // Finds where the level cuts a cell edge: 0 joins a and b, 1 joins b and c, 2 joins d and
        // c, 3 joins a and d. This numbering has to match marchingSquaresEdges. Neighbouring cells
        // interpolate their shared edge between the same two nodes in the same direction, so their
        // segments meet; turning one pair round could open small gaps.
        const auto crossing = [&](int edge) -> QPointF {
          switch (edge) {
            case 0:
              return {x0 + contourLerpT(level, a, b) * (x1 - x0), y0};
            case 1:
              return {x1, y0 + contourLerpT(level, b, c) * (y1 - y0)};
            case 2:
              return {x0 + contourLerpT(level, d, c) * (x1 - x0), y1};
            default:
              return {x0, y0 + contourLerpT(level, a, d) * (y1 - y0)};
          }
        };
        for (const EdgePair& e : marchingSquaresEdges(index)) {
          const QLineF segment(crossing(e.from), crossing(e.to));
          // The wide dark stroke goes first and leaves a rim of (2.2 - 1.1) / 2 = 0.55 on either
          // side of the light one.
          p.setPen(casing);
          p.drawLine(segment);
          p.setPen(light);
          p.drawLine(segment);
        }
      }
    }
  }
}

void drawScatter(QPainter& p, const std::vector<PerformanceMapPoint>& points, const Frame& f) {
  const QBrush shadow(QColor::fromRgba(0x55000000));
  QColor dotColor(Qt::white);
  dotColor.setAlphaF(0.45f);
  const QBrush dot(dotColor);
  p.setPen(Qt::NoPen);
  for (const PerformanceMapPoint& pt : points) {
    const QPointF c(f.xMap(pt.speedRpm), f.yMap(pt.torqueNm));
    // Drops points with a speed or torque that is not finite, and those that a range of no width
    // cannot place.
    if (!std::isfinite(c.x()) || !std::isfinite(c.y())) continue;
    p.setBrush(shadow);
    p.drawEllipse(c, 3.5, 3.5);
    p.setBrush(dot);
    p.drawEllipse(c, 1.8, 1.8);
  }
}

void drawAxes(QPainter& p, const Frame& f, bool ticks) {
  p.setPen(QPen(AppColors::stroke(), 1));
  const double bottom = kTop + f.ph;
  p.drawLine(QPointF(kLeft, bottom), QPointF(kLeft + f.pw, bottom));
  p.drawLine(QPointF(kLeft, kTop), QPointF(kLeft, bottom));
  if (!ticks) return;
  const QFont tickFont = textFont(9);
  const QColor dim = AppColors::textDim();
  // Round values in the axes' own units (rpm, N·m): a prefix on a tick
  // reads as a unit ("661 m" for 0.661 N·m).
  const AxisTicks xs = roundAxisTicks(f.xMin, f.xMax, std::clamp(static_cast<int>(f.pw / 70), 2, 9));
  for (const double v : xs.values) {
    const double x = f.xMap(v);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.drawLine(QPointF(x, bottom), QPointF(x, bottom + 4));
    const QString label = qs(formatSiAxisTick(v, 1.0, xs.decimals));
    const QSizeF s = textSize(label, tickFont);
    drawTextAt(p, label, tickFont, dim, {x - s.width() / 2, bottom + 6});
  }
  // The labels stack here instead of standing side by side, so 45 pixels per tick are enough: a
  // height of 300 asks for 6.
  const AxisTicks ys = roundAxisTicks(f.yMin, f.yMax, std::clamp(static_cast<int>(f.ph / 45), 2, 9));
  for (const double v : ys.values) {
    const double y = f.yMap(v);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.drawLine(QPointF(48, y), QPointF(52, y));
    const QString label = qs(formatSiAxisTick(v, 1.0, ys.decimals));
    const QSizeF s = textSize(label, tickFont);
    drawTextAt(p, label, tickFont, dim, {46 - s.width(), y - s.height() / 2});
  }
  const QFont titleFont = textFont(10);
  const QString speed = QStringLiteral("Speed (rpm)");
  const QSizeF ss = textSize(speed, titleFont);
  drawTextAt(p, speed, titleFont, dim, {kLeft + f.pw / 2 - ss.width() / 2, bottom + 22});
  const QString torque = QStringLiteral("Torque (N\u00b7m)");
  const QSizeF ts = textSize(torque, titleFont);
  p.save();
  // Reading upwards: the text's top faces left, at x = 4.
  p.translate(4, kTop + f.ph / 2);
  // After the turn, local x runs up the screen and local y to the right, so starting at minus half
  // the text width centres the title on the plot's height.
  p.rotate(-90);
  drawTextAt(p, torque, titleFont, dim, {-ts.width() / 2, 0});
  p.restore();
}

void drawTitle(QPainter& p, double width, PerformanceMapField field, const QString& unit) {
  const QString title =
      QString::fromUtf8(PerformanceMapFieldApi::label(field)) + QStringLiteral(" (") + unit + QLatin1Char(')');
  const QFont font = textFont(12, 600);
  const QSizeF s = textSize(title, font);
  // Centred on the full width, not on the plot, whose middle lies 10 pixels further left because
  // the right margin is wider.
  drawTextAt(p, title, font, AppColors::text(), {width / 2 - s.width() / 2, 6});
}

void drawColorbar(QPainter& p, const ContourGrid& g, const Frame& f, const QString& unit) {
  // The bar takes 72 % of the plot's height, centred: 216 of 300, with 42 free above and below.
  const double hb = 0.72 * f.ph;
  const double yb = kTop + (f.ph - hb) / 2;
  const double xb = kLeft + f.pw + 10;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < kBands; ++i) {
    // Band 0 lies at the bottom. Bands are drawn upwards and each is 0.6 taller than its share, so
    // it overlaps the one below and no seam shows. Dividing the index by 63 for the colour lets
    // the first and last bands reach the two ends of the ramp.
    const double y = yb + (kBands - 1 - i) / static_cast<double>(kBands) * hb;
    p.fillRect(QRectF(xb, y, 12, hb / kBands + 0.6), contourFieldColor(i / static_cast<double>(kBands - 1)));
  }
  p.setPen(QPen(AppColors::stroke(), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(xb, yb, 12, hb));
  const QFont font = textFont(8);
  const QColor dim = AppColors::textDim();
  for (int k = 0; k <= 9; ++k) {
    const double y = yb + (1 - k / 9.0) * hb;
    // Ten labels from vMin to vMax. The inner eight are the levels of the iso-lines, so a line's
    // value can be read off the bar.
    const double v = g.vMin + k / 9.0 * (g.vMax - g.vMin);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.drawLine(QPointF(xb + 12, y), QPointF(xb + 16, y));
    const QString label = qs(formatSi(v, 2, unit.toStdString()));
    drawTextAt(p, label, font, dim, {xb + 12 + 6, y - textSize(label, font).height() / 2});
  }
}

// The note of a partial map: a dark badge, as the read-out's, in both
// appearances, over whatever the plot shows there.
constexpr double kNotePad = 6;
QFont noteFont() { return textFont(11, 600); }

QRectF noteBox(const QRectF& plot, const QString& note) {
  const QSizeF s = textSize(note, noteFont());
  // As wide as its text, but at least 6 pixels clear of the plot's right edge. A plot narrower
  // than 12 would give a negative width, which ends as 0 below.
  const double w = std::min(s.width() + 2 * kNotePad, plot.width() - 12);
  return {plot.left() + 6, plot.top() + 6, std::max(0.0, w), s.height() + 2 * kNotePad - 4};
}

void drawNote(QPainter& p, const QRectF& plot, const QString& note) {
  const QRectF box = noteBox(plot, note);
  // Nothing but padding would fit, so there is no badge.
  if (box.width() <= 2 * kNotePad) return;
  p.save();
  p.setPen(QPen(QColor::fromRgba(AppPalette::dark().accent2), 1));
  p.setBrush(QColor::fromRgba(0xE60D1622));
  p.drawRoundedRect(box, 5, 5);
  const QFont font = noteFont();
  // In a plot 200 wide the box is at most 188 and the text at most 176; a longer note ends in an
  // ellipsis.
  const QString shown = QFontMetricsF(font).elidedText(note, Qt::ElideRight, box.width() - 2 * kNotePad);
  drawTextAt(p, shown, font, QColor::fromRgba(AppPalette::dark().text),
             {box.left() + kNotePad, box.top() + kNotePad - 2});
  p.restore();
}

void drawSelection(QPainter& p, const PerformanceMapPoint& pt, const Frame& f, PerformanceMapField field,
                   const QString& unit) {
  const double px = f.xMap(pt.speedRpm);
  const double py = f.yMap(pt.torqueNm);
  // A point that cannot be placed gets neither the cross nor the box.
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  const QRectF plot = f.plot();
  QColor cross = AppColors::accent();
  cross.setAlphaF(0.7f);
  p.setPen(QPen(cross, 1));
  p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
  p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xCC000000));
  p.drawEllipse(QPointF(px, py), 5, 5);
  p.setBrush(AppColors::accent());
  p.drawEllipse(QPointF(px, py), 3, 3);

  struct Line {
    QString text;
    QFont font;
    QColor color;
  };
  const double value = pt.fieldValue(field);
  // The box is dark in both appearances, so its text takes the dark
  // palette's text colours; the light palette's would not show on it.
  const QColor text = QColor::fromRgba(AppPalette::dark().text);
  const QColor dim = QColor::fromRgba(AppPalette::dark().textDim);
  const Line lines[4] = {
      {QString::fromUtf8(PerformanceMapFieldApi::label(field)), textFont(9), dim},
      {qs(formatSi(value, 2, unit.toStdString())), textFont(12, 700), text},
      {qs(formatUnprefixed(pt.speedRpm, 2, "rpm")) + QStringLiteral(" \u00b7 ") +
           qs(formatUnprefixed(pt.torqueNm, 2, "N\u00b7m")),
       textFont(9), dim},
      {mapPointCurrentText(pt), textFont(9), dim},
  };
  // The lines are measured before anything is drawn, because the box needs the widest line and the
  // sum of the heights for its place and size.
  double tw = 0, th = 0;
  for (const Line& l : lines) {
    const QSizeF s = textSize(l.text, l.font);
    tw = std::max(tw, s.width());
    th += s.height();
  }
  // The box stands 10 right of the point, or 10 left of it when it would cross the plot's right
  // edge. With px = 500, tw = 120 and the edge at 600 it would end at 642, so it moves to 358 and
  // ends at 490.
  double left = px + 10;
  if (left + tw + 12 > plot.right()) left = px - tw - 12 - 10;
  // The box's bottom is 8 above the point unless its top would leave the plot. With py = 60 and th
  // = 50 the top would be at -10, so the box starts at 72, below the point.
  double top = py - th - 12 - 8;
  if (top < plot.top()) top = py + 12;
  const QRectF box(left, top, tw + 12, th + 12);
  QColor edge = AppColors::accent();
  edge.setAlphaF(0.5f);
  p.setPen(QPen(edge, 1));
  p.setBrush(QColor::fromRgba(0xF20D1622));
  p.drawRoundedRect(box, 6, 6);
  double y = top + 6;
  for (const Line& l : lines) {
    drawTextAt(p, l.text, l.font, l.color, {left + 6, y});
    y += textSize(l.text, l.font).height();
  }
}

}  // namespace

// Prefers the summary's own rms current and falls back to the dq vector's length over the root of
// two when that is not positive. With idA = 30 and iqA = -40 the peak is 50, the fallback 35.36 A
// rms and the advance about 36.9 degrees. The sign of iqA is dropped, so both torque directions
// read alike, and without current the advance is 0.
QString mapPointCurrentText(const PerformanceMapPoint& pt) {
  const SimulationSummary& s = pt.summary;
  const double peak = std::hypot(s.idA, s.iqA);
  const double rms = s.iRmsA > 0 ? s.iRmsA : peak / std::sqrt(2.0);
  // Positive id weakens the magnet field: the advance from the q axis.
  const double advance = peak > 0 ? std::atan2(s.idA, std::fabs(s.iqA)) * 180.0 / kPi : 0.0;
  return qs(formatUnprefixed(rms, 2, "A rms")) + QStringLiteral(" \u00b7 advance ") +
         qs(formatUnprefixed(advance, 1, "\u00b0"));
}

QColor contourFieldColor(double t) {
  if (!(t >= 0)) t = 0;  // NaN too
  if (t > 1) t = 1;
  // At t = 0.65, 5t is 3.25: segment 3, a quarter of the way along. At t = 1 the floor gives 5;
  // the clamp to 4 makes f = 1, which yields the last colour and keeps s + 1 inside the ramp.
  const int s = std::clamp(static_cast<int>(std::floor(5 * t)), 0, 4);
  const double f = 5 * t - s;
  const QRgb from = kRamp[s], to = kRamp[s + 1];
  return QColor(channel(from, to, 16, f), channel(from, to, 8, f), channel(from, to, 0, f), channel(from, to, 24, f));
}

ContourMapPainter::ContourMapPainter(MapPointList points, PerformanceMapField field, QString unit,
                                     std::optional<QPointF> tapPosition, std::shared_ptr<ContourGridCache> cache,
                                     QString note, PastLimitList pastLimit)
    : points_(std::move(points)),
      field_(field),
      unit_(std::move(unit)),
      tap_(tapPosition),
      cache_(std::move(cache)),
      note_(std::move(note)),
      pastLimit_(std::move(pastLimit)) {}

// Goes through the same noteBox as drawNote, so the rectangle reported is the one the badge is
// drawn in.
QRectF ContourMapPainter::noteRect(const QSizeF& size) const {
  const QRectF plot = plotRect(size);
  if (note_.isEmpty() || plot.isEmpty()) return {};
  return noteBox(plot, note_);
}

QRectF ContourMapPainter::plotRect(const QSizeF& size) {
  const double pw = size.width() - kLeft - kRight;
  const double ph = size.height() - kTop - kBottom;
  // The negated tests reject NaN as well as sizes the margins use up. A size of 600 by 400 leaves
  // a plot of 476 by 332.
  if (!(pw > 0) || !(ph > 0)) return {};
  return {kLeft, kTop, pw, ph};
}

// Compares distances in pixels, not in rpm and torque, so the nearest point is the one that looks
// nearest on screen. The ranges are worked out from the points and limits here, not read from a
// grid, and must agree with those paint() uses, or a click would pick a point other than the one
// under it.
std::optional<std::size_t> ContourMapPainter::selectedIndex(const QSizeF& size) const {
  const QRectF plot = plotRect(size);
  if (!tap_ || !points_ || points_->empty() || plot.isEmpty()) return std::nullopt;
  static const std::vector<PastLimitPoint> kNoLimit;
  const ContourRanges r = contourRanges(*points_, pastLimit_ ? *pastLimit_ : kNoLimit);
  const Frame f{plot.width(), plot.height(), r.xMin, r.xMax, r.yMin, r.yMax};
  std::optional<std::size_t> best;
  double bestD = 0;
  for (std::size_t k = 0; k < points_->size(); ++k) {
    const PerformanceMapPoint& pt = (*points_)[k];
    const double dx = f.xMap(pt.speedRpm) - tap_->x();
    const double dy = f.yMap(pt.torqueNm) - tap_->y();
    const double d = dx * dx + dy * dy;
    // A NaN taken as the first best would stay, since no distance compares as smaller than NaN.
    if (std::isnan(d)) continue;
    // Squared distances order the same as true ones. On a tie the earlier point stays selected.
    if (!best || d < bestD) {
      best = k;
      bestD = d;
    }
  }
  return best;
}

void ContourMapPainter::paint(QPainter& p, const QSizeF& size) const {
  const QRectF plotArea = plotRect(size);
  // Below the size of the margins nothing is drawn, not even the title.
  if (plotArea.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const bool hasPoints = points_ && !points_->empty();
  if (!hasPoints) {
    // Nothing to map: the empty plot frame and the title.
    p.fillRect(plotArea, QColor::fromRgba(kPlotBackground));
    drawAxes(p, Frame{plotArea.width(), plotArea.height(), 0, 1, 0, 1}, false);
    drawTitle(p, size.width(), field_, unit_);
    if (!note_.isEmpty()) drawNote(p, plotArea, note_);
    return;
  }
  // Owns the grid of a paint without a cache, so that `grid` stays valid to the end of the
  // function. With a cache, `grid` points into it, and plotLayer does not touch the stored grid.
  std::optional<ContourGrid> own;
  const ContourGrid* grid = nullptr;
  if (cache_) {
    grid = &cache_->gridFor(points_, field_, pastLimit_);
  } else {
    static const std::vector<PastLimitPoint> kNoLimit;
    own = buildContourGrid(*points_, field_, ContourFill::solvedRegion, pastLimit_ ? *pastLimit_ : kNoLimit);
    grid = &*own;
  }
  const Frame f{plotArea.width(), plotArea.height(), grid->xMin, grid->xMax, grid->yMin, grid->yMax};
  // Runs on either this painter or the cached image's own, which starts with default hints, so
  // antialiasing is set here again. It captures locals by reference and is only used within this
  // paint.
  const auto drawPlot = [&](QPainter& lp) {
    lp.setRenderHint(QPainter::Antialiasing, true);
    lp.fillRect(plotArea, QColor::fromRgba(kPlotBackground));
    lp.save();
    // Keeps strokes and dots at the plot's edge out of the margins; the restore lifts the clip
    // again before the axes are drawn.
    lp.setClipRect(plotArea);
    drawFilledField(lp, *grid, f);
    drawPastLimit(lp, *grid, f);
    drawContourLines(lp, *grid, f);
    drawScatter(lp, *points_, f);
    lp.restore();
  };
  // The plot layer is opaque and drawn in fixed colours, so its pixels can be
  // copied from the last paint when nothing but the device maps them: an
  // untransformed paint at a whole device pixel ratio, on whole pixels.
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const bool copyable = cache_ && p.worldTransform().isIdentity() && dpr == std::floor(dpr) && dpr >= 1 &&
                        size.width() == std::floor(size.width()) && size.height() == std::floor(size.height());
  if (copyable) {
    // The layer has the size of the whole canvas, not just the plot, so drawPlot can use the same
    // coordinates on both routes.
    const QSize pixels(static_cast<int>(size.width() * dpr), static_cast<int>(size.height() * dpr));
    const QImage& layer = cache_->plotLayer(points_, field_, pastLimit_, pixels, dpr, drawPlot);
    // drawImage reads its source rectangle in image pixels, so the plot area is scaled: at a ratio
    // of 2 it starts at (104, 56).
    const QRectF source(plotArea.x() * dpr, plotArea.y() * dpr, plotArea.width() * dpr, plotArea.height() * dpr);
    p.drawImage(plotArea, layer, source);
  } else {
    drawPlot(p);
  }
  // The theme colours, unit, note and click used from here on are not in the layer's key. Moving
  // any of these drawings into drawPlot would show stale pixels after a change.
  drawAxes(p, f, true);
  drawTitle(p, size.width(), field_, unit_);
  drawColorbar(p, *grid, f, unit_);
  drawPastLimitLegend(p, *grid, plotArea);
  if (!note_.isEmpty()) drawNote(p, plotArea, note_);
  if (const auto k = selectedIndex(size)) drawSelection(p, (*points_)[*k], f, field_, unit_);
}

// The cache is left out of the comparison because it affects how the picture is made, not how it
// looks. Lists count as equal only when they are the same object, and a painter of another type
// always asks for a repaint.
bool ContourMapPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const ContourMapPainter*>(&old);
  return !o || o->points_ != points_ || o->field_ != field_ || o->unit_ != unit_ || o->tap_ != tap_ ||
         o->note_ != note_ || o->pastLimit_ != pastLimit_;
}

// Without a cache the plot is drawn directly, and without a click there is no selection in the
// image. A null or empty point list still gives a picture, with the bare plot frame and title.
// Throws StateError when the encoder returns no bytes, so a caller does not receive an empty
// image.
QByteArray renderContourMapPng(PerformanceMapField field, const MapPointList& points, const QString& note,
                               const PastLimitList& pastLimit) {
  const ContourMapPainter painter(points, field, QString::fromUtf8(PerformanceMapFieldApi::unit(field)), std::nullopt,
                                  nullptr, note, pastLimit);
  const QImage image = renderPainterImage(painter, QSize(kContourPngWidth, kContourPngHeight), AppColors::surfaceAlt());
  QByteArray bytes = encodePng(image);
  if (bytes.isEmpty()) throw StateError("PNG encode failed");
  return bytes;
}

}  // namespace corvane
