#pragma once
// How the controllers start a field analysis without knowing where it runs.
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "logic/run_input_ptr.h"
#include "models/result_ptr.h"

namespace corvane {

inline const QString kSimulationCancelledText = QStringLiteral("Simulation cancelled");

// How a run ended when it did not end normally.
struct RunFailure {
  enum class Kind { cancelled, error };
  Kind kind = Kind::error;
  QString message;  // the error's text form; "Simulation cancelled" for a cancellation
  static RunFailure cancelled() { return {Kind::cancelled, kSimulationCancelledText}; }
  static RunFailure error(QString text) { return {Kind::error, std::move(text)}; }
};

// One run: a stream of progress fractions that ends once, with finished()
// (the result, if any, was handed to onResult before) or failed(). Nothing
// happens until start(). Destroying a run stops whatever it still runs.
class RunStream : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void start() = 0;
  // Asks the cancellation query now instead of at the next message, so that a
  // cancel ends the run at once.
  virtual void checkCancelled() = 0;
  // The listener leaves: the run stops and ends without a result.
  virtual void unsubscribe() = 0;

 Q_SIGNALS:
  void progress(double fraction);
  void finished();
  void failed(const corvane::RunFailure& failure);
};

class SimulationRunner {
 public:
  virtual ~SimulationRunner() = default;
  // A run of `input` (not null). `onResult` receives the result, which keeps
  // `input` (SimulationResult::runInput), before the stream ends normally;
  // `isCancelled` is asked after each message and ends the stream with a
  // cancellation when it answers yes.
  virtual std::unique_ptr<RunStream> runWithProgress(RunInputPtr input, std::function<void(ResultPtr)> onResult,
                                                     std::function<bool()> isCancelled) = 0;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::RunFailure)
