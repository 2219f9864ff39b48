// What the performance map costs at its largest, 200 speeds x 50 torque bands
// = 10,000 points, each step timed both ways: the grid through the bucket
// index against the literal walk over every point, a repaint after a click
// with the grid cached against a paint that builds it (fast and literal), and
// the sixteen exported images. Then the field image of the fine mesh
// (radial 120, airgap 48) with a synthetic frame.
//   contour_map_bench [runs]
// Medians of `runs` runs (default 5; the literal route runs fewer times).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "logic/contour_grid.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"
#include "widgets/charts/contour_map_painter.h"
#include "widgets/painters/field_image.h"

using namespace corvane;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

double medianMs(int runs, const std::function<void()>& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) ms.push_back(timeMs(f));
  return median(ms);
}

// The envelope of a sweep: torque bands shrinking above the base speed.
MapPointList envelope() {
  std::vector<PerformanceMapPoint> pts;
  for (int s = 0; s < 200; ++s) {
    const double speed = 100 + 30 * s;
    const double maxTorque = speed < 2000 ? 60 : 60 * 2000 / speed;
    for (int t = 0; t < 50; ++t) {
      const double torque = maxTorque * (t + 0.5) / 50;
      PerformanceMapPoint p{speed, torque, {}};
      const double x = (speed - 3000) / 3000, y = (torque - 25) / 35;
      SimulationSummary& m = p.summary;
      m.efficiencyPct = 95 - 8 * x * x - 10 * y * y;
      m.iRmsA = torque * 1.5;
      m.idA = -x * 20;
      m.iqA = torque * 2;
      m.fluxDAvgWb = 0.05 - 0.01 * x;
      m.fluxQAvgWb = 0.01 * y;
      m.copperLossW = torque * torque * 0.4;
      m.coreLossW = speed * 0.02;
      m.magnetLossW = speed * speed * 1e-6;
      m.bearingLossW = speed * 0.001;
      m.windageLossW = speed * speed * 2e-7;
      m.totalLossW = m.copperLossW + m.coreLossW + m.magnetLossW + m.bearingLossW + m.windageLossW;
      m.ldH = 0.001 + 0.0001 * y;
      m.lqH = 0.0015 - 0.0001 * x;
      m.torqueRipplePct = 5 + 3 * std::sin(s * 0.1) * std::cos(t * 0.2);
      m.outputPowerW = torque * speed * M_PI / 30;
      m.dcBusCurrentA = m.outputPowerW / 380;
      pts.push_back(p);
    }
  }
  return std::make_shared<const std::vector<PerformanceMapPoint>>(std::move(pts));
}

void paintInto(QImage& image, const ContourMapPainter& painter) {
  image.fill(Qt::transparent);
  QPainter p(&image);
  painter.paint(p, QSizeF(image.size()));
}

// The fine mesh of the default design with a smooth synthetic field.
ResultPtr fineMeshResult(int& elements) {
  FeaInput in = solver_test::default_input();
  in.radial_layers = 120;
  in.airgap_layers = 48;
  const MachineGeometry g = machine_geometry_from_input(in);
  const RunSettings s = run_settings_from_input(in);
  SectorMesh m{};
  if (build_sector_mesh(g, s.radial_layers, s.angular_divisions, s.airgap_layers, m) != 0) return nullptr;
  auto r = std::make_shared<SimulationResult>();
  r->mesh.nNodes = m.n_nodes;
  r->mesh.nElems = m.n_elems;
  r->mesh.nodesXyMm.resize(2 * static_cast<std::size_t>(m.n_nodes));
  FieldFrame f;
  f.az.resize(static_cast<std::size_t>(m.n_nodes));
  for (int i = 0; i < m.n_nodes; ++i) {
    const double x = m.x[i] * 1000, y = m.y[i] * 1000;
    r->mesh.nodesXyMm[2 * i] = static_cast<float>(x);
    r->mesh.nodesXyMm[2 * i + 1] = static_cast<float>(y);
    const double rr = std::hypot(x, y), th = std::atan2(y, x);
    f.az[i] = static_cast<float>(0.01 * rr / 50 * std::sin(4 * th));
  }
  r->mesh.triangles.assign(m.tris, m.tris + 3 * static_cast<std::size_t>(m.n_elems));
  r->mesh.regions.assign(m.region, m.region + m.n_elems);
  f.bmagT.resize(static_cast<std::size_t>(m.n_elems));
  for (int e = 0; e < m.n_elems; ++e)
    f.bmagT[e] = static_cast<float>(1.0 + 0.8 * std::sin(3 * m.centroid_angle[e]) * std::cos(m.centroid_r[e] * 40));
  r->fieldFrames.push_back(std::move(f));
  elements = m.n_elems;
  free_sector_mesh(&m);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int literalRuns = std::max(1, runs / 2);
  const MapPointList points = envelope();
  const PerformanceMapField field = PerformanceMapField::efficiency;
  std::printf("map of %zu points\n", points->size());

  const double fastGrid = medianMs(runs, [&] { (void)buildContourGrid(*points, field); });
  const double literalGrid = medianMs(literalRuns, [&] { (void)buildContourGridLiteral(*points, field); });
  std::printf("grid build:          indexed %8.1f ms   literal %8.1f ms   ratio %.1fx\n", fastGrid, literalGrid,
              literalGrid / fastGrid);

  // A repaint after a click at the size of the map on the wide layout.
  QImage image(1160, 640, QImage::Format_ARGB32_Premultiplied);
  auto cache = std::make_shared<ContourGridCache>();
  paintInto(image, ContourMapPainter(points, field, QStringLiteral("%"), std::nullopt, cache));
  int click = 0;
  const double cachedPaint = medianMs(runs * 3, [&] {
    ++click;
    paintInto(image,
              ContourMapPainter(points, field, QStringLiteral("%"), QPointF(100 + 37 * (click % 25), 300), cache));
  });
  const double uncachedPaint = medianMs(
      runs, [&] { paintInto(image, ContourMapPainter(points, field, QStringLiteral("%"), QPointF(300, 300))); });
  std::printf(
      "repaint after click: cached  %8.1f ms   grid built each paint %8.1f ms   literal grid each paint ~%8.1f ms"
      "   ratio %.1fx (literal against cached)\n",
      cachedPaint, uncachedPaint, uncachedPaint - fastGrid + literalGrid,
      (uncachedPaint - fastGrid + literalGrid) / cachedPaint);
  std::printf("  (grid builds by the cache: %d)\n", cache->builds());

  // The sixteen images, one after another as the export renders them.
  std::vector<double> gridPerField;
  const double sixteen = medianMs(std::max(1, runs / 2), [&] {
    for (PerformanceMapField f : kAllPerformanceMapFields) (void)renderContourMapPng(f, points);
  });
  double fastGrids = 0, literalGrids = 0;
  for (PerformanceMapField f : kAllPerformanceMapFields)
    fastGrids += timeMs([&] { (void)buildContourGrid(*points, f); });
  for (PerformanceMapField f : kAllPerformanceMapFields)
    literalGrids += timeMs([&] { (void)buildContourGridLiteral(*points, f); });
  const double literalSixteen = sixteen - fastGrids + literalGrids;
  std::printf(
      "sixteen images:      indexed %8.1f ms   literal ~%8.1f ms  ratio %.1fx"
      "   (grids %.0f ms of the indexed total)\n",
      sixteen, literalSixteen, literalSixteen / sixteen, fastGrids);

  int elements = 0;
  const ResultPtr fine = fineMeshResult(elements);
  if (!fine) {
    std::printf("fine mesh: mesh failed\n");
    return 1;
  }
  QByteArray png;
  const double fieldMs = medianMs(runs, [&] { png = renderFeaPng(fine, 0); });
  std::printf("field image, fine mesh (%d elements): %8.1f ms  (%lld PNG bytes)\n", elements, fieldMs,
              static_cast<long long>(png.size()));
  return 0;
}
