#pragma once
// Helpers shared by the tests of the REST services: waiting for a completion
// function, and a small consistent solution result as a server would send it.
#include <optional>

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "models/json.h"

#include "../support/result_fixture.h"
#include "services/outcome.h"

namespace corvane::testing {

// Catches the outcome of one asynchronous operation.
template <typename T>
struct Awaited {
  std::optional<Outcome<T>> outcome;
  int calls = 0;
  Done<T> done() {
    return [this](Outcome<T> o) {
      ++calls;
      outcome.emplace(std::move(o));
    };
  }
  // Runs the event loop until the outcome arrives (false after `ms`).
  bool wait(int ms = 60000) {
    return QTest::qWaitFor([this] { return outcome.has_value(); }, ms);
  }
  // The same, with the event loop running all the time (qWaitFor sleeps
  // between its rounds, which throttles a large answer from a server on
  // this thread to a few MB/s).
  bool waitLive(int ms = 60000) {
    if (outcome) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
      if (outcome) loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return outcome.has_value();
  }
  bool ok() const { return outcome && outcome->ok(); }
  QString errorText() const { return outcome ? outcome->errorText() : QStringLiteral("<no outcome>"); }
  template <typename E>
  bool failedWith() const {
    if (!outcome || outcome->ok()) return false;
    try {
      std::rethrow_exception(outcome->error());
    } catch (const E&) {
      return true;
    } catch (...) {
    }
    return false;
  }
};

inline QByteArray compact(const Json& j) { return QByteArray::fromStdString(writeJson(j, JsonLayout::compact)); }

}  // namespace corvane::testing
