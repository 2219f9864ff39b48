// One default analysis through the application's whole local path (payload,
// conversion, worker process, library binding, assembly, result transfer)
// against the bare fea_run on the same input, in one process run.
//   engine_bench [repeats]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "default_analysis.h"
#include "services/local_engine.h"

using namespace corvane;
using namespace corvane::bench;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = repeatsArgument(argc, argv, 5);
  const DefaultAnalysis d = defaultAnalysis();
  const Json& payload = d.payload;
  FeaInput input = d.input;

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
    auto run = engine.runWithProgress(
        payload, [&](ResultPtr r) { ok = r != nullptr; }, [] { return false; });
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
  std::printf(
      "default analysis, median of %d: bare fea_run %.1f ms, through the local engine %.1f ms, "
      "overhead %.1f ms (%.1f %%)\n",
      repeats, b, w, w - b, 100.0 * (w - b) / b);
  return 0;
}
