// The field image export: a standard PNG of 1024 x 1024 on the fixed dark
// background, the frame index clamped to the per-step frames, the colour
// scale of a frame (0.000001 for an all-zero one), and the state failures.
#include <QImage>
#include <QTest>

#include "services/state_error.h"
#include "support/test_class.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/painters/field_image.h"
#include "widgets/painters/image_render.h"

namespace field_image_test {
namespace {

using namespace corvane;

FieldFrame frame(int step, std::vector<float> bmag) {
  FieldFrame f;
  f.step = step;
  f.bmagT = std::move(bmag);
  f.az = {0.0f, 0.01f, 0.02f, 0.01f};
  return f;
}

// A diamond of two triangles, so that the image's corners stay background;
// three frames, the first all zero.
ResultPtr diamond() {
  auto r = std::make_shared<SimulationResult>();
  r->mesh = MeshData{4, 2, {0, -10, 10, 0, 0, 10, -10, 0}, {0, 1, 2, 0, 2, 3}, {kRegionStatorIron, kRegionMagnet}};
  r->fieldFrames = {frame(0, {0.0f, 0.0f}), frame(1, {0.4f, 1.2f}), frame(2, {1.8f, 0.1f})};
  // Skew sectors hold other frames; the image never takes them.
  r->sectorFieldFrames = std::vector<std::vector<FieldFrame>>{{frame(0, {9.0f, 9.0f})}};
  return r;
}

QImage decode(const QByteArray& png) { return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32); }

QString failureOf(const ResultPtr& result, int index) {
  try {
    renderFeaPng(result, index);
  } catch (const StateError& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<no failure>");
}

class FieldImageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pngOfTheFrame() {
    const ResultPtr r = diamond();
    const QByteArray png = renderFeaPng(r, 1);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = decode(png);
    QCOMPARE(image.size(), QSize(1024, 1024));
    for (const QPoint corner : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, 1023), QPoint(1023, 1023)})
      QCOMPARE(image.pixel(corner), kFieldImageBackground);
    QVERIFY(image.pixel(512, 512) != kFieldImageBackground);  // the field itself
  }

  void indexIsClampedToTheStepFrames_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("drawn");
    QTest::newRow("-3") << -3 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("past the end") << 3 << 2;
    QTest::newRow("far past") << 1'000'000 << 2;
  }
  void indexIsClampedToTheStepFrames() {
    QFETCH(int, index);
    QFETCH(int, drawn);
    const ResultPtr r = diamond();
    QCOMPARE(decode(renderFeaPng(r, index)), decode(renderFeaPng(r, drawn)));
  }

  void scaleIsTheFramesLargestFluxDensity() {
    QCOMPARE(fieldImageScale(frame(0, {0.0f, 0.0f})), 0.000001);
    QCOMPARE(fieldImageScale(frame(0, {})), 0.000001);
    QCOMPARE(fieldImageScale(frame(0, {-1.0f, 0.0f})), 0.000001);
    QCOMPARE(fieldImageScale(frame(0, {0.4f, std::nanf(""), 1.5f})), 1.5);
    // The all-zero frame is the painter's picture at that scale.
    const ResultPtr r = diamond();
    const BFieldPainter painter(std::shared_ptr<const FieldFrame>(r, &r->fieldFrames[0]),
                                std::shared_ptr<const MeshData>(r, &r->mesh), true, true, false, 0.000001);
    const QImage direct = renderPainterImage(painter, QSize(1024, 1024), QColor::fromRgba(kFieldImageBackground));
    QCOMPARE(decode(renderFeaPng(r, 0)), direct.convertToFormat(QImage::Format_ARGB32));
  }

  void withoutFramesFails() {
    auto none = std::make_shared<SimulationResult>(*diamond());
    none->fieldFrames.clear();  // sector frames alone do not count
    QCOMPARE(failureOf(none, 0), QStringLiteral("Bad state: No field frames"));
    QCOMPARE(failureOf(nullptr, 0), QStringLiteral("Bad state: No field frames"));
  }
};

CORVANE_TEST_CLASS(FieldImageTest)

}  // namespace
}  // namespace field_image_test
#include "field_image_test.moc"
