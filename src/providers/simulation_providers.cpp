/*
 * Runs one analysis at a time and turns the stream's signals into the state that watchers see.
 * run() drops the previous run, checks the design, then opens, connects and starts a stream; the
 * result arrives through a callback and waits in pendingResult_ until the finished signal
 * publishes it. Both endings let go of the stream before setting the new state, so a watcher that
 * reacts by calling run() finds no old stream.
 */
#include "providers/simulation_providers.h"

#include <QDebug>

#include "logic/run_input.h"
#include "logic/run_refusal.h"

namespace corvane {

QString runPhaseText(RunPhase phase) {
  switch (phase) {
    case RunPhase::idle:
      return QStringLiteral("RunPhase.idle");
    case RunPhase::running:
      return QStringLiteral("RunPhase.running");
    case RunPhase::done:
      return QStringLiteral("RunPhase.done");
    case RunPhase::error:
      return QStringLiteral("RunPhase.error");
    case RunPhase::cancelled:
      return QStringLiteral("RunPhase.cancelled");
    case RunPhase::refused:
      return QStringLiteral("RunPhase.refused");
  }
  return {};
}

QString runErrorMessage(const QString& errorText, const QString& apiBase) {
  // The search is for a case-sensitive substring: "Connection refused by host" gives the message
  // with the address, "connection refused" stays as it is.
  for (const char* marker :
       {"ClientException", "Failed host lookup", "Connection refused", "Failed to fetch", "Cannot reach"}) {
    if (errorText.contains(QLatin1String(marker))) {
      return QStringLiteral("No se pudo conectar con la API en ") + apiBase +
             QStringLiteral(".\nEjecut\u00E1 ostrel.py (o ostrel_handy.py) y dej\u00E1 esa ventana abierta.");
    }
  }
  return errorText;
}

SimulationController::SimulationController(Wiring wiring, QObject* parent)
    : StateCell<SimulationState>(SimulationState::idle(), parent), wiring_(std::move(wiring)) {}

SimulationController::~SimulationController() { run_.detach(); }

void SimulationController::run() {
  run_.detach();
  pendingResult_.reset();
  RunInputPtr input = wiring_.input();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  // A null input skips the refusal check and goes on to the runner.
  if (input) {
    if (const std::optional<std::string> refusal = runRefusal(*input)) {
      set({RunPhase::refused, 0.0, nullptr, QString::fromStdString(*refusal)});
      return;
    }
  }
  const auto runner = wiring_.runner();
  set({RunPhase::running, 0.0, nullptr, std::nullopt});

  run_.open(
      *runner, std::move(input), [this](ResultPtr r) { pendingResult_ = std::move(r); }, this);
  connect(run_.stream(), &RunStream::progress, this, &SimulationController::onProgress);
  connect(run_.stream(), &RunStream::finished, this, &SimulationController::onFinished);
  connect(run_.stream(), &RunStream::failed, this, &SimulationController::onFailed);
  // Comes after the connections because it may end the run at once; the final state can already be
  // set when it returns.
  run_.start();
}

void SimulationController::cancel() {
  if (wiring_.cancelFlag) wiring_.cancelFlag->request();
  // Raises the run's token and has the stream check it now; the failed signal then leads to
  // onFailed(), which sets the cancelled state.
  run_.cancel();
}

void SimulationController::reset() {
  // Detaching disconnects the handlers before the stream is told to stop, so no cancelled state
  // appears on the way to idle.
  run_.detach();
  pendingResult_.reset();
  set(SimulationState::idle());
}

void SimulationController::onProgress(double p) {
  SimulationState s = value();
  s.phase = RunPhase::running;
  s.progress = p;
  set(std::move(s));
}

void SimulationController::onFinished() {
  ResultPtr result = std::move(pendingResult_);
  run_.detach();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  // No result is no success: the run ends in the error state (its text empty,
  // which the views show as "Unknown error").
  if (!result) {
    set({RunPhase::error, 0.0, nullptr, QString()});
    return;
  }
  set({RunPhase::done, 1.0, std::move(result), std::nullopt});
}

void SimulationController::onFailed(const RunFailure& failure) {
  // detach() leaves the stream's deletion to the event loop, so `failure` can still be read below
  // even if it belongs to the emitting stream.
  run_.detach();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  if (failure.kind == RunFailure::Kind::cancelled) {
    set({RunPhase::cancelled, 0.0, nullptr, std::nullopt});
    return;
  }
  // The whole text goes to the log (quoted, its control characters escaped);
  // the Results page shows a few lines of it.
  qWarning() << "Analysis failed:" << failure.message;
  const QString apiBase = wiring_.apiBase ? wiring_.apiBase() : QString();
  set({RunPhase::error, 0.0, nullptr, runErrorMessage(failure.message, apiBase)});
}

}  // namespace corvane
