// The slot table on images: hidden cells flat and label-free, labels only in
// cells wide enough for them, and degenerate layouts and canvases.
#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/winding_linear_painter.h"
#include "support/black_canvas.h"
#include "support/winding_layouts.h"

namespace winding_linear_painter_test {
namespace {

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

  // The table labels every phase or none: over a range of widths of the
  // winding screen's viewer, the cells of all three phases carry white text
  // together (once one does) for a 36-slot winding of either kind, and at
  // the wide window's width they all do (with one path: "+A1" needs more).
  void everyPhaseLabelledOrNone() {
    struct Case {
      const char* name;
      WindingLayout layout;
    };
    const Case cases[] = {
        {"36 slots, double layer", computeWinding(36, 3, 5, WindingLayers::double_, 1)},
        {"36 slots, single layer", computeWinding(36, 3, 6, WindingLayers::single, 1)},
        {"36 slots, two paths", computeWinding(36, 3, 5, WindingLayers::double_, 2)},
        {"48 slots, double layer", computeWinding(48, 4, 5, WindingLayers::double_, 1)},
    };
    // A cell is labelled when some pixel of it differs clearly from its
    // fill, read near its top edge, above the centred text.
    const auto phaseLabelled = [](const QImage& img, const WindingLayout& l, int rows, int phase) {
      for (int s = 0; s < l.slots; ++s) {
        if (l.phase[s] != phase) continue;
        const QRect cell = WindingLinearPainter::cellRect(QSizeF(img.size()), l.slots, rows, s, 0)
                               .toAlignedRect()
                               .adjusted(1, 1, -1, -1);
        const QRgb fill = img.pixel(cell.center().x(), cell.top() + 1);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
          for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) + qGreen(c) + qBlue(c) - qRed(fill) - qGreen(fill) - qBlue(fill) > 150) return true;
          }
      }
      return false;
    };
    for (const Case& c : cases) {
      const int rows = c.layout.layers == WindingLayers::double_ ? 2 : 1;
      for (int w = 200; w <= 1000; w += 8) {
        const QImage img = render(WindingLinearPainter(c.layout, {0, 1, 2}, {0, 1}), QSize(w, w * 5 / 8));
        const bool a = phaseLabelled(img, c.layout, rows, 0);
        const QString name = QStringLiteral("%1 at %2 px").arg(QLatin1String(c.name)).arg(w);
        QVERIFY2(phaseLabelled(img, c.layout, rows, 1) == a, qPrintable(name));
        QVERIFY2(phaseLabelled(img, c.layout, rows, 2) == a, qPrintable(name));
        if (w >= 460 && c.layout.parallelPaths == 1 && c.layout.slots == 36) QVERIFY2(a, qPrintable(name));
        if (c.layout.slots == 48 && (w == 456 || w == 800))
          img.save(QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("screenshots/winding_linear_48_slots_%1.png").arg(w)));
      }
    }
  }

  void degenerateInputDrawsSafely() {
    paintDegenerateLayouts<WindingLinearPainter>();
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    // Smaller than the margins: nothing at all.
    QVERIFY(blankOutside(render(WindingLinearPainter(l, {0, 1, 2}, {0}), QSize(15, 100)), QRect()));
  }
};

CORVANE_TEST_CLASS(WindingLinearPainterTest)

}  // namespace
}  // namespace winding_linear_painter_test
#include "winding_linear_painter_test.moc"
