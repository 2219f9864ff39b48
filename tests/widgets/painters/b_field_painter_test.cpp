// The flux-density painter on images: the Turbo map's values, the shaded
// sub-triangle colours worked out here from nodal averages and channel means,
// scaling and magnitudes, grey non-magnet elements, flux lines and their
// levels, degenerate meshes, zoomed paints and the repaint decision.
#include <cmath>

#include <QPainter>
#include <QTest>

#include "logic/field_quantities.h"
#include "logic/mesh_contours.h"
#include "support/test_class.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/painters/field_raster.h"

Q_DECLARE_METATYPE(corvane::MeshData)
Q_DECLARE_METATYPE(std::vector<float>)

namespace b_field_painter_test {
namespace {

using namespace corvane;

using MeshPtr = std::shared_ptr<const MeshData>;
using FramePtr = std::shared_ptr<const FieldFrame>;

// The unit square as two triangles (0,1,2) and (0,2,3), sharing the diagonal 0-2.
MeshPtr square(std::int32_t region0 = kRegionStatorIron, std::int32_t region1 = kRegionStatorIron) {
  return std::make_shared<const MeshData>(
      MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {region0, region1}});
}

FramePtr frameOf(std::vector<float> bmag, std::vector<float> az = {}) {
  FieldFrame f;
  f.bmagT = std::move(bmag);
  f.az = std::move(az);
  return std::make_shared<const FieldFrame>(std::move(f));
}

QImage paintImage(const BFieldPainter& painter, QSize size = QSize(100, 100), const QTransform& t = {}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setTransform(t);
  painter.paint(p, QSizeF(size));
  p.end();
  return image;
}

// Channel-wise integer mean, written out channel by channel.
QRgb mean2(QRgb a, QRgb b) {
  return qRgba((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2,
               (qAlpha(a) + qAlpha(b)) / 2);
}

struct Sub {
  QPointF a, b, c;
  QRgb ca, cb, cc;
};

// The four sub-triangles of one element and their flat colours.
std::vector<Sub> subTriangles(QPointF p0, QPointF p1, QPointF p2, QRgb c0, QRgb c1, QRgb c2) {
  const QPointF m01 = (p0 + p1) / 2, m12 = (p1 + p2) / 2, m20 = (p2 + p0) / 2;
  const QRgb c01 = mean2(c0, c1), c12 = mean2(c1, c2), c02 = mean2(c0, c2);
  return {{p0, m01, m20, c0, c01, c02},
          {p1, m12, m01, c1, c12, c01},
          {p2, m20, m12, c2, c02, c12},
          {m01, m12, m20, c01, c12, c02}};
}

QRgb pixelAt(const QImage& image, QPointF p) {
  return image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

class BFieldPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void turboColours_data() {
    QTest::addColumn<double>("t");
    QTest::addColumn<uint>("argb");
    QTest::newRow("bottom") << 0.0 << 0xFF22171Bu;  // (34, 23, 27)
    QTest::newRow("top") << 1.0 << 0xFF900C00u;     // (144, 12, 0)
    QTest::newRow("middle") << 0.5 << 0xFF94FA50u;
    QTest::newRow("below clamps") << -3.0 << 0xFF22171Bu;
    QTest::newRow("above clamps") << 7.0 << 0xFF900C00u;
    QTest::newRow("NaN") << std::nan("") << 0xFF22171Bu;
  }
  void turboColours() {
    QFETCH(double, t);
    QFETCH(uint, argb);
    QCOMPARE(turbo(t), argb);
  }

  // A uniform field paints every pixel inside the mesh in one colour, at any
  // zoom: sub-triangles and elements meet without seams.
  void uniformFieldHasNoSeams_data() {
    QTest::addColumn<QTransform>("transform");
    QTest::newRow("unzoomed") << QTransform();
    QTest::newRow("zoomed and panned") << QTransform::fromTranslate(-37.5, -61.25).scale(3.3, 3.3);
    QTest::newRow("rotated") << QTransform().rotate(90, Qt::ZAxis).translate(0, -100);
  }
  void uniformFieldHasNoSeams() {
    QFETCH(QTransform, transform);
    const BFieldPainter painter(frameOf({0.5f, 0.5f}), square(), false, false, false, 1.0);
    const QImage image = paintImage(painter, QSize(100, 100), transform);
    // The mesh fills 4..96 on both axes; look inside it, one pixel in.
    const QRectF inner = transform.mapRect(QRectF(5, 5, 90, 90)) & QRectF(0, 0, 100, 100);
    int checked = 0;
    for (int y = static_cast<int>(inner.top()); y < inner.bottom(); ++y) {
      for (int x = static_cast<int>(inner.left()); x < inner.right(); ++x) {
        if (image.pixel(x, y) != 0xFF94FA50u) QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        ++checked;
      }
    }
    QVERIFY(checked > 2000);
    if (transform.isIdentity()) QCOMPARE(image.pixel(2, 50), 0xFF000000u);  // the margin stays
  }

  // Two elements with unequal values: the nodal averages, the corner colours,
  // the channel means and the flat colour of each of the eight sub-triangles.
  void subTriangleColours() {
    const float v0 = 0.2f, v1 = 0.9f;
    const BFieldPainter painter(frameOf({v0, v1}), square(), false, false, false, 1.25);
    const QImage image = paintImage(painter);
    const float nodal[4] = {(v0 + v1) / 2, v0, (v0 + v1) / 2, v1};
    QRgb c[4];
    for (int i = 0; i < 4; ++i) c[i] = turbo(nodal[i] * (1 / 1.25));
    // Screen points: g = 92 px/mm, centre (0.5, 0.5) at (50, 50), y up.
    auto pt = [](double x, double y) { return QPointF(50 + (x - 0.5) * 92, 50 - (y - 0.5) * 92); };
    const QPointF p[4] = {pt(0, 0), pt(1, 0), pt(1, 1), pt(0, 1)};
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : tris) {
      for (const Sub& s : subTriangles(p[t[0]], p[t[1]], p[t[2]], c[t[0]], c[t[1]], c[t[2]])) {
        const QRgb flat = mean2(mean2(s.ca, s.cb), s.cc);
        QCOMPARE(pixelAt(image, (s.a + s.b + s.c) / 3), flat);
      }
    }
    QVERIFY(c[1] != c[3]);  // the fixture really is unequal
  }

  // Elements from a few pixels down to less than one: every pixel centre
  // that lies clearly inside a sub-triangle holds that sub-triangle's flat
  // colour, found here by a plain point-in-triangle search.
  void smallElementsKeepTheirSubTriangleColours() {
    const int cells = 60;  // 1.5 px per cell at 100 x 100
    MeshData m;
    for (int i = 0; i <= cells; ++i) {
      for (int j = 0; j <= cells; ++j) {
        const double jitter = ((i * 7 + j * 13) % 5 - 2) * 0.06 / cells * (i > 0 && j > 0 && i < cells && j < cells);
        m.nodesXyMm.push_back(static_cast<float>(static_cast<double>(j) / cells + jitter));
        m.nodesXyMm.push_back(static_cast<float>(static_cast<double>(i) / cells - jitter));
      }
    }
    std::vector<float> values;
    for (int i = 0; i < cells; ++i) {
      for (int j = 0; j < cells; ++j) {
        const int a = i * (cells + 1) + j, b = a + 1, c = a + cells + 2, d = a + cells + 1;
        for (int v : {a, b, c, a, c, d}) m.triangles.push_back(v);
        m.regions.insert(m.regions.end(), {kRegionStatorIron, kRegionStatorIron});
        values.push_back(static_cast<float>((i * 31 + j * 17) % 23) / 23.0f);
        values.push_back(static_cast<float>((i * 11 + j * 29) % 19) / 19.0f);
      }
    }
    m.nNodes = (cells + 1) * (cells + 1);
    m.nElems = 2 * cells * cells;
    const auto mesh = std::make_shared<const MeshData>(m);
    const QImage image = paintImage(BFieldPainter(frameOf(values), mesh, false, false, false, 1.0));

    // Nodal averages and colours, as the rules give them.
    std::vector<float> sum(static_cast<std::size_t>(m.nNodes), 0.0f);
    std::vector<int> count(static_cast<std::size_t>(m.nNodes), 0);
    for (int e = 0; e < m.nElems; ++e)
      for (int k = 0; k < 3; ++k) {
        sum[m.triangles[3 * e + k]] += std::abs(values[e]);
        ++count[m.triangles[3 * e + k]];
      }
    const MeshFit fit = MeshFit::of(meshBounds(m), 100, 100);
    auto pt = [&](int n) { return QPointF(fit.sx(m.nodesXyMm[2 * n]), fit.sy(m.nodesXyMm[2 * n + 1])); };
    // Strictly inside by a margin, so that rounding cannot decide.
    auto inside = [](const Sub& t, QPointF p) {
      auto side = [&](QPointF a, QPointF b) {
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        return cross / std::hypot(b.x() - a.x(), b.y() - a.y());
      };
      const double s0 = side(t.a, t.b), s1 = side(t.b, t.c), s2 = side(t.c, t.a);
      return (s0 > 0.02 && s1 > 0.02 && s2 > 0.02) || (s0 < -0.02 && s1 < -0.02 && s2 < -0.02);
    };
    int checked = 0;
    for (int e = 0; e < m.nElems; ++e) {
      const int* t = &m.triangles[3 * e];
      QRgb c[3];
      for (int k = 0; k < 3; ++k) c[k] = turbo(sum[t[k]] / static_cast<float>(count[t[k]]));
      for (const Sub& s : subTriangles(pt(t[0]), pt(t[1]), pt(t[2]), c[0], c[1], c[2])) {
        const QRectF box = QPolygonF({s.a, s.b, s.c}).boundingRect();
        for (int y = static_cast<int>(box.top()) - 1; y <= box.bottom(); ++y) {
          for (int x = static_cast<int>(box.left()) - 1; x <= box.right(); ++x) {
            if (!inside(s, QPointF(x + 0.5, y + 0.5))) continue;
            QCOMPARE(image.pixel(x, y), mean2(mean2(s.ca, s.cb), s.cc));
            ++checked;
          }
        }
      }
    }
    QVERIFY(checked > 7000);  // most of the 92 x 92 pixels
    // And no hole anywhere inside the mesh.
    for (int y = 5; y < 95; ++y)
      for (int x = 5; x < 95; ++x) QVERIFY(image.pixel(x, y) != 0xFF000000u);
  }

  void scaleAndSign_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<uint>("expected");
    QTest::newRow("scaled") << 0.25f << 0.5 << turbo(0.5);
    QTest::newRow("above the scale: top colour") << 3.0f << 1.0 << turbo(1.0);
    QTest::newRow("scale 1e-9 leaves it unscaled") << 0.3f << 1e-9 << turbo(0.3f);
    QTest::newRow("NaN scale leaves it unscaled") << 0.3f << std::nan("") << turbo(0.3f);
    QTest::newRow("zero scale leaves it unscaled") << 0.3f << 0.0 << turbo(0.3f);
    QTest::newRow("negative by magnitude") << -0.5f << 1.0 << turbo(0.5);
  }
  void scaleAndSign() {
    QFETCH(float, value);
    QFETCH(double, scaleMax);
    QFETCH(uint, expected);
    const BFieldPainter painter(frameOf({value, value}), square(), false, false, false, scaleMax);
    QCOMPARE(paintImage(painter).pixel(50, 30), expected);
  }

  // Grey elements are flat 0xFF2A2A2A and add nothing to their magnet
  // neighbours' averages; element values replace the frame's |B|.
  void greyNonMagnet() {
    auto values = std::make_shared<const std::vector<float>>(std::vector<float>{0.8f, 0.1f});
    BFieldPainter::Options o;
    o.elemValues = values;
    o.greyNonMagnet = true;
    const BFieldPainter painter(frameOf({0.0f, 0.0f}), square(kRegionMagnet, kRegionAir), false, false, false, 1.0, o);
    const QImage image = paintImage(painter);
    // Element 0 lies below the diagonal (right), element 1 above it (left).
    for (QPoint q : {QPoint(80, 80), QPoint(60, 85), QPoint(92, 20)}) QCOMPARE(image.pixel(q), turbo(0.8f));
    for (QPoint q : {QPoint(20, 20), QPoint(10, 80), QPoint(60, 10)}) QCOMPARE(image.pixel(q), 0xFF2A2A2Au);

    // Without the flag the air element shares its nodes' averages.
    o.greyNonMagnet = false;
    const QImage shaded = paintImage(
        BFieldPainter(frameOf({0.0f, 0.0f}), square(kRegionMagnet, kRegionAir), false, false, false, 1.0, o));
    QVERIFY(shaded.pixel(80, 80) != turbo(0.8f));
  }

  // Levels: 39 of them, never the extremes; a level equal to a node's
  // potential crosses an edge at that node only when the other end is lower.
  void fluxLineLevels() {
    const MeshData tri{3, 1, {0, 0, 2, 0, 0, 2}, {0, 1, 2}, {kRegionAir}};
    const std::vector<QLineF> lines = fluxLineSegments(tri, {0.0f, 1.0f, 0.5f});
    QCOMPARE(lines.size(), std::size_t(39));
    // Level 20 is 0.5, node 2's potential: edge 0-1 is crossed halfway, edge
    // 1-2 (0.5 is not above its lower end) is not, edge 2-0 at node 2.
    QCOMPARE(lines[19].p1(), QPointF(1, 0));
    QCOMPARE(lines[19].p2(), QPointF(0, 2));

    struct Case {
      const char* name;
      std::vector<float> az;
    };
    for (const Case& c : {Case{"constant", {0.3f, 0.3f, 0.3f}}, Case{"empty", {}}, Case{"tiny span", {0, 1e-13f, 0}}}) {
      QVERIFY2(fluxLineSegments(tri, c.az).empty(), c.name);
    }
    // A potential list shorter than the nodes is never read past its end.
    QVERIFY(fluxLineSegments(tri, {0.0f, 1.0f}).empty());
  }

  void fluxLinesDrawOnlyForAVaryingPotential() {
    const auto plain = [](std::vector<float> az, bool lines) {
      return paintImage(BFieldPainter(frameOf({0.5f, 0.5f}, std::move(az)), square(), false, lines, false, 1.0));
    };
    QCOMPARE(plain({0.2f, 0.2f, 0.2f, 0.2f}, true), plain({0.2f, 0.2f, 0.2f, 0.2f}, false));
    QCOMPARE(plain({}, true), plain({}, false));
    QVERIFY(plain({0.0f, 1.0f, 2.0f, 1.0f}, true) != plain({0.0f, 1.0f, 2.0f, 1.0f}, false));
  }

  void outlinesOnlyWithEdges() {
    const MeshPtr mesh = square(kRegionMagnet, kRegionAir);
    const QImage bare = paintImage(BFieldPainter(frameOf({0.5f, 0.5f}), mesh, false, false, false, 1.0));
    BFieldPainter::Options none;  // no outline list, as in the export
    QCOMPARE(paintImage(BFieldPainter(frameOf({0.5f, 0.5f}), mesh, true, false, false, 1.0, none)), bare);
    BFieldPainter::Options empty;
    empty.contours = std::make_shared<const MeshContours>();
    QCOMPARE(paintImage(BFieldPainter(frameOf({0.5f, 0.5f}), mesh, true, false, false, 1.0, empty)), bare);
    BFieldPainter::Options real;
    real.contours = std::make_shared<const MeshContours>(MeshContours::from(*mesh));
    const QImage outlined = paintImage(BFieldPainter(frameOf({0.5f, 0.5f}), mesh, true, false, false, 1.0, real));
    QVERIFY(outlined.pixel(50, 49) != bare.pixel(50, 49));  // the diagonal is a material boundary
    QCOMPARE(outlined.pixel(80, 30), bare.pixel(80, 30));
    // The mesh overlay draws every edge, the diagonal included, also without outlines.
    const QImage meshed = paintImage(BFieldPainter(frameOf({0.5f, 0.5f}), mesh, false, false, true, 1.0));
    QVERIFY(meshed.pixel(50, 49) != bare.pixel(50, 49));
  }

  // Degenerate and inconsistent meshes paint without dividing by zero or
  // reading past an array.
  void degenerateMeshes_data() {
    QTest::addColumn<MeshData>("mesh");
    QTest::addColumn<std::vector<float>>("bmag");
    QTest::newRow("nodes on one line") << MeshData{3, 1, {0, 0, 1, 0, 2, 0}, {0, 1, 2}, {4}} << std::vector<float>{1};
    QTest::newRow("one point") << MeshData{3, 1, {5, 5, 5, 5, 5, 5}, {0, 1, 2}, {4}} << std::vector<float>{1};
    QTest::newRow("no nodes") << MeshData{} << std::vector<float>{};
    QTest::newRow("node index out of range")
        << MeshData{3, 2, {0, 0, 1, 0, 0, 1}, {0, 1, 2, 0, 1, 7}, {4, 4}} << std::vector<float>{1, 1};
    QTest::newRow("short lists") << MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {4, 4}}
                                 << std::vector<float>{0.5f};
    QTest::newRow("n_elems beyond the triangles")
        << MeshData{3, 9, {0, 0, 1, 0, 0, 1}, {0, 1, 2}, {4}} << std::vector<float>{1};
  }
  void degenerateMeshes() {
    QFETCH(MeshData, mesh);
    QFETCH(std::vector<float>, bmag);
    auto m = std::make_shared<const MeshData>(mesh);
    BFieldPainter::Options o;
    o.contours = std::make_shared<const MeshContours>(MeshContours::from(mesh));
    const QImage image = paintImage(BFieldPainter(frameOf(bmag, {0, 1, 2}), m, true, true, true, 1.0, o));
    QCOMPARE(image.size(), QSize(100, 100));
    QCOMPARE(paintImage(BFieldPainter(frameOf(bmag), m, false, false, false, 1.0), QSize(3, 3)).size(), QSize(3, 3));
  }

  void repaintDecision() {
    const FramePtr frame = frameOf({0.5f, 0.5f});
    const MeshPtr mesh = square();
    auto values = std::make_shared<const std::vector<float>>(std::vector<float>{1, 2});
    BFieldPainter::Options o;
    o.elemValues = values;
    const BFieldPainter base(frame, mesh, true, true, false, 1.0, o);
    struct Case {
      const char* name;
      BFieldPainter other;
      bool repaint;
    };
    BFieldPainter::Options sameValues = o;
    BFieldPainter::Options newValues = o;
    newValues.elemValues = std::make_shared<const std::vector<float>>(*values);  // equal, but another object
    BFieldPainter::Options grey = o;
    grey.greyNonMagnet = true;
    const Case cases[] = {
        {"same inputs", BFieldPainter(frame, mesh, true, true, false, 1.0, sameValues), false},
        {"another mesh object is not compared", BFieldPainter(frame, square(), true, true, false, 1.0, sameValues),
         false},
        {"another frame object", BFieldPainter(frameOf({0.5f, 0.5f}), mesh, true, true, false, 1.0, sameValues), true},
        {"another values object", BFieldPainter(frame, mesh, true, true, false, 1.0, newValues), true},
        {"scale", BFieldPainter(frame, mesh, true, true, false, 2.0, sameValues), true},
        {"lines", BFieldPainter(frame, mesh, true, false, false, 1.0, sameValues), true},
        {"mesh", BFieldPainter(frame, mesh, true, true, true, 1.0, sameValues), true},
        {"outlines", BFieldPainter(frame, mesh, false, true, false, 1.0, sameValues), true},
        {"grey", BFieldPainter(frame, mesh, true, true, false, 1.0, grey), true},
    };
    for (const Case& c : cases) QVERIFY2(c.other.shouldRepaint(base) == c.repaint, c.name);
    const BFieldPainter nanScale(frame, mesh, true, true, false, std::nan(""), o);
    QVERIFY(nanScale.shouldRepaint(nanScale));
  }
};

CORVANE_TEST_CLASS(BFieldPainterTest)

}  // namespace
}  // namespace b_field_painter_test
#include "b_field_painter_test.moc"
