#pragma once
// A runner whose runs the test drives by hand: each message arrives when the
// test delivers it, and the cancellation query is asked first, as the local
// engine does.
#include <functional>
#include <memory>

#include "services/simulation_runner.h"

namespace corvane::testing {

// A run whose events the test fires by hand.
class ScriptedRun : public RunStream {
 public:
  ScriptedRun(std::function<void(ResultPtr)> onResult, std::function<bool()> isCancelled)
      : onResult_(std::move(onResult)), isCancelled_(std::move(isCancelled)) {}
  void start() override { started = true; }
  void checkCancelled() override {
    if (!ended && isCancelled_()) endWith(RunFailure::cancelled());
  }
  void unsubscribe() override { unsubscribed = true; ended = true; }

  // A message arrives: the cancellation query is asked first.
  void deliverProgress(double p) {
    if (isCancelled_()) return endWith(RunFailure::cancelled());
    Q_EMIT progress(p);
  }
  void deliverResult(ResultPtr r) {
    if (isCancelled_()) return endWith(RunFailure::cancelled());
    if (r) onResult_(std::move(r));
    ended = true;
    Q_EMIT finished();
  }
  void endWith(const RunFailure& f) {
    ended = true;
    Q_EMIT failed(f);
  }

  bool started = false;
  bool ended = false;
  bool unsubscribed = false;

 private:
  std::function<void(ResultPtr)> onResult_;
  std::function<bool()> isCancelled_;
};

class ScriptedRunner : public SimulationRunner {
 public:
  std::unique_ptr<RunStream> runWithProgress(const Json& payload, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override {
    lastPayload = payload;
    auto run = std::make_unique<ScriptedRun>(std::move(onResult), std::move(isCancelled));
    last = run.get();
    ++runs;
    return run;
  }
  ScriptedRun* last = nullptr;
  Json lastPayload;
  int runs = 0;
};

}  // namespace corvane::testing
