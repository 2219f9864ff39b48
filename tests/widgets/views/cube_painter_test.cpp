// The orientation cube's drawing: the nearest face of the presets, only front
// faces kept far to near inside the box at any angle, and at iso every pixel
// showing the face that covers it nearest.
#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QPolygonF>
#include <QTest>

#include "logic/machine_faces.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/painters/image_render.h"
#include "widgets/views/cube_painter.h"
#include "widgets/views/orientation_cube.h"
#include "support/machine_3d_images.h"

namespace cube_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class CubePainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void cubeShowsItsNearestFace() {
    struct Case {
      ViewPreset preset;
      QRgb nearest;
    };
    // From the front the -z face is nearest (the viewer looks along +z); from
    // the right the +x face.
    const Case cases[] = {{ViewPreset::front, 0xFF4A5A78}, {ViewPreset::right, 0xFF556888}};
    for (const Case& c : cases) {
      const PresetAngles a = presetAngles(c.preset);
      const QImage img = renderPainterImage(CubePainter(a.yaw, a.pitch), {96, 72}, Qt::white);
      QCOMPARE(hex(img.pixel(36, 46)), hex(c.nearest));
      QCOMPARE(hex(img.pixel(60, 26)), hex(c.nearest));
    }
    // At any angle only faces turned towards the viewer are kept, farthest
    // first, and at iso they are three; corners stay within 31.5 px of the
    // centre and axis tips within 28.1 px, inside the 96 x 72 box.
    QCOMPARE(geo3d::orientationCubeFaces(0.7, 0.45, 96, 72).size(), std::size_t(3));
    for (double yaw = -3; yaw <= 3; yaw += 0.37) {
      for (double pitch = -1.56; pitch <= 1.56; pitch += 0.26) {
        const auto faces = geo3d::orientationCubeFaces(yaw, pitch, 96, 72);
        QVERIFY(!faces.empty() && faces.size() <= 5);
        for (std::size_t i = 0; i < faces.size(); ++i) {
          if (i > 0) QVERIFY(faces[i - 1].depth >= faces[i].depth);
          for (const Pt& p : faces[i].corners) QVERIFY(std::hypot(p.x - 48, p.y - 36) <= 31.5);
        }
        for (const geo3d::Vec3& axis : {geo3d::Vec3{1, 0, 0}, geo3d::Vec3{0, 1, 0}, geo3d::Vec3{0, 0, 1}}) {
          const Pt tip = geo3d::orientationAxisTip(axis, yaw, pitch, 96, 72);
          QVERIFY(std::hypot(tip.x - 48, tip.y - 36) <= 28.1);
        }
      }
    }
    // At iso every pixel of the picture shows the face that covers it nearest.
    const QImage iso = renderPainterImage(CubePainter(0.7, 0.45), {96, 72}, Qt::white);
    const auto faces = geo3d::orientationCubeFaces(0.7, 0.45, 96, 72);
    int checked = 0;
    for (int y = 0; y < 72; y += 3) {
      for (int x = 0; x < 96; x += 3) {
        // The nearest face containing the pixel centre well inside (2 px from every edge).
        const QPointF c(x + 0.5, y + 0.5);
        QRgb want = 0;
        for (const auto& f : faces) {
          QPolygonF poly;
          for (const Pt& p : f.corners) poly << QPointF(p.x, p.y);
          QPainterPath path;
          path.addPolygon(poly);
          if (path.contains(c) && path.contains(c + QPointF(2, 0)) && path.contains(c - QPointF(2, 0)) &&
              path.contains(c + QPointF(0, 2)) && path.contains(c - QPointF(0, 2))) {
            want = f.color;
          }
        }
        // The axis lines are drawn on top: leave their neighbourhood out.
        bool nearAxis = false;
        for (const geo3d::Vec3& axis : {geo3d::Vec3{1, 0, 0}, geo3d::Vec3{0, 1, 0}, geo3d::Vec3{0, 0, 1}}) {
          const Pt tip = geo3d::orientationAxisTip(axis, 0.7, 0.45, 96, 72);
          const QPointF d(tip.x - 48, tip.y - 36), q = c - QPointF(48, 36);
          const double len2 = QPointF::dotProduct(d, d);
          const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(q, d) / len2, 0.0, 1.0) : 0.0;
          const QPointF off = q - d * t;
          nearAxis = nearAxis || std::hypot(off.x(), off.y()) < 2.5;
        }
        if (want == 0 || nearAxis) continue;
        ++checked;
        QCOMPARE(hex(iso.pixel(x, y)), hex(want));
      }
    }
    QVERIFY(checked > 40);
  }
};

CORVANE_TEST_CLASS(CubePainterTest)

}  // namespace
}  // namespace cube_painter_test
#include "cube_painter_test.moc"
