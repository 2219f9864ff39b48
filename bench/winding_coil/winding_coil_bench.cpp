// Times, median of repeated runs, on the offscreen platform:
//  - the radial winding diagram of a 96-slot machine painted at 800 x 800;
//  - the slot packing of a fine-wire coil (gauge 34, about 2000 conductors);
//  - a click on the Coil screen's turns stepper until the screen has repainted
//    (the coil recomputed, the packing and the read-outs redrawn).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "logic/coil_logic.h"
#include "logic/winding_logic.h"
#include "models/material_db.h"
#include "providers/app_state.h"
#include "screens/coil_screen.h"
#include "services/local_engine.h"
#include "theme/app_fonts.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/painters/slot_packing_painter.h"
#include "widgets/painters/winding_linear_painter.h"
#include "widgets/painters/winding_radial_painter.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = Clock::now();
    work();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void paintInto(QImage& image, const Painter& painter) {
  image.fill(Qt::black);
  QPainter p(&image);
  painter.paint(p, QSizeF(image.size()));
}

// Turns that give about `target` conductors of gauge 34 in the default slot.
CoilConfig fineCoil(int target) {
  CoilConfig c = CoilConfig{}.copyWith({.awg = 34});
  const Geometry g;
  const WindingConfig w;
  for (int turns = 50; turns <= 4000; turns += 10) {
    c = c.copyWith({.turnsPerCoil = turns});
    if (computeCoil(c, conductorByKey("copper"), g, w, 1.0, 25).conductorsPerSlot >= target) break;
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppFonts::load(AppFonts::defaultFolder());
  QImage canvas(800, 800, QImage::Format_ARGB32_Premultiplied);

  const WindingLayout big = computeWinding(96, 8, 11, WindingLayers::double_, 1);
  const WindingRadialPainter radial(big, {0, 1, 2}, {0});
  std::printf("radial winding diagram, 96 slots, 800 x 800: %.2f ms\n",
              medianMs(31, [&] { paintInto(canvas, radial); }));
  const WindingLinearPainter table(big, {0, 1, 2}, {0});
  std::printf("slot table, 96 slots, 800 x 800:             %.2f ms\n",
              medianMs(31, [&] { paintInto(canvas, table); }));

  const CoilConfig fine = fineCoil(2000);
  const CoilResult packed = computeCoil(fine, conductorByKey("copper"), Geometry{}, WindingConfig{}, 1.0, 25);
  std::size_t placed = 0;
  for (const PackResult& pack : packed.packs) placed += pack.centres.size();
  const SlotPackingPainter packing(packed, fine.bareDiaMm(), fine.wireDiaMm());
  QImage slot(800, 640, QImage::Format_ARGB32_Premultiplied);
  std::printf("slot packing, gauge 34, %d turns, %zu conductors placed, 800 x 640: %.2f ms\n", fine.turnsPerCoil,
              placed, medianMs(31, [&] { paintInto(slot, packing); }));

  QTemporaryDir dir;
  Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
  AppState state(prefs, std::make_shared<LocalEngine>());
  state.design.coilConfigProvider.set(fine);
  CoilScreen screen(state.design);
  screen.resize(500, 900);
  screen.show();
  QCoreApplication::processEvents();
  StepperRow* turns = screen.turns();
  auto* plus = turns->plusButton();
  auto* minus = turns->minusButton();
  bool up = true;
  const double click = medianMs(21, [&] {
    QTest::mouseClick(up ? plus : minus, Qt::LeftButton);
    up = !up;
    screen.repaint();  // paints now, as the next frame would
  });
  std::printf("turns stepper click to repainted Coil screen (%d turns): %.2f ms\n", fine.turnsPerCoil, click);
  return 0;
}
