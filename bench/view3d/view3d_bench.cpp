// Times one paint of the three-dimensional machine view into an 800 x 600
// image at the opening camera (yaw 0.7, pitch 0.45, perspective): faces
// built once per geometry, then per paint turned, culled, projected, shaded,
// sorted and filled. Prints the faces built, the faces drawn and the median
// time of the build, of the frame (turn to sort) and of the whole paint
// (frame included), as wall time and as CPU time of the process (all threads;
// less disturbed when other work loads the machine).
// Run with QT_QPA_PLATFORM=offscreen.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

#include "logic/machine_faces.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/machine_model_cache.h"

using namespace corvane;

namespace {

using clock_type = std::chrono::steady_clock;

double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void measure(const char* name, const Geometry& g, geo3d::Camera cam, int runs) {
  std::vector<double> build, frame, paint, cpu;
  std::size_t built = 0, drawn = 0;
  QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < runs; ++i) {
    const auto t0 = clock_type::now();
    auto cache = std::make_shared<MachineModelCache>();
    auto model = cache->modelFor(g);
    const auto t1 = clock_type::now();
    const geo3d::Frame f = geo3d::composeFrame(*model, cam, 800, 600);
    const auto t2 = clock_type::now();
    const double c0 = cpuMs();
    const Geo3DPainter painter(g, cam.yaw, cam.pitch, cam.zoom, cam.visible, cam.projection, cache);
    QPainter p(&image);
    painter.paint(p, QSizeF(800, 600));
    p.end();
    const auto t3 = clock_type::now();
    cpu.push_back(cpuMs() - c0);
    build.push_back(ms(t1 - t0));
    frame.push_back(ms(t2 - t1));
    paint.push_back(ms(t3 - t2));
    built = model->faces.size();
    drawn = f.faces.size();
  }
  std::printf("%-46s built %7zu  drawn %7zu  build %7.2f ms  frame %6.2f ms  paint %7.2f ms (cpu %7.2f ms)\n", name,
              built, drawn, median(build), median(frame), median(paint), median(cpu));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const geo3d::Camera iso;  // yaw 0.7, pitch 0.45, zoom 1, perspective, all parts
  const int runs = 9;
  measure("default", Geometry{}, iso, runs);
  measure("default, orthographic", Geometry{}, {0.7, 0.45, 1, geo3d::ProjectionMode::orthographic, {}}, runs);
  measure("outer rotor", Geometry{}.copyWith({.topology = MotorTopology::outerRotor}), iso, runs);
  measure("96 slots, 20 pole pairs", Geometry{}.copyWith({.slots = 96, .polePairs = 20}), iso, runs);
  measure("largest (96, 50, 12), arc", Geometry{}.copyWith({.slots = 96, .polePairs = 50, .skewSectors = 12}), iso,
          runs);
  measure("largest (96, 50, 12), breadloaf",
          Geometry{}.copyWith({.slots = 96, .polePairs = 50, .magnetType = MagnetType::breadloaf, .skewSectors = 12}),
          iso, runs);
  // Designs only a project file can hold: they must not freeze the window.
  measure("absurd: 100000 slots", Geometry{}.copyWith({.slots = 100000}), iso, 3);
  measure("absurd: 1000 pole pairs, 12 sectors", Geometry{}.copyWith({.polePairs = 1000, .skewSectors = 12}), iso, 3);
  measure("absurd: 2048 slots, 50 pole pairs, 12 sectors",
          Geometry{}.copyWith({.slots = 2048, .polePairs = 50, .skewSectors = 12}), iso, 3);
  measure("absurd: largest, 5 m stack",
          Geometry{}.copyWith({.slots = 96, .polePairs = 50, .stackLengthMm = 5000, .skewSectors = 12}), iso, 3);
  measure("absurd: largest, 2 mm stack zoom 1.4",
          Geometry{}.copyWith({.slots = 96, .polePairs = 50, .stackLengthMm = 2, .skewSectors = 12}),
          {0.0, 0.0, 1.4, geo3d::ProjectionMode::perspective, {}}, 3);
  return 0;
}
