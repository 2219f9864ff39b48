// The 5 x 5 sweep of the default design (5 speeds x 5 currents, no advance):
// first with one worker process and with the default worker count (the
// number of cores) side by side, alternating, `rounds` times each, with the
// ratio of the two and a check that both give the same map bit for bit.
// Then what the sweep itself costs on top of its field analyses: the
// one-worker sweep against the same 25 point payloads run one after another
// through the local engine, and the controller alone against a runner that
// answers at once.
//   sweep_bench [rounds] [coarse] [workers]
// "coarse" uses 16 radial layers, 60 angular divisions and 8 rotor steps
// instead of the default mesh ("default" keeps it); `workers` replaces the
// number of cores.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logic/performance_logic.h"
#include "logic/request_payload.h"
#include "providers/performance_providers.h"
#include "services/local_engine.h"

using namespace corvane;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A runner whose every run ends at once with the same result, inside
// start(): what remains of a sweep is the controller's own work per point.
class InstantRun : public RunStream {
 public:
  InstantRun(ResultPtr result, std::function<void(ResultPtr)> onResult)
      : result_(std::move(result)), onResult_(std::move(onResult)) {}
  void start() override {
    onResult_(result_);
    Q_EMIT finished();
  }
  void checkCancelled() override {}
  void unsubscribe() override {}

 private:
  ResultPtr result_;
  std::function<void(ResultPtr)> onResult_;
};

class InstantRunner : public SimulationRunner {
 public:
  explicit InstantRunner(ResultPtr result) : result_(std::move(result)) {}
  std::unique_ptr<RunStream> runWithProgress(const Json&, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()>) override {
    return std::make_unique<InstantRun>(result_, std::move(onResult));
  }

 private:
  ResultPtr result_;
};

bool runOnce(SimulationRunner& runner, const Json& payload, ResultPtr* keep = nullptr) {
  bool ended = false, ok = false;
  auto run = runner.runWithProgress(
      payload,
      [&](ResultPtr r) {
        ok = r != nullptr;
        if (keep) *keep = r;
      },
      [] { return false; });
  QObject::connect(run.get(), &RunStream::finished, [&] { ended = true; });
  QObject::connect(run.get(), &RunStream::failed, [&](const RunFailure& f) {
    std::fprintf(stderr, "run failed: %s\n", qPrintable(f.message));
    ended = true;
  });
  run->start();
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const bool coarse = argc > 2 && std::strcmp(argv[2], "coarse") == 0;
  const int cores = std::max(1, QThread::idealThreadCount());
  const int workers = argc > 3 ? std::max(1, std::atoi(argv[3])) : cores;
  const MeshOptions mesh =
      coarse ? MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}) : MeshOptions{};
  const Json payload = buildRequestPayload(Geometry{}, WindingConfig{}, CoilConfig{}, MachineMaterials{},
                                           OperatingPoint{}, mesh, EmSolveSettings{}, LossesSettings{});
  const PerformanceConfig config = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 50, 5},
                                                                 .phaseAdvanceRange = SweepRange{0, 0, 1},
                                                                 .speedRange = SweepRange{1000, 5000, 5}});
  const double vdc = 400.0;
  auto engine = std::make_shared<LocalEngine>();

  const double r = phaseResistanceFromPayload(payload);
  std::vector<Json> pointPayloads;
  for (const SweepPoint& p : generateSweepPoints(config)) {
    if (preFilterSweepPoint(config, p, r, vdc)) pointPayloads.push_back(payloadForPoint(payload, p));
  }
  if (pointPayloads.size() != 25) {
    std::fprintf(stderr, "expected 25 points after the pre-filter, got %zu\n", pointPayloads.size());
    return 1;
  }

  SimulationCancelNotifier flag;
  PerformanceRunController sweep(
      {&flag, [&] { return engine; }, [&] { return payload; }, [&] { return config; }, [&] { return vdc; }});
  PerformanceRunController wide({&flag, [&] { return engine; }, [&] { return payload; }, [&] { return config; },
                                 [&] { return vdc; }, [&] { return workers; }});
  // Runs one whole sweep; its time in ms, or a negative value when it failed.
  auto timeSweep = [](PerformanceRunController& c) {
    QElapsedTimer t;
    t.start();
    c.solve();
    while (c.value().phase == PerfRunPhase::running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (c.value().phase != PerfRunPhase::done) {
      std::fprintf(stderr, "sweep ended in %s: %s\n", qPrintable(perfRunPhaseText(c.value().phase)),
                   qPrintable(c.value().error.value_or(QString())));
      return -1.0;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
  };

  std::vector<double> oneMs, wideMs;
  bool sameMaps = true;
  for (int round = 0; round < rounds; ++round) {
    const double a = timeSweep(sweep);
    const double b = timeSweep(wide);
    if (a < 0 || b < 0) return 1;
    oneMs.push_back(a);
    wideMs.push_back(b);
    const auto& m1 = sweep.value().map;
    const auto& m2 = wide.value().map;
    sameMaps = sameMaps && m1.size() == m2.size() &&
               (m1.empty() || std::memcmp(m1.data(), m2.data(), m1.size() * sizeof(PerformanceMapPoint)) == 0);
  }
  const double one = median(oneMs), many = median(wideMs);
  std::printf(
      "%s mesh, 5 x 5 sweep, median of %d rounds: 1 worker %.1f ms, %d workers %.1f ms, ratio %.2f "
      "(%d cores); maps %s\n",
      coarse ? "coarse" : "default", rounds, one, workers, many, one / many, cores,
      sameMaps ? "identical bit for bit" : "DIFFER");
  for (int i = 0; i < rounds; ++i) {
    std::printf("  round %d: 1 worker %.1f ms, %d workers %.1f ms\n", i + 1, oneMs[static_cast<std::size_t>(i)],
                workers, wideMs[static_cast<std::size_t>(i)]);
  }
  std::fflush(stdout);
  if (!sameMaps) return 1;

  std::vector<double> sweepMs, singlesMs;
  std::size_t mapPoints = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    sweep.solve();
    while (sweep.value().phase == PerfRunPhase::running) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    sweepMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    if (sweep.value().phase != PerfRunPhase::done) {
      std::fprintf(stderr, "sweep ended in %s: %s\n", qPrintable(perfRunPhaseText(sweep.value().phase)),
                   qPrintable(sweep.value().error.value_or(QString())));
      return 1;
    }
    mapPoints = sweep.value().map.size();

    t.restart();
    for (const Json& p : pointPayloads) {
      if (!runOnce(*engine, p)) return 1;
    }
    singlesMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }

  // The controller alone: the same sweep against a runner that hands back a
  // real result of this design at once.
  ResultPtr sample;
  if (!runOnce(*engine, pointPayloads.front(), &sample)) return 1;
  auto instant = std::make_shared<InstantRunner>(sample);
  PerformanceRunController bare(
      {&flag, [&] { return instant; }, [&] { return payload; }, [&] { return config; }, [&] { return vdc; }});
  const int bareRepeats = 200;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < bareRepeats; ++i) {
    bare.solve();
    if (bare.value().phase != PerfRunPhase::done) return 1;
    QCoreApplication::processEvents();  // the finished runs are deleted later
  }
  const double controllerUs = static_cast<double>(t.nsecsElapsed()) / 1e3 / bareRepeats / 25.0;

  // The sweep's own logic, without any analysis: generation, pre-filter and
  // point payloads of the 25 points.
  t.restart();
  const int logicRepeats = 200;
  std::size_t sink = 0;
  for (int i = 0; i < logicRepeats; ++i) {
    const double ri = phaseResistanceFromPayload(payload);
    for (const SweepPoint& p : generateSweepPoints(config)) {
      if (preFilterSweepPoint(config, p, ri, vdc)) sink += payloadForPoint(payload, p).size();
    }
  }
  const double logicUs = static_cast<double>(t.nsecsElapsed()) / 1e3 / logicRepeats;

  const double s = median(sweepMs), n = median(singlesMs);
  std::printf(
      "%s mesh, median of %d rounds: 5 x 5 sweep %.1f ms, 25 single runs %.1f ms, "
      "sweep overhead %.2f ms per point (%.2f %%); %zu map points\n",
      coarse ? "coarse" : "default", rounds, s, n, (s - n) / 25.0, 100.0 * (s - n) / n, mapPoints);
  for (int i = 0; i < rounds; ++i) {
    std::printf("  round %d: sweep %.1f ms, single runs %.1f ms\n", i + 1, sweepMs[static_cast<std::size_t>(i)],
                singlesMs[static_cast<std::size_t>(i)]);
  }
  std::printf("controller alone (instant runner with a real result): %.1f us per point\n", controllerUs);
  std::printf("generation, pre-filter and payloads of the 25 points: %.1f us per sweep (%zu)\n", logicUs, sink % 10);
  return 0;
}
