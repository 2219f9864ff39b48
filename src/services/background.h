#pragma once
// Work that may take long on large input (parsing an answer or a project
// file, reading a file) runs on the global thread pool, and its outcome comes
// back to the caller's thread through the event loop, so the window never
// waits for it. The work gets only what it was given (copies or shared
// read-only values) and touches no object of the caller.
#include <functional>
#include <memory>

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include "services/outcome.h"

namespace corvane {

// Runs `work` on the thread pool and hands its value, or the exception it
// threw, to `done` on `context`'s thread, unless `context` is destroyed
// first (the work then still runs to its end, and its outcome is dropped).
template <typename T>
void runInBackground(QObject* context, std::function<T()> work, Done<T> done) {
  using Shared = std::shared_ptr<Outcome<T>>;
  auto promise = std::make_shared<QPromise<Shared>>();
  auto* watcher = new QFutureWatcher<Shared>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
    const Shared outcome = watcher->future().resultCount() > 0 ? watcher->result() : Shared();
    watcher->deleteLater();
    if (outcome) {
      done(std::move(*outcome));
    } else {
      done(Outcome<T>::failure(std::make_exception_ptr(std::runtime_error("Background work gave no result"))));
    }
  });
  watcher->setFuture(promise->future());
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
    // Nothing may leave the pool's thread: an outcome that cannot even be
    // stored (memory gone) arrives as no result.
    try {
      promise->addResult(std::make_shared<Outcome<T>>(outcomeOf(work)));
    } catch (...) {
    }
    promise->finish();
  });
}

}  // namespace corvane
