// One default analysis through the application's whole local path (payload,
// conversion, worker process, library binding, assembly, result transfer)
// against the bare fea_run on the same input, in one process run.
//   engine_bench [repeats]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "logic/request_payload.h"
#include "services/local_engine.h"
#include "solver/halvik.h"

using namespace corvane;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

FeaInput toInput(const FeaInputData& d) {
  FeaInput in{};
  in.stator_outer_d_m = d.statorOuterDm; in.stator_inner_d_m = d.statorInnerDm; in.tooth_depth_m = d.toothDepthM;
  in.slot_opening_m = d.slotOpeningM; in.airgap_m = d.airgapM; in.magnet_height_m = d.magnetHeightM;
  in.stack_length_m = d.stackLengthM; in.speed_rpm = d.speedRpm; in.current_a = d.currentA;
  in.temperature_c = d.temperatureC; in.steel_mu_r = d.steelMuR; in.remanence_t = d.remanenceT;
  in.recoil_mu_r = d.recoilMuR; in.tooth_width_m = d.toothWidthM; in.tooth_tip_depth_m = d.toothTipDepthM;
  in.magnet_arc_deg = d.magnetArcDeg; in.magnet_reduction = d.magnetReduction; in.id_a = d.idA; in.iq_a = d.iqA;
  in.pole_pairs = d.polePairs; in.slots = d.slots; in.turns_per_coil = d.turnsPerCoil;
  in.steel_nonlinear = d.steelNonlinear; in.radial_layers = d.radialLayers; in.angular_divisions = d.angularDivisions;
  in.airgap_layers = d.airgapRadialLayers; in.rotor_steps = d.rotorSteps; in.coil_pitch = d.coilPitch;
  in.layers = d.layers; in.magnet_type = d.magnetType; in.parallel_paths = d.parallelPaths;
  in.outer_rotor = d.outerRotor; in.skew_sectors = d.skewSectors; in.rotor_inner_d_m = d.rotorInnerDm;
  in.stacking_factor = d.stackingFactor; in.core_loss_multiplier = d.coreLossMultiplier;
  in.rotor_outer_d_m = d.rotorOuterDm; in.skew_step_deg = d.skewInterSectorAngleDeg;
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Json payload = buildRequestPayload(Geometry{}, WindingConfig{}, CoilConfig{}, MachineMaterials{},
                                           OperatingPoint{}, MeshOptions{}, EmSolveSettings{}, LossesSettings{});
  const FeaInput input = toInput(FeaInputData::fromPayload(payload));

  std::vector<double> bare, whole;
  for (int i = 0; i < repeats; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    void* h = fea_run(&input, nullptr, nullptr);
    const auto t1 = std::chrono::steady_clock::now();
    if (!h) {
      std::fprintf(stderr, "fea_run rejected the default design\n");
      return 1;
    }
    fea_free(h);
    bare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());

    LocalEngine engine;
    bool ended = false, ok = false;
    QElapsedTimer timer;
    timer.start();
    auto run = engine.runWithProgress(payload, [&](ResultPtr r) { ok = r != nullptr; }, [] { return false; });
    QObject::connect(run.get(), &RunStream::finished, [&] { ended = true; });
    QObject::connect(run.get(), &RunStream::failed, [&](const RunFailure& f) {
      std::fprintf(stderr, "run failed: %s\n", qPrintable(f.message));
      ended = true;
    });
    run->start();
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    whole.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!ok) return 1;
  }
  const double b = median(bare), w = median(whole);
  std::printf("default analysis, median of %d: bare fea_run %.1f ms, through the local engine %.1f ms, "
              "overhead %.1f ms (%.1f %%)\n",
              repeats, b, w, w - b, 100.0 * (w - b) / b);
  return 0;
}
