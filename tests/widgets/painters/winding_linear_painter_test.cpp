// The slot table on images: hidden cells flat and label-free, labels only in
// cells wide enough for them, and degenerate layouts and canvases.
#include <QTest>

#include "widgets/painters/winding_linear_painter.h"
#include "support/black_canvas.h"
#include "support/winding_layouts.h"

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::black_canvas;

class WindingLinearPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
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
        QCOMPARE(at(hidden, cell.center() + QPointF(3, 1)), QRgb(0xFF1C2330));
      }
    }
    QVERIFY(anyPixel(shown, 0xFFFFFFFF) || shown != hidden);
    // 96 slots in 300 px: cells narrower than any label carry none.
    const WindingLayout dense = computeWinding(96, 8, 11, WindingLayers::double_, 1);
    const QImage narrow = render(WindingLinearPainter(dense, {0, 1, 2}, {0}), QSize(300, 120));
    QVERIFY(!anyPixel(narrow, 0xFFFFFFFF));
  }

  void degenerateInputDrawsSafely() {
    paintDegenerateLayouts<WindingLinearPainter>();
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    // Smaller than the margins: nothing at all.
    QVERIFY(blankOutside(render(WindingLinearPainter(l, {0, 1, 2}, {0}), QSize(15, 100)), QRect()));
  }
};

QTEST_MAIN(WindingLinearPainterTest)
#include "winding_linear_painter_test.moc"
