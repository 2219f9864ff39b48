// The chart frame, the harmonic bar chart, the winding drawings and the slot
// packing drawing, checked on images at positions computed here.
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include "logic/winding_logic.h"
#include "models/numeric.h"
#include "theme/app_colors.h"
#include "widgets/charts/chart_grid.h"
#include "widgets/charts/harmonic_bar_chart.h"
#include "widgets/painters/image_render.h"
#include "widgets/painters/slot_packing_painter.h"
#include "widgets/painters/winding_linear_painter.h"
#include "widgets/painters/winding_phasor_painter.h"
#include "widgets/painters/winding_radial_painter.h"

using namespace corvane;

namespace {

// Renders each painter onto an image of this opaque black and compares single pixels with
// positions worked out from the plot's geometry. A pixel still equal to this colour counts as not
// drawn on, which is what the blank checks and the gaps between lines rely on. The functions
// behind the drawings, such as labels, axis tops, tap lookup, coil pairing and shades, are called
// directly with small inputs. Canvas sizes are mostly chosen so that the margins leave round
// numbers to calculate with.
constexpr QRgb kBg = 0xFF000000;

// Draws one ChartGrid call onto a black image.
class GridPainter : public Painter {
 public:
  // Takes the lower end of the axis first, while ChartGrid::paint() is given the upper end first;
  // keep the two orders apart when changing either call.
  GridPainter(QRectF r, double minY, double maxY, ChartGridOptions o = {}) : rect(r), lo(minY), hi(maxY), opts(o) {}
  // The canvas size is ignored: the plot rectangle is already in canvas pixels, so a test sets its
  // own margins.
  void paint(QPainter& p, const QSizeF&) const override { ChartGrid::paint(p, rect, 2, hi, lo, opts); }
  QRectF rect;
  double lo, hi;
  ChartGridOptions opts;
};

QImage render(const Painter& p, QSize size) { return renderPainterImage(p, size, QColor::fromRgba(kBg)); }

// Cuts the fraction off instead of rounding, which picks the pixel that contains the point:
// (200.9, 50.2) reads column 200, row 50. The point has to lie on the image.
QRgb at(const QImage& image, QPointF p) { return image.pixel(static_cast<int>(p.x()), static_cast<int>(p.y())); }

// An empty QRect contains no point, so passing QRect() demands that the whole image is blank. The
// comparison is exact, and even a faint smoothed edge counts as drawn.
bool blankOutside(const QImage& image, const QRect& allowed) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!allowed.contains(x, y) && image.pixel(x, y) != kBg) return false;
  return true;
}

// Looks for the exact colour, so a smoothed pixel blended with its background is not a match.
bool anyPixel(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}

// A hand-made layout: every side of phase `phase`, sign +1, path 0.
WindingLayout uniformLayout(int slots, int poles, WindingLayers layers) {
  WindingLayout l;
  l.slots = slots;
  l.poles = poles;
  l.coilPitch = 1;
  l.layers = layers;
  l.feasible = true;
  // The three lists hold one entry per slot, all alike, so coils made from this layout differ only
  // in where they lie.
  l.phase.assign(slots, 0);
  l.sign.assign(slots, 1);
  l.path.assign(slots, 0);
  return l;
}

}  // namespace

class ChartAndWindingPaintersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // ---- chart frame -------------------------------------------------------
  void gridLabels_data() {
    // Qt Test runs gridLabels() once for each row added here. The column names and types have to
    // agree with the QFETCH lines there.
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // The decimals asked for are an upper limit: 1234.4 shows none of its two and 12.345 one of
    // its three, while 0.12345 keeps all three.
    QTest::newRow("large drops decimals") << 1234.4 << 2 << "1234";
    QTest::newRow("tens keep one") << 12.345 << 3 << "12.3";
    QTest::newRow("small keeps all") << 0.12345 << 3 << "0.123";
    // 0.125, 0.625 and 0.375 are exact in binary and so are true ties at two decimals. Rounding
    // halves to even would give 0.12 and 0.62 for the first two.
    QTest::newRow("half away from zero 0.125") << 0.125 << 2 << "0.13";
    QTest::newRow("half away from zero 0.625") << 0.625 << 2 << "0.63";
    QTest::newRow("half away from zero 0.375") << 0.375 << 2 << "0.38";
    QTest::newRow("negative") << -2.5 << 1 << "-2.5";
  }
  void gridLabels() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(ChartGrid::fmt(value, decimals), text);
  }

  void gridLabelsOfAUnitTop() {
    QStringList labels;
    // Dividing by 8 is exact, so every odd step is a true tie: 1/8 = 0.125 becomes 0.13 and 5/8 =
    // 0.625 becomes 0.63.
    for (int i = 0; i <= 8; ++i) labels << ChartGrid::fmt(0 + i / 8.0 * (1 - 0), 2);
    QCOMPARE(labels.join(' '), QStringLiteral("0.00 0.13 0.25 0.38 0.50 0.63 0.75 0.88 1.00"));
  }

  void decadeLabels() {
    QCOMPARE(ChartGrid::fmtLogH(1000), QStringLiteral("1.0k"));
    QCOMPARE(ChartGrid::fmtLogH(20000), QStringLiteral("20k"));
    QCOMPARE(ChartGrid::fmtLogH(500), QStringLiteral("500"));
  }

  void decadesOfALogAxis() {
    // Only powers of ten inside the range are listed: 1 is the first above 0.5 and 1000 the last
    // below 2000.
    QCOMPARE(ChartGrid::decades(0.5, 2000).values, (std::vector<double>{1, 10, 100, 1000}));
    // A valid range may hold no power of ten at all, so callers have to cope with an empty list.
    QVERIFY(ChartGrid::decades(2, 8).values.empty());
    // A range of NaN must neither loop on nor fill the list.
    QVERIFY(ChartGrid::decades(std::nan(""), std::nan("")).values.size() <= 1);
  }

  void logAxisDrawsOnlyDecadeLines() {
    const QRectF plot(40, 10, 200, 160);
    ChartGridOptions o;
    o.verticalLines = false;
    o.yLog10 = true;
    const QImage image = render(GridPainter(plot, 0.5, 2000, o), QSize(260, 200));
    // The expected positions count from decade 0, the value 1, at the bottom of the plot. With a
    // span of log10(2000), about 3.30, over 160 px, one decade is about 48.5 px, which puts the
    // line for 10 at y = 170 - 48.5 = 121.5.
    const double a = 0.0, span = std::log10(2000.0);
    // Sample a column inside the plot, away from the border.
    const int x = 140;
    for (int k = 0; k <= 3; ++k) {
      const double y = plot.bottom() - (k - a) / span * plot.height();
      // A thin line at a fractional height such as 121.5 may land in either neighbouring row, so a
      // trace in row 121 or 122 will do.
      QVERIFY2(qRed(at(image, {double(x), std::round(y)})) > 0 || qRed(at(image, {double(x), std::floor(y)})) > 0,
               qPrintable(QString("decade line %1").arg(k)));
    }
    // Halfway between decade lines nothing is drawn.
    for (int k = 0; k < 3; ++k) {
      const double y = plot.bottom() - (k + 0.5 - a) / span * plot.height();
      QCOMPARE(at(image, {double(x), std::round(y)}), kBg);
    }
  }

  void zeroLineAQuarterUp() {
    const QRectF plot(40, 8, 160, 160);
    ChartGridOptions o;
    o.verticalLines = false;
    const QImage withZero = render(GridPainter(plot, -2, 6, o), QSize(220, 200));
    // Spans 8 units like the frame from -2 to 6, so evenly spaced grid lines fall on the same rows
    // in both and only the zero line can differ.
    const QImage without = render(GridPainter(plot, 0, 8, o), QSize(220, 200));
    // Zero lies 2 of 8 units above the bottom, a quarter of 160 px: row 168 - 40 = 128.
    const int zeroRow = static_cast<int>(plot.bottom() - plot.height() / 4);
    const int x = 120;
    QVERIFY(withZero.pixel(x, zeroRow) != without.pixel(x, zeroRow));
    // Elsewhere inside the plot the two frames agree.
    QCOMPARE(withZero.pixel(x, zeroRow - 20), without.pixel(x, zeroRow - 20));
    QCOMPARE(withZero.pixel(x, zeroRow + 20), without.pixel(x, zeroRow + 20));
  }

  void emptyRectDrawsNothing() {
    // No width, no height and a negative width. The range from -1 to 1 is a valid one, so the
    // rectangle alone has to stop the drawing.
    for (QRectF r : {QRectF(10, 10, 0, 50), QRectF(10, 10, 50, 0), QRectF(10, 10, -5, 20)}) {
      const QImage image = render(GridPainter(r, -1, 1), QSize(80, 80));
      QVERIFY(blankOutside(image, QRect()));
    }
  }

  // ---- harmonic bars -----------------------------------------------------
  void niceTops_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("top");
    // The top is the next step at or above the value, and these rows show steps of 1, 2.5 and 5
    // times a power of ten: 3.2 goes to 5, and 0.032 to 0.05 two decades lower.
    QTest::newRow("0.93") << 0.93 << 1.0;
    QTest::newRow("3.2") << 3.2 << 5.0;
    QTest::newRow("0.032") << 0.032 << 0.05;
    QTest::newRow("2.2") << 2.2 << 2.5;
    // A value that is already a step stays as it is and is not pushed up to the next one.
    QTest::newRow("exact decade") << 10.0 << 10.0;
    QTest::newRow("zero") << 0.0 << 1.0;
    // NaN ends at 1 just as zero does, so the axis still has a positive height to divide by.
    QTest::newRow("nan") << std::nan("") << 1.0;
  }
  void niceTops() {
    QFETCH(double, v);
    QFETCH(double, top);
    QCOMPARE(niceTop(v), top);
  }

  void barTapSelectsNearestOrder() {
    const std::map<int, double> data{{1, 0.9}, {5, 0.2}, {7, 0.1}};
    const double width = 448;  // slot width g = 400 / 8 = 50
    // Slots run from 0 to the largest order, 7, and orders without a bar take up room too. Order 4
    // has its centre at 40 + 200 + 25 = 265, where 5 is one slot away and 1 and 7 are three.
    auto slotCentre = [](int k) { return 40 + 50.0 * k + 25; };
    QCOMPARE(harmonicOrderAt(data, slotCentre(4), width), std::optional<int>(5));
    QCOMPARE(harmonicOrderAt(data, slotCentre(3), width), std::optional<int>(1));  // tie: the smaller
    QCOMPARE(harmonicOrderAt(data, slotCentre(7), width), std::optional<int>(7));
    QCOMPARE(harmonicOrderAt({}, 100, width), std::nullopt);
    QCOMPARE(harmonicOrderAt(data, 100, 40), std::nullopt);  // no room for slots

    HarmonicBarChart chart;
    chart.setData(data);
    chart.setDecimals(3);
    // The same width as above, so that the slot centres also hold for the widget's taps.
    chart.resize(int(width), 400);
    chart.tapAt(slotCentre(4));
    QCOMPARE(chart.selected(), std::optional<int>(5));
    QCOMPARE(chart.chipText(), QStringLiteral("h=5: 0.200"));
    // Order 5 is the nearest again, and tapping the selected order clears the selection.
    chart.tapAt(slotCentre(5));
    QCOMPARE(chart.selected(), std::nullopt);
    // A selection that leaves the data reads 0.
    chart.tapAt(slotCentre(7));
    chart.setData({{1, 1.0}});
    QCOMPARE(chart.chipText(), QStringLiteral("h=7: 0.000"));
  }

  void barsByMagnitude() {
    const QColor colour(200, 50, 50);
    // The height follows the magnitude: 0.5 of a top of 1.0 on 100 px is 50 px, drawn upwards
    // although the value is negative. The samples below lie 25 px up, inside the bar, and 69 px
    // up, above it.
    const HarmonicBarPainter painter({{1, -0.5}}, colour, 1.0, std::nullopt);
    const QSize size(248, 134);  // ph = 100, g = 100
    const QImage image = render(painter, size);
    const QRectF plot = HarmonicBarPainter::plotRect(QSizeF(size));
    // Bar of order 1: x from 40 + 100 + 15, up 50 px from the bottom.
    QCOMPARE(QColor(image.pixel(180, int(plot.bottom() - 25))), colour);
    QCOMPARE(image.pixel(180, int(plot.bottom() - 69)), kBg);
  }

  void barsAboveAFixedTopAreNotClipped() {
    const QColor colour(200, 50, 50);
    const QSize size(248, 134);
    const QImage image = render(HarmonicBarPainter({{1, 1.2}}, colour, 1.0, std::nullopt), size);
    // The bar rises 20 px above the plot's top edge at y = 8 and is cut by
    // the canvas, not by the plot.
    QCOMPARE(QColor(image.pixel(180, 2)), colour);
  }

  void emptySpectrumDrawsNothing() {
    // With neither data nor a fixed top, even the frame is left out.
    const QImage image = render(HarmonicBarPainter({}, Qt::red, std::nullopt, std::nullopt), QSize(200, 120));
    QVERIFY(blankOutside(image, QRect()));
  }

  // ---- winding drawings --------------------------------------------------
  void coilsWrapAroundTheMachine() {
    for (WindingLayers layers : {WindingLayers::single, WindingLayers::double_}) {
      const WindingLayout l = computeWinding(12, 5, 5, layers, 1);
      const std::vector<WindingCoil> coils = windingCoils(l);
      // A coil has two sides. With one side per slot 12 slots hold 6 coils, with two sides per
      // slot they hold 12.
      QCOMPARE(int(coils.size()), layers == WindingLayers::single ? 6 : 12);
      for (const WindingCoil& c : coils) {
        QVERIFY(c.returnSide.slot >= 0 && c.returnSide.slot < 12);
        // The pitch is read from the layout instead of being written as a number. A pitch of 5,
        // for example, takes slot 9 to 14 % 12 = 2.
        QCOMPARE(c.returnSide.slot, (c.goSide.slot + l.coilPitch) % 12);
        QCOMPARE(c.returnSide.sign, -c.goSide.sign);
      }
      // The last coil of the double layer starts at slot 11 and wraps.
      if (layers == WindingLayers::double_) QCOMPARE(coils.back().returnSide.slot, (11 + l.coilPitch) % 12);
    }
    // Negative pitch from a project still lands inside the machine.
    WindingLayout odd = uniformLayout(6, 2, WindingLayers::double_);
    // In C++ the remainder keeps the sign: (0 - 7) % 6 is -1, which has to be moved up by 6 to
    // become slot 5.
    odd.coilPitch = -7;
    for (const WindingCoil& c : windingCoils(odd)) QVERIFY(c.returnSide.slot >= 0 && c.returnSide.slot < 6);
    // An empty layout has no slots to take a remainder by, so it has to give no coils before any
    // wrapping.
    QVERIFY(windingCoils(WindingLayout{}).empty());
  }

  void shadesOfParallelPaths() {
    const QColor a = phaseColor(0);
    QCOMPARE(phaseShade(0, 0, 1), a);
    // With a single path the shade is the plain phase colour, even for a path number out of range.
    // There is no spread to divide by, since paths - 1 is 0.
    QCOMPARE(phaseShade(0, 2, 1), a);
    auto expect = [&](double t) {
      // Moves a channel towards 255 by the share t: 100 at t = 0.275 becomes 100 + 155 * 0.275 =
      // 142.6, rounded to 143.
      auto mix = [t](int c) { return int(std::lround(c + (255 - c) * t)); };
      return QColor(mix(a.red()), mix(a.green()), mix(a.blue()));
    };
    // The share is 0.55 * path / (paths - 1), so of three paths the middle one gets 0.275 and the
    // last 0.55. Path 9 would get 2.475 and is held at 1.
    QCOMPARE(phaseShade(0, 1, 3), expect(0.275));
    QCOMPARE(phaseShade(0, 2, 3), expect(0.55));
    QCOMPARE(phaseShade(0, 9, 3), expect(1.0));  // clamped, never past white
  }

  void radialSidesAndMarkers() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    const QSize size(400, 400);
    const QImage image = render(WindingRadialPainter(l, {0, 1, 2}, {0}), size);
    for (const WindingCoil& c : windingCoils(l)) {
      for (const WindingSide& s : {c.goSide, c.returnSide}) {
        const QPointF p = WindingRadialPainter::sidePosition(QSizeF(size), 12, s.slot, s.layer);
        // The white marker at the centre, the phase colour 3 px off it.
        QCOMPARE(QColor(at(image, p)).lightness() > 200, true);
        // The layout has one parallel path, so the shade expected here is the plain phase colour.
        QVERIFY2(QColor(at(image, p + QPointF(0, 3))) == phaseShade(s.phase, s.path, 1),
                 qPrintable(QString("slot %1 layer %2 sign %3: %4")
                                .arg(s.slot)
                                .arg(s.layer)
                                .arg(s.sign)
                                .arg(QColor(at(image, p + QPointF(0, 3))).name())));
      }
    }
  }

  void hiddenPhaseIsGreyWithoutConnections() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    const QSize size(400, 600);  // room below the ring for the bottom coil's curve
    const QImage none = render(WindingRadialPainter(l, {}, {0}), size);
    const QImage shown = render(WindingRadialPainter(l, {0, 1, 2}, {0}), size);
    // The go side in slot 6 of 12 is at 6 * 30 - 90 = 90 degrees, which points down because y
    // grows downwards on the canvas.
    const WindingCoil c = windingCoils(l)[6];  // at the bottom: its curve stays on the canvas
    const QPointF p = WindingRadialPainter::sidePosition(QSizeF(size), 12, c.goSide.slot, c.goSide.layer);
    QCOMPARE(at(none, p), QRgb(0xFF3A4763));  // no marker on a hidden side
    // The middle of the end connection lies outside the ring.
    const double r = 200 - 26;
    const QPointF o(200, 300);
    const double a0 = c.goSide.slot * 2 * kPi / 12 - kPi / 2, a1 = c.returnSide.slot * 2 * kPi / 12 - kPi / 2;
    // Rebuilds the end connection from one side to the other. Its control points lie 1.34 * 174,
    // about 233 px, from the centre, reaching down to y = 533, which a canvas 400 px high would
    // cut off.
    QPainterPath curve(p);
    curve.cubicTo(o + 1.34 * r * QPointF(std::cos(a0), std::sin(a0)),
                  o + 1.34 * r * QPointF(std::cos(a1), std::sin(a1)),
                  WindingRadialPainter::sidePosition(QSizeF(size), 12, c.returnSide.slot, c.returnSide.layer));
    const QPointF apex = curve.pointAtPercent(0.5);
    QCOMPARE(at(none, apex), kBg);
    QVERIFY(at(shown, apex) != kBg);
  }

  void slotTableCells() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 2);
    const QSize size(616, 232);  // cw = 50, rh = 100
    const QImage shown = render(WindingLinearPainter(l, {0, 1, 2}, {0, 1}), size);
    const QImage hidden = render(WindingLinearPainter(l, {}, {0, 1}), size);
    for (int s = 0; s < 12; ++s) {
      for (int row = 0; row < 2; ++row) {
        const QRectF cell = WindingLinearPainter::cellRect(QSizeF(size), 12, 2, s, row);
        // A hidden cell is one flat colour, label-free.
        QCOMPARE(at(hidden, cell.center()), QRgb(0xFF1C2330));
        // A second sample beside the centre, as a label could leave the centre pixel itself
        // untouched.
        QCOMPARE(at(hidden, cell.center() + QPointF(3, 1)), QRgb(0xFF1C2330));
      }
    }
    QVERIFY(anyPixel(shown, 0xFFFFFFFF) || shown != hidden);
    // 96 slots in 300 px: cells narrower than any label carry none.
    const WindingLayout dense = computeWinding(96, 8, 11, WindingLayers::double_, 1);
    // The 16 px of side margins leave 284 px for 96 slots, just under 3 px per cell.
    const QImage narrow = render(WindingLinearPainter(dense, {0, 1, 2}, {0}), QSize(300, 120));
    QVERIFY(!anyPixel(narrow, 0xFFFFFFFF));
  }

  void phasorResultants() {
    // Three slots, six poles: every go side at the same electrical angle.
    const WindingLayout aligned = uniformLayout(3, 6, WindingLayers::double_);
    // Neighbouring slots are 120 degrees apart, and three pole pairs turn that into 360 electrical
    // degrees. The phasors are therefore parallel and their chain reaches the full 0.9 of the
    // radius.
    const WindingPhasorPainter p(aligned, {0}, {0});
    const double rp = 100;
    const QPointF end = p.chainEnd(0, rp);
    QVERIFY(std::fabs(std::hypot(end.x(), end.y()) - 0.9 * rp) < 1e-9);
    // No go side of phase A on a shown path: the reference is 0.
    WindingLayout shifted = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    // Shows first that phase 0 has go sides on path 0, so the 0 below comes from hiding that path
    // and not from an empty winding.
    QVERIFY(!WindingPhasorPainter(shifted, {0, 1, 2}, {0}).goSides(0).empty());
    QCOMPARE(WindingPhasorPainter(shifted, {0, 1, 2}, {1}).phaseAngle(), 0.0);
  }

  void windingPaintersOnDegenerateInput() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    WindingLayout shortLists = l;
    // The layout still claims 12 slots while its phase list has 3 entries, so a painter may not
    // index the list by slot without looking at its length.
    shortLists.phase.resize(3);
    for (QSize size : {QSize(1, 1), QSize(10, 10), QSize(30, 30)}) {
      for (const WindingLayout& layout : {l, WindingLayout{}, shortLists}) {
        // The images are dropped: getting through all nine combinations of size and layout is the
        // whole check.
        render(WindingRadialPainter(layout, {0, 1, 2}, {0}), size);
        render(WindingLinearPainter(layout, {0, 1, 2}, {0}), size);
        render(WindingPhasorPainter(layout, {0, 1, 2}, {0}), size);
      }
    }
    // Smaller than the margins: nothing at all.
    QVERIFY(blankOutside(render(WindingRadialPainter(l, {0, 1, 2}, {0}), QSize(50, 50)), QRect()));
    // The side margins take 16 px, so a width of 15 leaves less than nothing. For the ring above,
    // half of 50 px less its margin of 26 is negative as well.
    QVERIFY(blankOutside(render(WindingLinearPainter(l, {0, 1, 2}, {0}), QSize(15, 100)), QRect()));
  }

  void equalLayoutsDoNotRepaint() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    const WindingRadialPainter a(l, {0, 1, 2}, {0}), b(l, {0, 1, 2}, {0}), c(l, {0, 1}, {0});
    // The new painter is asked, with the old one as the argument.
    QVERIFY(!b.shouldRepaint(a));
    QVERIFY(c.shouldRepaint(a));
    // The argument may be of another painter class, so its type has to be checked before its
    // fields are compared.
    QVERIFY(WindingLinearPainter(l, {0, 1, 2}, {0}).shouldRepaint(a));  // another kind of drawing
  }

  // ---- slot packing ------------------------------------------------------
  void packingFitsOutlineOrRegions() {
    CoilResult r;
    r.regions = {Region{{{0, 0}, {10, 0}, {10, 5}, {0, 5}}}};
    const QSizeF size(236, 136);
    SlotPackingPainter::Fit f = SlotPackingPainter::fit(r, size);
    // Margins of 36 px in all leave 200 by 100 px. A region of 10 by 5 mm fits at 20 px per mm in
    // both directions.
    QCOMPARE(f.scale, std::min(200.0 / 10, 100.0 / 5));
    QCOMPARE(f.centreX, 5.0);
    // A flat slot is fitted as 0.1 mm high.
    r.regions = {Region{{{0, 1}, {10, 1}}}};
    f = SlotPackingPainter::fit(r, size);
    // Without a least height the division would be by zero. With 0.1 mm the height allows 1000 px
    // per mm, so the width decides with 20.
    QCOMPARE(f.scale, std::min(200.0 / 10, 100.0 / 0.1));
    // Nothing to fit: no scale, only the caption is drawn.
    const QImage captionOnly = render(SlotPackingPainter(CoilResult{}, 1, 1.2), QSize(236, 136));
    QVERIFY(blankOutside(captionOnly, QRect(0, 136 - 14, 236, 14)));
  }

  void conductorCoreAndInsulation() {
    CoilResult r;
    // The outline, 20 mm on each side, sets the scale: 200 / 20 = 10 px per mm. The region inside
    // it, 18 mm on each side, would give about 11.1.
    r.outline = {{-10, 0}, {10, 0}, {10, 20}, {-10, 20}};
    r.regions = {Region{{{-9, 1}, {9, 1}, {9, 19}, {-9, 19}}}};
    r.packs = {PackResult{true, {{0, 10}}}};
    const QSize size(236, 236);  // 10 px per mm
    // The two numbers are diameters in mm, of the bare wire and with its insulation, so the radii
    // are 1 and 1.5 mm.
    const QImage image = render(SlotPackingPainter(r, 2.0, 3.0), size);
    const SlotPackingPainter::Fit f = SlotPackingPainter::fit(r, QSizeF(size));
    const QPointF c = SlotPackingPainter::toScreen(f, QSizeF(size), {0, 10});
    QCOMPARE(at(image, c), QRgb(0xFFC8862E));
    // 12.5 px at this scale is 1.25 mm from the wire's centre, past the conductor but still within
    // the insulation.
    QCOMPARE(at(image, c + QPointF(12.5 * f.scale / 10, 0)), QRgb(0xFFEAD9B0));  // between 1 and 1.5 mm
    // 5 mm away in both directions is beyond the wire and still inside the region.
    QCOMPARE(at(image, c + QPointF(50, 50)), QRgb(0xFF15324A));                  // region, no wire
    // Canvases below the margins draw nothing.
    QVERIFY(blankOutside(render(SlotPackingPainter(r, 2.0, 3.0), QSize(35, 200)), QRect()));
    // Equal inputs never repaint; NaN diameters always do.
    QVERIFY(!SlotPackingPainter(r, 2.0, 3.0).shouldRepaint(SlotPackingPainter(r, 2.0, 3.0)));
    // NaN is unequal even to itself, so comparing the diameters reports a change each time.
    QVERIFY(SlotPackingPainter(r, std::nan(""), 3.0).shouldRepaint(SlotPackingPainter(r, std::nan(""), 3.0)));
  }
};

// This class gets a program of its own; the macro also creates the application object that the
// chart widget and the text drawing need.
QTEST_MAIN(ChartAndWindingPaintersTest)
#include "chart_and_winding_painters_test.moc"
