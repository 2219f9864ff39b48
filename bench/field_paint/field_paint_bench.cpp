// Times the field picture at 1000 x 700 px on the meshes of the default
// design (default and fine settings), the outer-rotor design at the fine
// settings and a small synthetic annulus, with 40 synthetic rotor frames:
//  - literal: anti-aliased QPainter fills of four sub-triangle paths per
//    element (fill only), the route the painter would take drawn naively;
//  - new frame: BFieldPainter with outlines and flux lines, as the viewer
//    draws a frame it has not drawn before (outlines kept per result);
//  - gesture: the last sharp picture drawn scaled, as during pan and zoom;
//  - zoomed: a sharp paint at 3x, as when a gesture ends;
//  - quantity change: the colour-scale maximum over the 40 frames (Br, µr,
//    |H|), cold and then from the kept values.
// Prints medians in ms and the ratio literal / new. Other work on the
// machine shows in the figures; run it on a quiet machine to compare.
//   field_paint_bench [runs]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "logic/field_quantities.h"
#include "logic/mesh_contours.h"
#include "support/field_result.h"
#include "models/material_db.h"
#include "models/numeric.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/painters/field_raster.h"

using namespace corvane;

namespace {

constexpr int kFrames = 40;
const QSize kView(1000, 700);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Median wall time; `cpuMs` (when given) receives the median processor time
// of the whole process (all threads), which other load on the machine
// disturbs far less than the wall time.
double timeMs(int runs, const std::function<void()>& f, double* cpuMs = nullptr) {
  std::vector<double> ms, cpu;
  for (int i = 0; i < runs; ++i) {
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
  }
  if (cpuMs) *cpuMs = median(cpu);
  return median(ms);
}

std::shared_ptr<SimulationResult> withFrames(MeshData mesh) {
  auto r = std::make_shared<SimulationResult>();
  r->mesh = std::move(mesh);
  const MeshData& m = r->mesh;
  for (int k = 0; k < kFrames; ++k) {
    FieldFrame f;
    f.step = k;
    f.angleElecRad = 2 * kPi * k / kFrames;
    f.az.resize(static_cast<std::size_t>(m.nNodes));
    for (int i = 0; i < m.nNodes; ++i) {
      const double x = m.nodesXyMm[2 * i], y = m.nodesXyMm[2 * i + 1];
      const double rr = std::hypot(x, y), th = std::atan2(y, x);
      f.az[static_cast<std::size_t>(i)] = static_cast<float>(0.02 * rr / 50 * std::sin(2 * th - f.angleElecRad));
    }
    f.bmagT.resize(static_cast<std::size_t>(m.nElems));
    for (int e = 0; e < m.nElems; ++e) {
      const int a = m.triangles[3 * e];
      const double x = m.nodesXyMm[2 * a], y = m.nodesXyMm[2 * a + 1];
      f.bmagT[static_cast<std::size_t>(e)] =
          static_cast<float>(1.2 * std::abs(std::cos(2 * std::atan2(y, x) - f.angleElecRad)) + 0.1);
    }
    r->fieldFrames.push_back(std::move(f));
  }
  r->waveforms.angleElecRad = {0.0, kPi, 2 * kPi};
  return r;
}

MeshData fromSector(const SectorMesh& s) {
  MeshData m;
  m.nNodes = s.n_nodes;
  m.nElems = s.n_elems;
  for (int i = 0; i < s.n_nodes; ++i) {
    m.nodesXyMm.push_back(static_cast<float>(s.x[i] * 1000));
    m.nodesXyMm.push_back(static_cast<float>(s.y[i] * 1000));
  }
  m.triangles.assign(s.tris, s.tris + 3 * s.n_elems);
  m.regions.assign(s.region, s.region + s.n_elems);
  return m;
}

bool sectorMesh(FeaInput in, int radial, int airgap, MeshData& out) {
  in.radial_layers = radial;
  in.airgap_layers = airgap;
  const MachineGeometry g = machine_geometry_from_input(in);
  const RunSettings s = run_settings_from_input(in);
  SectorMesh m{};
  if (build_sector_mesh(g, s.radial_layers, s.angular_divisions, s.airgap_layers, m) != 0) return false;
  out = fromSector(m);
  free_sector_mesh(&m);
  return true;
}

// The literal route: nodal averages, then four anti-aliased filled paths per
// element with the same colours the painter uses.
void paintLiteral(QPainter& p, const MeshData& m, const std::vector<float>& values, double scaleMax) {
  const MeshFit fit = MeshFit::of(meshBounds(m), kView.width(), kView.height());
  const std::vector<QRgb> c = nodalColours(nodalAverages(m, values, false), 1 / scaleMax);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  auto pt = [&](int n) { return QPointF(fit.sx(m.nodesXyMm[2 * n]), fit.sy(m.nodesXyMm[2 * n + 1])); };
  auto flat = [&](QPointF a, QPointF b, QPointF d, QRgb col) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(d);
    path.closeSubpath();
    p.fillPath(path, QColor::fromRgba(col));
  };
  for (int e = 0; e < m.nElems; ++e) {
    const int n0 = m.triangles[3 * e], n1 = m.triangles[3 * e + 1], n2 = m.triangles[3 * e + 2];
    const QPointF p0 = pt(n0), p1 = pt(n1), p2 = pt(n2);
    const QPointF m01 = (p0 + p1) / 2, m12 = (p1 + p2) / 2, m20 = (p2 + p0) / 2;
    const QRgb c0 = c[n0], c1 = c[n1], c2 = c[n2];
    const QRgb c01 = midColour(c0, c1), c12 = midColour(c1, c2), c02 = midColour(c0, c2);
    flat(p0, m01, m20, flatColour(c0, c01, c02));
    flat(p1, m12, m01, flatColour(c1, c12, c01));
    flat(p2, m20, m12, flatColour(c2, c02, c12));
    flat(m01, m12, m20, flatColour(c01, c12, c02));
  }
}

void bench(const char* label, const MeshData& mesh, int runs) {
  const auto result = withFrames(mesh);
  std::shared_ptr<const SimulationResult> r = result;
  const auto meshPtr = std::shared_ptr<const MeshData>(r, &r->mesh);
  const auto contours = std::make_shared<const MeshContours>(MeshContours::from(r->mesh));
  QImage target(kView, QImage::Format_ARGB32_Premultiplied);
  const double scaleMax = 1.3;

  const int literalRuns = mesh.nElems > 1000000 ? 1 : mesh.nElems > 100000 ? std::max(1, runs / 3) : runs;
  double literalCpu = 0, fillCpu = 0, fullCpu = 0;
  const double literal = timeMs(
      literalRuns,
      [&] {
        target.fill(Qt::black);
        QPainter p(&target);
        paintLiteral(p, r->mesh, r->fieldFrames[3].bmagT, scaleMax);
      },
      &literalCpu);

  int k = 0;
  auto frameAt = [&](int i) {
    return std::shared_ptr<const FieldFrame>(r, &r->fieldFrames[static_cast<std::size_t>(i)]);
  };
  auto paintFrame = [&](bool contoursOn, bool linesOn, const QTransform& t) {
    target.fill(Qt::black);
    QPainter p(&target);
    p.setTransform(t);
    BFieldPainter::Options o;
    o.contours = contours;
    BFieldPainter(frameAt(k++ % kFrames), meshPtr, contoursOn, linesOn, false, scaleMax, o).paint(p, QSizeF(kView));
  };
  const double fill = timeMs(
      runs, [&] { paintFrame(false, false, {}); }, &fillCpu);
  {
    const auto& v = r->fieldFrames[2].bmagT;
    std::vector<float> avg;
    std::vector<QRgb> col;
    const double tAvg = timeMs(runs, [&] { avg = nodalAverages(r->mesh, v, false); });
    const double tCol = timeMs(runs, [&] { col = nodalColours(avg, 1 / scaleMax); });
    const MeshFit fit = MeshFit::of(meshBounds(r->mesh), kView.width(), kView.height());
    MeshToPixels map{fit.g, fit.width / 2 - fit.cx * fit.g, -fit.g, fit.height / 2 + fit.cy * fit.g};
    const double tRaster = timeMs(runs, [&] { rasteriseField(target, r->mesh, col, false, map); });
    std::printf("%-8s fill parts: nodal averages %.1f ms, colours %.1f ms, rasterise %.1f ms\n", label, tAvg, tCol,
                tRaster);
  }
  const double full = timeMs(
      runs, [&] { paintFrame(true, true, {}); }, &fullCpu);
  std::printf("%-8s processor time: literal fill %.1f ms, new fill %.1f ms, new frame %.1f ms (all threads)\n", label,
              literalCpu, fillCpu, fullCpu);
  const double withOutlines = timeMs(runs, [&] { paintFrame(true, false, {}); });
  const double withLines = timeMs(runs, [&] { paintFrame(false, true, {}); });
  std::printf("%-8s overlays: outlines (%d edges) %.1f ms, flux lines (%zu segments) %.1f ms over the fill\n", label,
              contours->count, withOutlines - fill, fluxLineSegments(r->mesh, r->fieldFrames[0].az).size(),
              withLines - fill);
  const double zoomed =
      timeMs(runs, [&] { paintFrame(true, true, QTransform::fromTranslate(-1000, -700).scale(3, 3)); });
  const double linesOnly =
      timeMs(runs, [&] { fluxLineSegments(r->mesh, r->fieldFrames[static_cast<std::size_t>(k++ % kFrames)].az); });

  // During a gesture: the last sharp picture drawn under the gesture's transform.
  const QImage cached = target.copy();
  const double gesture = timeMs(runs * 3, [&] {
    target.fill(Qt::black);
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setTransform(QTransform::fromTranslate(-300, -200).scale(1.7, 1.7));
    p.drawImage(QPointF(0, 0), cached);
  });

  std::printf(
      "%-8s %8d elements  literal fill %8.1f ms | new fill %6.1f, +outlines+lines %6.1f (segments %5.1f), "
      "3x zoom %6.1f, gesture %5.1f ms | literal/new fill %5.1fx, literal/new frame %5.1fx\n",
      label, mesh.nElems, literal, fill, full, linesOnly, zoomed, gesture, literal / fill, literal / full);

  if (mesh.nElems < 200000) return;
  const SteelGrade& steel = steelByKey("M19_29G");
  struct Q {
    const char* name;
    FieldValueRequest req;
  };
  FieldValueRequest br;
  br.component = BFieldComponent::radial;
  FieldValueRequest mur;
  mur.quantity = FieldQuantity::mur;
  mur.steel = &steel;
  FieldValueRequest h = mur;
  h.quantity = FieldQuantity::h;
  {
    ElementAngles a;
    const double angles = timeMs(3, [&] { a = ElementAngles::of(r->mesh); });
    const double one =
        timeMs(runs, [&] { polarComponentValues(r->mesh, r->fieldFrames[5], BFieldComponent::radial, a); });
    std::printf("%-8s element angles %.1f ms, one frame of Br %.1f ms\n", label, angles, one);
  }
  for (const Q& q : {Q{"Br", br}, Q{"mur", mur}, Q{"|H|", h}}) {
    FieldValueSet set(r, &r->fieldFrames, q.req, 0);
    const double cold = timeMs(1, [&] { set.globalMax(); });
    const double again = timeMs(runs, [&] {
      set.globalMax();
      set.values(7);
    });
    std::printf("%-8s quantity change to %-4s over %d frames: %7.1f ms cold, %.4f ms with the kept values\n", label,
                q.name, kFrames, cold, again);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  bench("annulus", corvane::testing::quarterAnnulus(40, 70), runs);
  MeshData m;
  if (sectorMesh(solver_test::default_input(), 32, 6, m)) bench("default", m, runs);
  if (sectorMesh(solver_test::default_input(), 120, 48, m)) bench("fine", m, runs);
  if (sectorMesh(solver_test::outer_rotor_input(), 120, 48, m)) bench("outer", m, std::max(1, runs / 3));
  return 0;
}
