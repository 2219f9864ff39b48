// The field image export: a standard PNG 1024 wide on the fixed dark
// background, its field as high as the section's proportions ask, beside
// its colour scale; the frame index clamped to the per-step frames, the
// colour scale of a frame (0.000001 for an all-zero one), and the state
// failures.
#include <cmath>
#include <cstdlib>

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
    QCOMPARE(image.size(), fieldImageSize(r->mesh));
    QCOMPARE(image.width(), 1024);
    const int bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, bottom), QPoint(1023, bottom)})
      QCOMPARE(image.pixel(corner), kFieldImageBackground);
    const QRect field = fieldImageFieldRect(r->mesh);
    QVERIFY(image.pixel(field.center()) != kFieldImageBackground);  // the field itself
    // The colour scale beside it: the ramp's top colour at its top, its
    // bottom colour at its bottom.
    const int x = field.right() + 28 + 11;
    const auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
             std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    QVERIFY(near(image.pixel(x, field.top() + 30), turbo(1.0)));
    QVERIFY(near(image.pixel(x, field.bottom() - 30), turbo(0.0)));
    // The title's text lies in the band above the field.
    int lit = 0;
    for (int y = 0; y < field.top(); ++y)
      for (int px = 0; px < 600; ++px) lit += image.pixel(px, y) != kFieldImageBackground ? 1 : 0;
    QVERIFY(lit > 200);
  }

  // The field's height follows the section's bounding box, within a third of
  // its width and one and a half times it.
  void fieldTakesTheSectionsProportions_data() {
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("ratio");
    QTest::newRow("square") << 20.0 << 20.0 << 1.0;
    QTest::newRow("a flat sector") << 40.0 << 20.0 << 0.5;
    QTest::newRow("flatter than a third") << 40.0 << 4.0 << 1.0 / 3.0;
    QTest::newRow("taller than one and a half") << 10.0 << 40.0 << 1.5;
    QTest::newRow("no extent") << 0.0 << 0.0 << 1.0;
  }
  void fieldTakesTheSectionsProportions() {
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(double, ratio);
    const auto fw = static_cast<float>(w / 2), fh = static_cast<float>(h / 2);
    const MeshData mesh{4, 2, {-fw, -fh, fw, -fh, fw, fh, -fw, fh}, {0, 1, 2, 0, 2, 3}, {0, 0}};
    const QRect field = fieldImageFieldRect(mesh);
    QCOMPARE(field.width(), 1024 - 16 - 132);
    QVERIFY(std::abs(field.height() - field.width() * ratio) <= 1.0);
    QCOMPARE(fieldImageSize(mesh), QSize(1024, field.bottom() + 1 + 16));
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
    const QRect field = fieldImageFieldRect(r->mesh);
    const QImage direct = renderPainterImage(painter, field.size(), QColor::fromRgba(kFieldImageBackground));
    QCOMPARE(decode(renderFeaPng(r, 0)).copy(field), direct.convertToFormat(QImage::Format_ARGB32));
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
