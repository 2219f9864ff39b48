/*
 * Draws one-colour icons as vector shapes on a grid of 24 by 24 units, y running down.
 * paintIconGlyph fits that grid into the middle of the caller's box, sets a painter state of no
 * pen and a solid brush, and uses the glyph's number as an index into kGlyphPainters to find the
 * function that draws it. Those functions fill through the painter's own draw calls and draw lines
 * through stroke(), which carries its own pen, so the two can be mixed in any order. They may
 * change the painter freely, because the state is saved before and restored after them.
 * Compile-time checks keep the table in step with the IconGlyph values.
 */
#include "widgets/painters/icon_glyph.h"

#include <cmath>
#include <cstddef>
#include <iterator>

#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

// Joins the points in the order given. With `close` false the path stays an open line, whose
// stroke gets two end caps; with true an edge runs back to the first point and the stroke has a
// join there. An empty list gives an empty path, which draws nothing.
QPainterPath polygon(std::initializer_list<QPointF> pts, bool close = true) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : pts) {
    if (first) {
      path.moveTo(p);
      first = false;
    } else {
      path.lineTo(p);
    }
  }
  if (close) path.closeSubpath();
  return path;
}

// Strokes with a pen of its own and leaves the painter's pen and brush as they were, so shapes
// filled afterwards still have no outline. The width scales with the grid: 2.0 in a box of 48 px
// comes out 4 px wide. Round caps reach half the width past each end of an open line.
void stroke(QPainter& p, const QPainterPath& path, const QColor& c, double width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.strokePath(path, pen);
}

constexpr double kStrokeWidth = 2.0;  // in grid units

void paintArchitecture(QPainter& painter, IconGlyph, const QColor& color) {
  // Left open, so that no line joins the two feet. The filled circle drawn next spans y 2.6 to 7.4
  // and so covers the apex at 6.5.
  QPainterPath legs = polygon({{6.5, 20.5}, {12, 6.5}, {17.5, 20.5}}, false);
  stroke(painter, legs, color, kStrokeWidth);
  painter.drawEllipse(QPointF(12, 5), 2.4, 2.4);
  QPainterPath arc;
  arc.moveTo(7.2, 14.5);
  arc.quadTo(12, 17.5, 16.8, 14.5);
  stroke(painter, arc, color, 1.6);
}

void paintCable(QPainter& painter, IconGlyph, const QColor& color) {
  painter.drawRoundedRect(QRectF(7, 6, 10, 7), 1.5, 1.5);
  // The prongs start at y 2.5 and are 3.5 high, so they end at 6, the top edge of the body; the
  // wire starts at 13, its bottom edge. Move the body and all three must follow.
  painter.drawRect(QRectF(8.8, 2.5, 1.8, 3.5));
  painter.drawRect(QRectF(13.4, 2.5, 1.8, 3.5));
  QPainterPath wire;
  wire.moveTo(12, 13);
  wire.cubicTo(12, 18, 6, 16.5, 6, 21.5);
  stroke(painter, wire, color, kStrokeWidth);
}

void paintDonutLarge(QPainter& painter, IconGlyph, const QColor&) {
  QPainterPath ring;
  ring.addEllipse(QPointF(12, 12), 9.5, 9.5);
  ring.addEllipse(QPointF(12, 12), 4.5, 4.5);
  // Both ellipses run the same way round, so a winding fill would cover the hole; odd-even leaves
  // it empty. The ring is 9.5 - 4.5 = 5 units wide.
  ring.setFillRule(Qt::OddEvenFill);
  painter.drawPath(ring);
}

void paintTune(QPainter& painter, IconGlyph, const QColor& color) {
  const double ys[] = {6, 12, 18};
  const double knobs[] = {15, 8, 13};
  for (int i = 0; i < 3; ++i) {
    stroke(painter, polygon({{3.5, ys[i]}, {20.5, ys[i]}}, false), color, 1.8);
    // knobs[i] is the knob's centre on line i, hence half the width and half the height taken off.
    // The first, at 15 on y 6, covers x 13.4 to 16.6 and y 3 to 9.
    painter.drawRoundedRect(QRectF(knobs[i] - 1.6, ys[i] - 3, 3.2, 6), 1.2, 1.2);
  }
}

void paintInsights(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{3.5, 18}, {9, 11.5}, {13.5, 15}, {20.5, 6.5}}, false), color, kStrokeWidth);
  // The same four points as the line above, so that a dot sits on each end and bend; change both
  // lists together.
  for (QPointF pt : {QPointF(3.5, 18), QPointF(9, 11.5), QPointF(13.5, 15), QPointF(20.5, 6.5)}) {
    painter.drawEllipse(pt, 2.1, 2.1);
  }
}

// Serves both map glyphs from one outline. The folds at x 9 and 15 run between outline corners,
// for instance from (9, 3.5) to (9, 18.5), so moving a corner means moving the fold that ends on
// it.
void paintMap(QPainter& painter, IconGlyph glyph, const QColor& color) {
  const QPainterPath outline =
      polygon({{3, 5.5}, {9, 3.5}, {15, 5.5}, {21, 3.5}, {21, 18.5}, {15, 20.5}, {9, 18.5}, {3, 20.5}});
  if (glyph == IconGlyph::mapFilled) {
    painter.drawPath(outline);
    QColor fold = color;
    fold.setAlphaF(fold.alphaF() * 0.45f);
    stroke(painter, polygon({{9, 3.5}, {9, 18.5}}, false), fold, 1.2);
    stroke(painter, polygon({{15, 5.5}, {15, 20.5}}, false), fold, 1.2);
  } else {
    stroke(painter, outline, color, 1.8);
    stroke(painter, polygon({{9, 3.5}, {9, 18.5}}, false), color, 1.6);
    stroke(painter, polygon({{15, 5.5}, {15, 20.5}}, false), color, 1.6);
  }
}

void paintPrecisionManufacturing(QPainter& painter, IconGlyph, const QColor& color) {
  painter.drawRoundedRect(QRectF(3.5, 18.5, 10, 3), 0.8, 0.8);
  stroke(painter, polygon({{8.5, 18.5}, {8.5, 12}, {15.5, 6.5}}, false), color, 2.2);
  // The two joints are filled over the bend and the upper end of the arm, so their centres repeat
  // those points of the line above.
  painter.drawEllipse(QPointF(8.5, 12), 2.2, 2.2);
  painter.drawEllipse(QPointF(15.5, 6.5), 2.2, 2.2);
  stroke(painter, polygon({{17.5, 8}, {20.5, 11.5}}, false), color, 1.8);
  stroke(painter, polygon({{18.5, 5}, {21.5, 8.5}}, false), color, 1.8);
}

void paintBolt(QPainter& painter, IconGlyph, const QColor&) {
  painter.drawPath(polygon({{13.5, 2}, {5, 13.5}, {11, 13.5}, {10, 22}, {19, 10}, {13, 10}}));
}

void paintPlayRounded(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath tri = polygon({{8, 5.5}, {19, 12}, {8, 18.5}});
  painter.drawPath(tri);
  // Stroking the edge of the filled triangle is what rounds its corners, through the round joins.
  // It also makes the shape larger by half the width, 0.8 units, on every side.
  stroke(painter, tri, color, 1.6);
}

void paintStopRounded(QPainter& painter, IconGlyph, const QColor&) {
  painter.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
}

void paintMoreVert(QPainter& painter, IconGlyph, const QColor&) {
  for (double y : {5.0, 12.0, 19.0}) painter.drawEllipse(QPointF(12, y), 2, 2);
}

void paintChevronDown(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{6.5, 9.5}, {12, 15}, {17.5, 9.5}}, false), color, 2.2);
}

void paintAdd(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{12, 5}, {12, 19}}, false), color, 2.2);
  // The same bar as in paintRemove, so that the two signs match in length and weight when shown
  // side by side.
  stroke(painter, polygon({{5, 12}, {19, 12}}, false), color, 2.2);
}

void paintRemove(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{5, 12}, {19, 12}}, false), color, 2.2);
}

void paintWarningRounded(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath tri = polygon({{12, 3.5}, {21.5, 20}, {2.5, 20}});
  stroke(painter, tri, color, 1.9);
  // The mark is filled, not stroked: a bar from y 9 to 15, then a dot from 16.15 to 18.45, which
  // leaves a gap of 1.15 between them.
  painter.drawRoundedRect(QRectF(11, 9, 2, 6), 1, 1);
  painter.drawEllipse(QPointF(12, 17.3), 1.15, 1.15);
}

void paintInfoOutlined(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath ring;
  ring.addEllipse(QPointF(12, 12), 9, 9);
  stroke(painter, ring, color, 1.9);
  // Here the dot stands above the bar, an "i"; paintReport and paintErrorOutline have the bar
  // above the dot, an exclamation mark.
  painter.drawRoundedRect(QRectF(11, 10.5, 2, 6.5), 1, 1);
  painter.drawEllipse(QPointF(12, 7.6), 1.2, 1.2);
}

void paintReport(QPainter& painter, IconGlyph, const QColor& color) {
  // A square from 3 to 21 with 5.3 cut off each corner. The straight sides are 15.7 - 8.3 = 7.4
  // long and the cut ones 5.3 times the root of 2, about 7.5, so the octagon looks regular.
  QPainterPath oct = polygon({{8.3, 3}, {15.7, 3}, {21, 8.3}, {21, 15.7}, {15.7, 21}, {8.3, 21}, {3, 15.7}, {3, 8.3}});
  stroke(painter, oct, color, 1.9);
  painter.drawRoundedRect(QRectF(11, 6.8, 2, 7), 1, 1);
  painter.drawEllipse(QPointF(12, 16.6), 1.2, 1.2);
}

void paintErrorOutline(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath ring;
  ring.addEllipse(QPointF(12, 12), 9, 9);
  stroke(painter, ring, color, 1.9);
  painter.drawRoundedRect(QRectF(11, 6.8, 2, 7), 1, 1);
  painter.drawEllipse(QPointF(12, 16.6), 1.2, 1.2);
}

void paintScience(QPainter& painter, IconGlyph, const QColor& color) {
  // A conical flask: neck, shoulders, flat base, and the liquid inside.
  QPainterPath flask;
  flask.moveTo(9.5, 3.5);
  flask.lineTo(14.5, 3.5);
  // Starts a second subpath, so that the rim stays a line of its own. It overhangs the neck, x
  // 10.5 to 13.5, by one unit on each side; a lineTo here would run back along the rim instead.
  flask.moveTo(10.5, 3.5);
  flask.lineTo(10.5, 9.5);
  flask.lineTo(5, 18.5);
  flask.quadTo(4.2, 20.5, 6.5, 20.5);
  flask.lineTo(17.5, 20.5);
  flask.quadTo(19.8, 20.5, 19, 18.5);
  flask.lineTo(13.5, 9.5);
  flask.lineTo(13.5, 3.5);
  stroke(painter, flask, color, 1.9);
  QPainterPath liquid;
  // The liquid's edge lies under the wall's stroke, so that no gap shows. At y 15 the wall's
  // centre line is at x 7.1 or so and its inner edge near 8.2, while the liquid begins at 7.6.
  liquid.moveTo(7.6, 15);
  liquid.lineTo(16.4, 15);
  liquid.lineTo(18, 18.8);
  liquid.lineTo(6, 18.8);
  liquid.closeSubpath();
  painter.drawPath(liquid);
}

void paintDisc(QPainter& painter, IconGlyph, const QColor&) {
  QPainterPath ring;
  ring.addEllipse(QPointF(12, 12), 9.5, 9.5);
  ring.addEllipse(QPointF(12, 12), 2.2, 2.2);
  // As in paintDonutLarge, odd-even keeps the hole open; only the hole's radius differs, 2.2
  // against 4.5.
  ring.setFillRule(Qt::OddEvenFill);
  painter.drawPath(ring);
}

void paintViewStream(QPainter& painter, IconGlyph, const QColor&) {
  painter.drawRoundedRect(QRectF(3.5, 5, 17, 6), 1, 1);
  painter.drawRoundedRect(QRectF(3.5, 13, 17, 6), 1, 1);
}

void paintThreeDRotation(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath arc;
  // arcMoveTo puts the start on the arc; without it arcTo would first draw a line from (0, 0).
  // Angles are in degrees, counterclockwise from three o'clock. From 200 a sweep of 290 ends at
  // 490, that is 130, which leaves a gap of 70 degrees on the left for the arrowhead.
  arc.arcMoveTo(QRectF(2.5, 2.5, 19, 19), 200);
  arc.arcTo(QRectF(2.5, 2.5, 19, 19), 200, 290);
  stroke(painter, arc, color, 1.8);
  painter.drawPath(polygon({{2.2, 9.5}, {6.8, 9.8}, {3.3, 13.6}}));
  QFont f = painter.font();
  // The painter is already scaled, so this is 8 grid units, not 8 device pixels: in a box of 48 px
  // the text is 16 px high. The font is put back by the restore in paintIconGlyph.
  f.setPixelSize(8);
  f.setBold(true);
  painter.setFont(f);
  // Text is drawn with the pen, not the brush, and would not appear under the NoPen set by
  // paintIconGlyph. The pen is taken away again afterwards, so that later fills would get no
  // outline.
  painter.setPen(color);
  painter.drawText(QRectF(4, 7, 16, 10), Qt::AlignCenter, QStringLiteral("3D"));
  painter.setPen(Qt::NoPen);
}

void paintRotateRight(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath arc;
  // Runs counterclockwise from 120 by 300 degrees to 60, open at the top. The arrowhead sits on
  // the start, near (8.25, 6.5), and points right into the gap, so the icon reads as a clockwise
  // turn.
  arc.arcMoveTo(QRectF(4.5, 5.5, 15, 15), 120);
  arc.arcTo(QRectF(4.5, 5.5, 15, 15), 120, 300);
  stroke(painter, arc, color, 2.0);
  painter.drawPath(polygon({{8.5, 2.5}, {13, 6.5}, {8.5, 10.5}}));
}

void paintInputComponent(QPainter& painter, IconGlyph, const QColor& color) {
  painter.drawRoundedRect(QRectF(8, 4, 8, 16), 1.5, 1.5);
  stroke(painter, polygon({{3, 8}, {8, 8}}, false), color, 1.8);
  stroke(painter, polygon({{3, 16}, {8, 16}}, false), color, 1.8);
  stroke(painter, polygon({{16, 12}, {21, 12}}, false), color, 1.8);
}

// Eight dots on a circle of radius 7.5, 45 degrees apart, around four on a radius of 3.6. The
// inner ones are turned by 45 degrees, so they lie on the diagonals: the first outer dot is at
// (19.5, 12), the first inner one near (14.5, 14.5).
void paintBlurCircular(QPainter& painter, IconGlyph, const QColor&) {
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    painter.drawEllipse(QPointF(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a)), 1.4, 1.4);
  }
  for (int i = 0; i < 4; ++i) {
    const double a = i * M_PI / 2 + M_PI / 4;
    painter.drawEllipse(QPointF(12 + 3.6 * std::cos(a), 12 + 3.6 * std::sin(a)), 1.6, 1.6);
  }
}

void paintMotor(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath ring;
  ring.addEllipse(QPointF(11, 12), 7.5, 7.5);
  stroke(painter, ring, color, 1.9);
  painter.drawEllipse(QPointF(11, 12), 3, 3);
  // The shaft starts at x 18, within the ring's stroke (17.55 to 19.45), and the foot at y 20
  // touches the stroke's lower edge at 20.45, so the parts join without a gap.
  painter.drawRoundedRect(QRectF(18, 10.8, 4, 2.4), 0.8, 0.8);
  painter.drawRoundedRect(QRectF(5, 20, 12, 1.8), 0.8, 0.8);
}

void paintSettingsComponent(QPainter& painter, IconGlyph, const QColor& color) {
  painter.setBrush(Qt::NoBrush);
  stroke(painter, polygon({{6, 6}, {18, 6}, {18, 18}, {6, 18}}), color, 1.8);
  // The pins and the centre dot are fills. With no pen set they would draw nothing unless the
  // brush is back by now.
  painter.setBrush(color);
  for (double y : {9.0, 15.0}) {
    painter.drawRect(QRectF(2.5, y - 0.9, 3.5, 1.8));
    painter.drawRect(QRectF(18, y - 0.9, 3.5, 1.8));
  }
  painter.drawEllipse(QPointF(12, 12), 2.2, 2.2);
}

void paintFlame(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath f;
  f.moveTo(12, 2.5);
  f.cubicTo(14, 7, 19, 9.5, 19, 14.5);
  f.cubicTo(19, 18.5, 15.8, 21.5, 12, 21.5);
  f.cubicTo(8.2, 21.5, 5, 18.5, 5, 14.5);
  f.cubicTo(5, 11.5, 7, 9.5, 8.5, 8);
  f.cubicTo(8.8, 10.5, 10, 11.5, 11, 11.5);
  // Ends on the starting point (12, 2.5), which closes the outline without closeSubpath; the round
  // caps meet at the tip. Move one of the two points and the other must follow.
  f.cubicTo(11, 8, 10.5, 5.5, 12, 2.5);
  stroke(painter, f, color, 1.8);
}

void paintScale(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{12, 3.5}, {12, 20.5}}, false), color, 1.8);
  stroke(painter, polygon({{4, 7}, {20, 7}}, false), color, 1.8);
  stroke(painter, polygon({{8, 20.5}, {16, 20.5}}, false), color, 1.8);
  // Each pan is a closed triangle hung from an end of the beam, (4, 7) or (20, 7), and reaches 2.2
  // units to either side of it.
  stroke(painter, polygon({{4, 7}, {1.8, 13}, {6.2, 13}}), color, 1.4);
  stroke(painter, polygon({{20, 7}, {17.8, 13}, {22.2, 13}}), color, 1.4);
}

void paintMenuBook(QPainter& painter, IconGlyph, const QColor& color) {
  // Both pages start and end on the spine at x 12 and mirror each other about it: 7 pairs with 17
  // and 2.5 with 21.5. Being open, they leave the spine to the thinner line drawn last.
  stroke(painter, polygon({{12, 6}, {7, 4.5}, {2.5, 5}, {2.5, 19}, {7, 18.5}, {12, 20}}, false), color, 1.8);
  stroke(painter, polygon({{12, 6}, {17, 4.5}, {21.5, 5}, {21.5, 19}, {17, 18.5}, {12, 20}}, false), color, 1.8);
  stroke(painter, polygon({{12, 6}, {12, 20}}, false), color, 1.4);
}

void paintElectricalServices(QPainter& painter, IconGlyph, const QColor& color) {
  painter.drawRoundedRect(QRectF(6, 7, 10, 10), 2, 2);
  painter.drawRect(QRectF(16, 8.5, 5, 1.8));
  painter.drawRect(QRectF(16, 13.7, 5, 1.8));
  stroke(painter, polygon({{6, 12}, {2.5, 12}}, false), color, 1.8);
}

void paintSwapVert(QPainter& painter, IconGlyph, const QColor& color) {
  // The shaft stops at y 5, two units short of the arrow's tip at 3, so that its round cap, of
  // radius 0.95, stays inside the arrowhead and does not blunt the tip. The second arrow does the
  // same at 19 and 21.
  stroke(painter, polygon({{8, 18}, {8, 5}}, false), color, 1.9);
  painter.drawPath(polygon({{4, 8}, {8, 3}, {12, 8}}));
  stroke(painter, polygon({{16, 6}, {16, 19}}, false), color, 1.9);
  painter.drawPath(polygon({{12, 16}, {16, 21}, {20, 16}}));
}

void paintLinearScale(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{3, 12}, {21, 12}}, false), color, 1.6);
  for (double x : {5.0, 12.0, 19.0}) painter.drawEllipse(QPointF(x, 12), 2.6, 2.6);
}

void paintSpeed(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath dial;
  dial.arcMoveTo(QRectF(3, 4, 18, 18), 200);
  // The negative sweep runs clockwise, from 200 over the top to -20, so the dial is open at the
  // bottom and both ends lie 20 degrees below its centre (12, 13), where the needle starts.
  dial.arcTo(QRectF(3, 4, 18, 18), 200, -220);
  stroke(painter, dial, color, 1.9);
  stroke(painter, polygon({{12, 13}, {16.5, 8.5}}, false), color, 2.0);
  painter.drawEllipse(QPointF(12, 13), 2, 2);
}

void paintDownload(QPainter& painter, IconGlyph, const QColor& color) {
  // Ends at 14, above the tip at 15.5, so that the round cap stays hidden in the arrowhead.
  stroke(painter, polygon({{12, 3.5}, {12, 14}}, false), color, 2.0);
  painter.drawPath(polygon({{7, 10}, {12, 15.5}, {17, 10}}));
  stroke(painter, polygon({{4.5, 15.5}, {4.5, 20}, {19.5, 20}, {19.5, 15.5}}, false), color, 1.9);
}

void paintTableChart(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath grid;
  grid.addRoundedRect(QRectF(3.5, 4.5, 17, 15), 1.5, 1.5);
  grid.moveTo(3.5, 9.5);
  grid.lineTo(20.5, 9.5);
  grid.moveTo(3.5, 14.5);
  grid.lineTo(20.5, 14.5);
  // The column line starts at the header's lower edge, y 9.5, so the header row stays undivided,
  // and ends at 19.5, the frame's bottom (4.5 + 15).
  grid.moveTo(10, 9.5);
  grid.lineTo(10, 19.5);
  stroke(painter, grid, color, 1.6);
}

void paintImage(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath frame;
  frame.addRoundedRect(QRectF(3.5, 4.5, 17, 15), 1.5, 1.5);
  stroke(painter, frame, color, 1.7);
  painter.drawPath(polygon({{6, 17}, {10, 11}, {13, 15}, {15, 12.5}, {18, 17}}));
  painter.drawEllipse(QPointF(16, 8.5), 1.5, 1.5);
}

void paintCheck(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}, false), color, 2.4);
}

// Serves three glyphs: the outline is common to them, cloudOff adds a slash across the grid,
// cloudUpload an arrow, and the plain cloud nothing.
void paintCloud(QPainter& painter, IconGlyph glyph, const QColor& color) {
  QPainterPath c;
  c.moveTo(7, 19);
  c.cubicTo(3.5, 19, 2.5, 15.5, 4, 13.5);
  c.cubicTo(5, 12, 6.5, 11.8, 7, 11.8);
  c.cubicTo(7.5, 7.5, 10.5, 5, 13.5, 5.5);
  c.cubicTo(16.5, 6, 18, 8.5, 18.2, 10.8);
  c.cubicTo(21, 11, 22, 13.5, 21.5, 15.5);
  c.cubicTo(21, 17.5, 19.5, 19, 17, 19);
  // Draws the flat base, from (17, 19) back to the start at (7, 19).
  c.closeSubpath();
  stroke(painter, c, color, 1.8);
  if (glyph == IconGlyph::cloudOff) stroke(painter, polygon({{3, 3}, {21, 21}}, false), color, 1.8);
  if (glyph == IconGlyph::cloudUpload) {
    stroke(painter, polygon({{12, 16.5}, {12, 10.5}}, false), color, 1.8);
    stroke(painter, polygon({{9.5, 13}, {12, 10.5}, {14.5, 13}}, false), color, 1.8);
  }
}

void paintUploadFile(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{6, 3.5}, {14, 3.5}, {18.5, 8}, {18.5, 20.5}, {6, 20.5}}), color, 1.7);
  stroke(painter, polygon({{12.2, 17.5}, {12.2, 11}}, false), color, 1.7);
  stroke(painter, polygon({{9.5, 13.5}, {12.2, 10.8}, {14.9, 13.5}}, false), color, 1.7);
}

void paintLock(QPainter& painter, IconGlyph, const QColor& color) {
  painter.drawRoundedRect(QRectF(5, 10.5, 14, 10), 1.5, 1.5);
  QPainterPath shackle;
  shackle.moveTo(8, 10.5);
  shackle.lineTo(8, 7.5);
  // The control points at y 2.5 only pull the curve up: halfway along it is at (7.5 + 3 * 2.5 + 3
  // * 2.5 + 7.5) / 8 = 3.75, the shackle's real top. Both legs end at 10.5, the top edge of the
  // body.
  shackle.cubicTo(8, 2.5, 16, 2.5, 16, 7.5);
  shackle.lineTo(16, 10.5);
  stroke(painter, shackle, color, 1.8);
}

void paintDeleteOutline(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{4, 6.5}, {20, 6.5}}, false), color, 1.8);
  stroke(painter, polygon({{9, 6.5}, {9.5, 3.8}, {14.5, 3.8}, {15, 6.5}}, false), color, 1.6);
  // The bin is open at the top, where the lid's line at the same y 6.5 closes it. It narrows from
  // 12 units there to 10 at the bottom.
  stroke(painter, polygon({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}, false), color, 1.8);
  stroke(painter, polygon({{10, 10}, {10, 17}}, false), color, 1.4);
  stroke(painter, polygon({{14, 10}, {14, 17}}, false), color, 1.4);
}

void paintChevronRight(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{9.5, 6}, {15.5, 12}, {9.5, 18}}, false), color, 2.0);
}

void paintArrowBack(QPainter& painter, IconGlyph, const QColor& color) {
  stroke(painter, polygon({{20, 12}, {4.5, 12}}, false), color, 2.0);
  stroke(painter, polygon({{11, 5.5}, {4.5, 12}, {11, 18.5}}, false), color, 2.0);
}

void paintRefresh(QPainter& painter, IconGlyph, const QColor& color) {
  QPainterPath arc;
  arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
  // Counterclockwise from 60 by 290 degrees to 350, which leaves a gap of 70 degrees at the upper
  // right. The arrowhead lies over the start, near (15.5, 5.9), and points clockwise.
  arc.arcTo(QRectF(5, 5, 14, 14), 60, 290);
  stroke(painter, arc, color, 1.9);
  painter.drawPath(polygon({{14.5, 2.5}, {20.5, 5.8}, {14.5, 9.5}}));
}

void paintFolderOpen(QPainter& painter, IconGlyph, const QColor& color) {
  // The back of the folder ends on the top edge of the front flap at y 10.5 and shares its corner
  // (3, 18.5), so the two outlines read as one shape.
  stroke(painter, polygon({{3, 18.5}, {3, 5.5}, {9, 5.5}, {11, 7.5}, {19, 7.5}, {19, 10.5}}, false), color, 1.7);
  stroke(painter, polygon({{3, 18.5}, {6.5, 10.5}, {22, 10.5}, {18.5, 18.5}}), color, 1.7);
}

// The sheet has the same corners as the one in paintUploadFile, so a change to one belongs in the
// other too. description gets three lines of text; any other glyph sent here, in the table
// editNote, gets one line and a pencil.
void paintPage(QPainter& painter, IconGlyph glyph, const QColor& color) {
  stroke(painter, polygon({{6, 3.5}, {14, 3.5}, {18.5, 8}, {18.5, 20.5}, {6, 20.5}}), color, 1.7);
  if (glyph == IconGlyph::description) {
    for (double y : {11.0, 14.0, 17.0}) stroke(painter, polygon({{9, y}, {15.5, y}}, false), color, 1.4);
  } else {
    stroke(painter, polygon({{9, 11}, {15.5, 11}}, false), color, 1.4);
    stroke(painter, polygon({{9, 17.5}, {16.5, 10}, {18.5, 12}, {11, 19.5}, {9, 19.5}}), color, 1.4);
  }
}

// Each glyph's painter, in the order of the glyphs.
using GlyphPainter = void (*)(QPainter& painter, IconGlyph glyph, const QColor& color);
struct GlyphEntry {
  // Read only by the compile-time check of the order; drawing goes by the entry's position alone.
  IconGlyph glyph;
  GlyphPainter paint;
};
// An entry's position must equal the number of its glyph, so a new glyph needs its entry at the
// same place as in the enum. Related glyphs may share a function, which then tells them apart by
// its `glyph` argument, as paintMap, paintCloud and paintPage do.
constexpr GlyphEntry kGlyphPainters[] = {{IconGlyph::architecture, paintArchitecture},
                                         {IconGlyph::cable, paintCable},
                                         {IconGlyph::donutLarge, paintDonutLarge},
                                         {IconGlyph::tune, paintTune},
                                         {IconGlyph::insights, paintInsights},
                                         {IconGlyph::mapOutlined, paintMap},
                                         {IconGlyph::mapFilled, paintMap},
                                         {IconGlyph::precisionManufacturing, paintPrecisionManufacturing},
                                         {IconGlyph::bolt, paintBolt},
                                         {IconGlyph::playRounded, paintPlayRounded},
                                         {IconGlyph::stopRounded, paintStopRounded},
                                         {IconGlyph::moreVert, paintMoreVert},
                                         {IconGlyph::electricalServices, paintElectricalServices},
                                         {IconGlyph::swapVert, paintSwapVert},
                                         {IconGlyph::linearScale, paintLinearScale},
                                         {IconGlyph::speed, paintSpeed},
                                         {IconGlyph::download, paintDownload},
                                         {IconGlyph::tableChart, paintTableChart},
                                         {IconGlyph::image, paintImage},
                                         {IconGlyph::chevronDown, paintChevronDown},
                                         {IconGlyph::add, paintAdd},
                                         {IconGlyph::remove, paintRemove},
                                         {IconGlyph::warningRounded, paintWarningRounded},
                                         {IconGlyph::infoOutlined, paintInfoOutlined},
                                         {IconGlyph::report, paintReport},
                                         {IconGlyph::errorOutline, paintErrorOutline},
                                         {IconGlyph::disc, paintDisc},
                                         {IconGlyph::viewStream, paintViewStream},
                                         {IconGlyph::threeDRotation, paintThreeDRotation},
                                         {IconGlyph::rotateRight, paintRotateRight},
                                         {IconGlyph::inputComponent, paintInputComponent},
                                         {IconGlyph::blurCircular, paintBlurCircular},
                                         {IconGlyph::motor, paintMotor},
                                         {IconGlyph::science, paintScience},
                                         {IconGlyph::settingsComponent, paintSettingsComponent},
                                         {IconGlyph::flame, paintFlame},
                                         {IconGlyph::scale, paintScale},
                                         {IconGlyph::menuBook, paintMenuBook},
                                         {IconGlyph::check, paintCheck},
                                         {IconGlyph::cloud, paintCloud},
                                         {IconGlyph::cloudOff, paintCloud},
                                         {IconGlyph::cloudUpload, paintCloud},
                                         {IconGlyph::uploadFile, paintUploadFile},
                                         {IconGlyph::lock, paintLock},
                                         {IconGlyph::deleteOutline, paintDeleteOutline},
                                         {IconGlyph::chevronRight, paintChevronRight},
                                         {IconGlyph::arrowBack, paintArrowBack},
                                         {IconGlyph::refresh, paintRefresh},
                                         {IconGlyph::folderOpen, paintFolderOpen},
                                         {IconGlyph::description, paintPage},
                                         {IconGlyph::editNote, paintPage}};

// Compares each position with the number of the glyph stored there. Were the entries of cable and
// tune swapped, position 1 would hold a glyph numbered 3 and the build would stop, instead of two
// icons trading places on screen.
constexpr bool inGlyphOrder() {
  for (std::size_t i = 0; i < std::size(kGlyphPainters); ++i)
    if (static_cast<std::size_t>(kGlyphPainters[i].glyph) != i) return false;
  return true;
}
// The order check alone would accept a table that lacks its last entries, so the size is compared
// as well. editNote stands for the last glyph here: one added after it must take its place in this
// line.
static_assert(inGlyphOrder() && std::size(kGlyphPainters) == static_cast<std::size_t>(IconGlyph::editNote) + 1,
              "one painter for every glyph, in the order of the glyphs");

}  // namespace

// Draws the glyph in the largest square that fits in the middle of the box. A box without width or
// height draws nothing and returns before the save, so save and restore stay paired.
void paintIconGlyph(QPainter& painter, IconGlyph glyph, const QRectF& box, const QColor& color) {
  if (box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const double side = qMin(box.width(), box.height());
  // Moves the origin to the square's corner, and must come before the scaling, which would
  // otherwise multiply the offset. A box of 48 by 30 at (0, 0) gives a side of 30, an offset of
  // (9, 0) and a scale of 1.25, so the grid's centre (12, 12) lands on (24, 15), the centre of the
  // box.
  painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.scale(side / 24.0, side / 24.0);
  // The state the glyph functions count on: without a pen the painter's draw calls only fill, and
  // the sizes given to them are exact, with no outline added.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  const auto index = static_cast<std::size_t>(glyph);
  // A value beyond the table draws nothing, and the restore below still runs.
  if (index < std::size(kGlyphPainters)) kGlyphPainters[index].paint(painter, glyph, color);
  painter.restore();
}

}  // namespace corvane
