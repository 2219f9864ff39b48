#pragma once
// A runner whose runs the test drives by hand: each message arrives when the
// test delivers it, and the cancellation query is asked first, as the local
// engine does (unless the runner holds its runs whatever the token says). The
// runner keeps every run it handed out and counts the runs under way.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "logic/request_payload.h"
#include "logic/run_input.h"
#include "services/simulation_runner.h"

namespace corvane::testing {

// Whether the runs ask the cancellation query, as the local engine does, or
// hold until the test ends them whatever the token says (a runner that never
// looks: a late result still arrives after its listener has left).
enum class CancelQuery { asked, ignored };

class ScriptedRunner;

// A run whose events the test fires by hand.
class ScriptedRun : public RunStream {
 public:
  ScriptedRun(ScriptedRunner& runner, RunInputPtr runInput, std::function<void(ResultPtr)> onResult,
              std::function<bool()> isCancelled)
      : input(std::move(runInput)),
        payload(input ? requestPayloadOf(*input) : Json()),
        runner_(runner),
        onResult_(std::move(onResult)),
        isCancelled_(std::move(isCancelled)) {}
  void start() override;
  void checkCancelled() override {
    if (!ended && cancelled()) endWith(RunFailure::cancelled());
  }
  void unsubscribe() override {
    unsubscribed = true;
    markEnded();
  }

  // A message arrives: the cancellation query is asked first.
  void deliverProgress(double p) {
    if (cancelled()) return endWith(RunFailure::cancelled());
    Q_EMIT progress(p);
  }
  // The result arrives keeping the run's input, as a runner hands it over.
  void deliverResult(ResultPtr r) {
    if (cancelled()) return endWith(RunFailure::cancelled());
    if (r && r->runInput != input) {
      auto kept = std::make_shared<SimulationResult>(*r);
      kept->runInput = input;
      r = std::move(kept);
    }
    if (r) onResult_(std::move(r));
    markEnded();
    Q_EMIT finished();
  }
  void endWith(const RunFailure& f) {
    markEnded();
    Q_EMIT failed(f);
  }

  RunInputPtr input;
  Json payload;  // the request of `input`, to read its values by key
  bool started = false;
  bool ended = false;
  bool unsubscribed = false;

 private:
  bool cancelled() const;
  void markEnded();

  ScriptedRunner& runner_;  // not owned; outlives its runs
  std::function<void(ResultPtr)> onResult_;
  std::function<bool()> isCancelled_;
};

class ScriptedRunner : public SimulationRunner {
 public:
  explicit ScriptedRunner(CancelQuery cancelQuery = CancelQuery::asked) : query(cancelQuery) {}

  std::unique_ptr<RunStream> runWithProgress(RunInputPtr input, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override {
    lastInput = input;
    auto run = std::make_unique<ScriptedRun>(*this, std::move(input), std::move(onResult), std::move(isCancelled));
    last = run.get();
    all.push_back(run.get());
    ++runs;
    return run;
  }

  const CancelQuery query;
  ScriptedRun* last = nullptr;
  RunInputPtr lastInput;
  int runs = 0;
  // Every run handed out, in order; not owned, valid until the event loop
  // deletes them.
  std::vector<ScriptedRun*> all;
  int live = 0;     // runs started and not ended
  int maxLive = 0;  // the most runs live at once
  // Called as each run starts; it may end the run right there.
  std::function<void(ScriptedRun&)> startHook;
};

inline void ScriptedRun::start() {
  started = true;
  runner_.maxLive = std::max(runner_.maxLive, ++runner_.live);
  if (runner_.startHook) runner_.startHook(*this);
}

inline bool ScriptedRun::cancelled() const { return runner_.query == CancelQuery::asked && isCancelled_(); }

inline void ScriptedRun::markEnded() {
  if (!ended && started) --runner_.live;
  ended = true;
}

}  // namespace corvane::testing
