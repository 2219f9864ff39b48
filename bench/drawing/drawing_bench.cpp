// Median times of painting the radial section and of zoom and pan frames of
// ZoomableView over it, on the offscreen platform.
//   drawing_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "theme/app_fonts.h"
#include "widgets/painters/geometry_radial_painter.h"
#include "widgets/painters/painter_host.h"
#include "widgets/views/zoomable_view.h"

using namespace corvane;

namespace {

// Runs the work once untimed, so first-use costs such as filling caches stay out of the samples,
// then sorts the timed runs and takes the middle one. An even count gives the upper of the two
// middle values. `runs` must be at least 1, or the index falls outside an empty vector.
double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  work();  // warm up
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

Geometry bigMachine() {
  Geometry g;
  g.statorOuterDmm = 300;
  g.statorInnerDmm = 220;
  g.slots = 96;
  g.polePairs = 50;
  g.toothWidthMm = 3;
  g.slotOpeningMm = 1.5;
  g.toothDepthMm = 20;
  g.rotorInnerDmm = 150;
  g.magnetHeightMm = 3;
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when the application object is constructed, so this has to come first; a
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppFonts::load(AppFonts::defaultFolder());
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
  const QSize size(800, 800);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);

  struct Case {
    const char* name;
    Geometry g;
  };
  const Geometry big = bigMachine();
  std::printf("big machine valid: %s\n", big.validationError() ? big.validationError()->c_str() : "yes");
  for (const Case& c : {Case{"default design", Geometry{}}, Case{"96 slots, 50 pole pairs", big}}) {
    const GeometryRadialPainter painter(c.g, 0);
    const double paint = medianMs(runs, [&] {
      image.fill(Qt::transparent);
      QPainter p(&image);
      painter.paint(p, QSizeF(size));
    });
    std::printf("radial paint 800x800, %-24s median %7.2f ms (%d runs)\n", c.name, paint, runs);

    auto* host = new PainterHost(std::make_shared<GeometryRadialPainter>(c.g, 0));
    ZoomableView view(host);
    view.resize(size);
    // Shared by the zoom and pan loops and also advanced by their warm-up calls, so panning starts
    // wherever zooming stopped in the cycle.
    int step = 0;
    // Four steps in and four out: the factors multiply up to 1.2^4, about 2.07, and back to 1
    // after eight frames, so the scale does not drift with the run count.
    const double zoom = medianMs(runs, [&] {
      // In and out by one wheel notch about an off-centre point, then a frame.
      view.viewport().zoomAbout(QPointF(300, 350), (step++ % 8) < 4 ? 1.2 : 1 / 1.2);
      image.fill(Qt::transparent);
      view.render(&image);
    });
    std::printf("zoom step frame 800x800, %-21s median %7.2f ms\n", c.name, zoom);
    // Gives every pan frame the same scale, whatever point of its cycle the zoom loop ended on.
    view.viewport().setScaleAbout(QPointF(400, 400), 3);
    const double pan = medianMs(runs, [&] {
      const int k = step++;
      // The shifts cancel over four frames: x alternates -25 and 25, y runs -5, 5, 15, -15 from k
      // = 0.
      view.viewport().panBy(QPointF((k % 2) ? 25 : -25, 10 * (((k + 1) % 4) - 1.5)));
      image.fill(Qt::transparent);
      view.render(&image);
    });
    std::printf("pan frame at 3x 800x800, %-21s median %7.2f ms\n", c.name, pan);
  }
  return 0;
}
