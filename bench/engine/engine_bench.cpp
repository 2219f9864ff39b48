// One default analysis through the application's whole local path (payload,
// conversion, worker process, library binding, assembly, result transfer)
// against the bare fea_run on the same input, in one process run, the two
// alternately. One engine serves every run, as the window keeps one; it is
// warmed up when the bench starts, as the application does, and the first
// run (on the worker started then) is reported apart from the others.
//   engine_bench [repeats]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "default_analysis.h"
#include "services/local_engine.h"
#include "services/result_wire.h"

using namespace corvane;
using namespace corvane::bench;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = repeatsArgument(argc, argv, 5);
  const DefaultAnalysis d = defaultAnalysis();
  const RunInputPtr& payload = d.payload;
  FeaInput input = d.input;

  LocalEngine engine;
  engine.warmUp();
  std::vector<double> bare, whole;
  ResultPtr last;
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

    bool ended = false, ok = false;
    QElapsedTimer timer;
    timer.start();
    auto run = engine.runWithProgress(
        payload,
        [&](ResultPtr r) {
          ok = r != nullptr;
          last = std::move(r);
        },
        [] { return false; });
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
  const double b = median(bare);
  const double first = whole.front();
  const double w = whole.size() > 1 ? median(std::vector<double>(whole.begin() + 1, whole.end())) : first;
  std::printf(
      "default analysis, median of %d: bare fea_run %.1f ms, through the local engine %.1f ms (%.2f x), "
      "overhead %.1f ms; first run %.1f ms (%.2f x); worker processes started: %llu\n",
      repeats, b, w, w / b, w - b, first, first / b, static_cast<unsigned long long>(engine.singleRunWorkersStarted()));
  // What crosses from the worker: the whole encoded result and its field frames.
  const ResultCounts c = resultCounts(*last);
  double frames = 0;
  for (const FieldFrame& f : last->fieldFrames) {
    frames += 4.0 * static_cast<double>(f.bmagT.size() + f.az.size() + (f.jeddyAM2 ? f.jeddyAM2->size() : 0));
  }
  std::printf("result: %.2f MB encoded, of which %.2f MB field frames (%llu nodes, %llu elements, %llu steps)\n",
              static_cast<double>(encodeResultPieces(*last).size()) / 1e6, frames / 1e6,
              static_cast<unsigned long long>(c.nodes), static_cast<unsigned long long>(c.elems),
              static_cast<unsigned long long>(c.steps));
  return 0;
}
