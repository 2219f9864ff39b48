// A decoration paints its border inside the box it is given.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "support/test_class.h"
#include "theme/box_decoration.h"

namespace box_decoration_test {
namespace {

using namespace corvane;

// Paints a white box with a red bottom border over a whole 20 by 10 image that starts out black,
// then reads back three pixels of one column.
class BoxDecorationTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void decorationPaintsBorderInsideTheBox() {
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter painter(&img);
    BoxDecoration d;
    d.fill = Qt::white;
    d.border = BoxDecoration::Border::bottom;
    d.borderColor = Qt::red;
    d.paint(painter, QRectF(0, 0, 20, 10));
    painter.end();
    // Row 9 is the last one inside the box, so the border lies within the edge at y = 10; white in
    // row 8 shows it is one pixel thick.
    QCOMPARE(img.pixelColor(10, 9), QColor(Qt::red));
    QCOMPARE(img.pixelColor(10, 8), QColor(Qt::white));
    QCOMPARE(img.pixelColor(10, 0), QColor(Qt::white));
  }
};

CORVANE_TEST_CLASS(BoxDecorationTest)

}  // namespace
}  // namespace box_decoration_test
#include "box_decoration_test.moc"
