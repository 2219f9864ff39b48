#pragma once
// The single run of the current design: its state, its cancel flag, the runner
// in use and the field frame on display.
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "providers/run_handle.h"
#include "providers/state.h"
#include "services/simulation_runner.h"

namespace corvane {

// `refused`: the design cannot be analysed (runRefusal); nothing was run and
// the state's text says why.
enum class RunPhase { idle, running, done, error, cancelled, refused };

QString runPhaseText(RunPhase phase);  // "RunPhase.<name>"

struct SimulationState {
  RunPhase phase = RunPhase::idle;
  double progress = 0.0;         // fraction of rotor positions solved; 1 when done
  ResultPtr result;              // the solution, in the done state
  std::optional<QString> error;  // the user-facing text, in the error and refused states

  static SimulationState idle() { return {}; }
  friend bool operator==(const SimulationState&, const SimulationState&) = default;
};

// The cancel flag the run button raises. Each run also keeps a token of its
// own, so a cancel reaches only the run it was meant for even when a single
// run and a sweep are under way together.
class SimulationCancelNotifier : public StateCell<bool> {
 public:
  explicit SimulationCancelNotifier(QObject* parent = nullptr) : StateCell<bool>(false, parent) {}
  void request() { set(true); }
  void clear() { set(false); }
};

// Index of the field frame on display; readers clamp it to the frames they have.
class FrameIndexNotifier : public StateCell<int> {
 public:
  explicit FrameIndexNotifier(QObject* parent = nullptr) : StateCell<int>(0, parent) {}
};

// The user-facing text of a failed run: connection failures of a remote runner
// become the message that names the API address; everything else as it is.
QString runErrorMessage(const QString& errorText, const QString& apiBase);

// The single run: its state cell and the controller that runs, cancels and resets it.
class SimulationController : public StateCell<SimulationState> {
 public:
  struct Wiring {
    SimulationCancelNotifier* cancelFlag = nullptr;
    std::function<std::shared_ptr<SimulationRunner>()> runner;  // the runner in use
    std::function<RunInputPtr()> input;                         // the run input of the current design
    std::function<QString()> apiBase;                           // for the connection message
  };
  explicit SimulationController(Wiring wiring, QObject* parent = nullptr);
  ~SimulationController() override;

  // Runs one analysis of the current design. A run still under way is stopped
  // first: only one single run exists at a time. A design that cannot be
  // analysed is refused: the state becomes `refused` with the reason and no
  // runner is asked for.
  void run();
  // Ends the run in progress as cancelled, at once, and stops its computation.
  void cancel();
  // Back to idle. A run in progress is stopped: its result belonged to the
  // design that was just replaced and never appears.
  void reset();

 private:
  void onProgress(double p);
  void onFinished();
  void onFailed(const RunFailure& failure);

  Wiring wiring_;
  RunHandle run_;
  ResultPtr pendingResult_;
};

}  // namespace corvane
