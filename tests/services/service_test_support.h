#pragma once
// Helpers shared by the tests of the REST services: waiting for a completion
// function, and a small consistent solution result as a server would send it.
#include <optional>

#include <QTest>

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
  bool wait(int ms = 10000) {
    return QTest::qWaitFor([this] { return outcome.has_value(); }, ms);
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
