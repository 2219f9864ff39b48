// Painters and widgets rendered to images of exact sizes (a widget rendered
// off screen stays hidden), bad sizes refused, PNG encoding and atomic writes
// that leave the old file intact when they fail.
#include <memory>

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/image_render.h"
#include "widgets/painters/painter_host.h"
#include "support/half_painter.h"

namespace image_render_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class ImageRenderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void painterToImageAndPng() {
    const HalfPainter painter(Qt::red);
    const QImage image = renderPainterImage(painter, QSize(40, 10), Qt::blue);
    QCOMPARE(image.size(), QSize(40, 10));
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(image.pixelColor(35, 5), QColor(Qt::blue));

    for (QSize bad : {QSize(0, 10), QSize(-1, 5), QSize(100000, 10)}) {
      QVERIFY(renderPainterImage(painter, bad).isNull());
      QVERIFY(renderWidgetImage(*std::make_unique<QWidget>(), bad).isNull());
    }
    QVERIFY(encodePng(QImage()).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("half.png"));
    QVERIFY(writePng(image, path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(40, 10));
    QCOMPARE(back.pixelColor(5, 5), QColor(Qt::red));
    // A failed write leaves nothing behind.
    QVERIFY(!writePng(image, dir.filePath(QStringLiteral("missing/half.png"))));
    QVERIFY(!writePng(QImage(), path));
    QCOMPARE(QImageReader(path).read().size(), QSize(40, 10));  // the old file intact
  }

  void hiddenWidgetRendersAndStaysHidden() {
    PainterHost host(std::make_shared<HalfPainter>(Qt::green));
    const QImage image = renderWidgetImage(host, QSize(30, 20));
    QCOMPARE(image.size(), QSize(30, 20));
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::green));
    QVERIFY(!host.isVisible());
    QVERIFY(!host.testAttribute(Qt::WA_DontShowOnScreen));
  }
};

CORVANE_TEST_CLASS(ImageRenderTest)

}  // namespace
}  // namespace image_render_test
#include "image_render_test.moc"
