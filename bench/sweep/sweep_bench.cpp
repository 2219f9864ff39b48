// The sweep of the default design through the sweep controller and the local
// engine: `speeds` speeds x `currents` peak currents at no advance.
//   sweep_bench [speeds] [currents] [workers] [rounds] [coarse|default] [compare]
// Prints the points, the distinct field solves and the seconds of the sweep,
// one line each (the median of `rounds` sweeps), then how long the event loop
// of this, the window's, thread waited at most during the sweep and while it
// was cancelled. `workers` replaces the number of cores; "coarse" uses 16
// radial layers, 60 angular divisions and 8 rotor steps instead of the
// default mesh. "compare" also runs every point as a single run of its own (a
// worker process per point, whole results), alternating with the sweep, and
// prints the ratio and whether the two maps are identical bit for bit.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logic/performance_logic.h"
#include "logic/run_input.h"
#include "providers/performance_providers.h"
#include "services/local_engine.h"

using namespace corvane;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The local engine seen as a runner of single runs only: every point a run
// (and a worker process) of its own, as a sweep solved it before workers
// stayed for the whole sweep.
class SingleRunsOnly : public SimulationRunner {
 public:
  explicit SingleRunsOnly(std::shared_ptr<LocalEngine> engine) : engine_(std::move(engine)) {}
  std::unique_ptr<RunStream> runWithProgress(RunInputPtr payload, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override {
    return engine_->runWithProgress(std::move(payload), std::move(onResult), std::move(isCancelled));
  }

 private:
  std::shared_ptr<LocalEngine> engine_;
};

// The longest time the event loop of this thread did not get to a timer due
// every 5 ms, from start() to stop().
class LoopWatch : public QObject {
 public:
  void start() {
    longestMs_ = 0;
    clock_.start();
    last_ = 0;
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(5);
  }
  double stop() {
    tick();
    timer_.stop();
    return longestMs_;
  }
  LoopWatch() {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    longestMs_ = std::max(longestMs_, static_cast<double>(now - last_) / 1e6);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  double longestMs_ = 0;
};

// Runs the event loop until `done` holds, sleeping between events: a timer
// wakes the loop every 20 ms to look again, so that the wait takes no core
// from the workers. (processEvents with a time limit returns at once when no
// event is pending, and a loop around it spins.)
template <typename Done>
void waitUntil(Done done) {
  QTimer wake;
  wake.start(20);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct SweepRun {
  double seconds = -1;  // negative: the sweep failed
  double longestWaitMs = 0;
  int points = 0;
  std::vector<PerformanceMapPoint> map;
};

SweepRun timeSweep(PerformanceRunController& c) {
  SweepRun out;
  LoopWatch watch;
  QElapsedTimer t;
  t.start();
  watch.start();
  c.solve();
  waitUntil([&] { return c.value().phase != PerfRunPhase::running; });
  out.longestWaitMs = watch.stop();
  if (c.value().phase != PerfRunPhase::done) {
    std::fprintf(stderr, "sweep ended in %s: %s\n", qPrintable(perfRunPhaseText(c.value().phase)),
                 qPrintable(c.value().error.value_or(QString())));
    return out;
  }
  out.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
  out.points = c.value().total;
  out.map = c.value().map;
  return out;
}

bool sameBits(const std::vector<PerformanceMapPoint>& a, const std::vector<PerformanceMapPoint>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PerformanceMapPoint)) == 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto arg = [&](int i, int fallback) { return argc > i ? std::max(1, std::atoi(argv[i])) : fallback; };
  const int speeds = arg(1, 20);
  const int currents = arg(2, 20);
  const int cores = std::max(1, QThread::idealThreadCount());
  const int workers = arg(3, cores);
  const int rounds = arg(4, 1);
  const bool coarse = argc > 5 && std::strcmp(argv[5], "coarse") == 0;
  const bool compare = argc > 6 && std::strcmp(argv[6], "compare") == 0;
  const MeshOptions mesh =
      coarse ? MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}) : MeshOptions{};
  RunDesign design;
  design.mesh = mesh;
  const RunInputPtr payload = std::make_shared<const RunInput>(RunInput::of(design));
  // Currents the pre-filter keeps at a 400 V bus (the design's phase
  // resistance allows some 75 A).
  const PerformanceConfig config =
      PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{5, 50, currents},
                                    .phaseAdvanceRange = SweepRange{0, 0, 1},
                                    .speedRange = SweepRange{500, 500.0 * speeds, speeds}});
  const double vdc = 400.0;
  auto engine = std::make_shared<LocalEngine>();
  auto singles = std::make_shared<SingleRunsOnly>(engine);

  SimulationCancelNotifier flag;
  PerformanceRunController shared({&flag, [&] { return engine; }, [&] { return payload; }, [&] { return config; },
                                   [&] { return vdc; }, [&] { return workers; }});
  PerformanceRunController perPoint({&flag, [&] { return singles; }, [&] { return payload; }, [&] { return config; },
                                     [&] { return vdc; }, [&] { return workers; }});

  std::vector<double> sharedS, perPointS, waits;
  std::uint64_t solves = 0;
  int points = 0;
  bool sameMaps = true;
  for (int round = 0; round < rounds; ++round) {
    const std::uint64_t before = engine->sweepFieldSolves();
    const SweepRun a = timeSweep(shared);
    if (a.seconds < 0) return 1;
    solves = engine->sweepFieldSolves() - before;
    points = a.points;
    sharedS.push_back(a.seconds);
    waits.push_back(a.longestWaitMs);
    if (compare) {
      const SweepRun b = timeSweep(perPoint);
      if (b.seconds < 0) return 1;
      perPointS.push_back(b.seconds);
      sameMaps = sameMaps && sameBits(a.map, b.map);
    }
  }
  std::printf("points: %d\n", points);
  std::printf("distinct field solves: %llu\n", static_cast<unsigned long long>(solves));
  std::printf("seconds: %.2f\n", median(sharedS));
  std::printf("(%s mesh, %d speeds x %d currents, %d workers on %d cores, median of %d)\n",
              coarse ? "coarse" : "default", speeds, currents, workers, cores, rounds);
  std::printf("longest wait of the event loop during the sweep: %.1f ms\n", median(waits));
  if (compare) {
    std::printf("every point a run of its own: %.2f s, ratio %.2f; maps %s\n", median(perPointS),
                median(perPointS) / median(sharedS), sameMaps ? "identical bit for bit" : "DIFFER");
  }
  std::fflush(stdout);

  // Cancel with every worker busy: how long cancel() takes and how long the
  // event loop waits around it, until the last worker is gone.
  {
    LoopWatch watch;
    shared.solve();
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= 1500; });
    watch.start();
    QElapsedTimer c;
    c.start();
    shared.cancel();
    const double cancelMs = static_cast<double>(c.nsecsElapsed()) / 1e6;
    t.restart();
    waitUntil([&] { return t.elapsed() >= 500; });
    std::printf("cancel with %d workers busy: cancel() %.2f ms, longest wait of the event loop %.1f ms\n", workers,
                cancelMs, watch.stop());
  }
  return sameMaps ? 0 : 1;
}
