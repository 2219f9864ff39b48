#pragma once
// How the sweep controller solves its points on workers that stay for the
// whole sweep, each taking one job (a group of points) after another.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "services/simulation_runner.h"

namespace corvane {

// The workers of one sweep. Every point of a submitted job is reported
// exactly once, by `solved` or `failed`, on the session's thread and never
// from within submit(); nothing is reported after close() or of an aborted
// job. Deleting a session closes it; delete it with deleteLater() when that
// may happen from within one of its reports.
class SweepSession : public QObject {
 public:
  struct Events {
    // Point `point` (its place in the job) of job `job` was solved; a null
    // result counts as solved but adds nothing.
    std::function<void(std::size_t job, std::size_t point, ResultPtr result)> solved;
    std::function<void(std::size_t job, std::size_t point, const RunFailure& failure)> failed;
    // The fraction (0..1) of job `job`'s solving done, before its points
    // are reported; may be empty, and a session may never call it.
    std::function<void(std::size_t job, double fraction)> progress;
  };

  using QObject::QObject;
  // Starts job `job` (a number of the caller's choosing, unique in the
  // session) of the points whose inputs (none null) are given, in point
  // order. The caller keeps no more jobs under way than the session has
  // workers.
  virtual void submit(std::size_t job, std::vector<RunInputPtr> inputs) = 0;
  // Stops the job at once; its remaining points are not reported.
  virtual void abort(std::size_t job) = 0;
  // Ends every worker at once.
  virtual void close() = 0;
};

// A runner that can hold workers for a whole sweep. Its jobs hold the points
// of one or more currents, each current with all its speeds.
class SweepRunner {
 public:
  virtual ~SweepRunner() = default;
  // The most currents one job may hold: 1 for workers that solve each
  // field on its own; more for workers that solve a job's currents as one
  // series, each starting from the one before.
  virtual std::size_t currentsPerJob() const { return 1; }
  // A session of `workers` workers (at least one).
  virtual std::unique_ptr<SweepSession> openSweep(std::size_t workers, SweepSession::Events events) = 0;
};

}  // namespace corvane
