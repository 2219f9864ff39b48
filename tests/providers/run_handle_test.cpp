// One run as a controller holds it (its own cancel token, letting go of it)
// and the sweep session that solves every job as one such run.
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QTest>

#include "models/json.h"
#include "models/simulation_result.h"
#include "providers/run_handle.h"
#include "support/scripted_runner.h"
#include "support/test_class.h"

namespace run_handle_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// What a handle's holder hears of its run.
struct Heard {
  int progress = 0;
  int finished = 0;
  std::vector<RunFailure::Kind> failures;
  int results = 0;

  void listen(RunHandle& handle, ScriptedRunner& runner, const QObject* listener) {
    handle.open(
        runner, std::make_shared<const RunInput>(RunInput::of({})), [this](ResultPtr) { ++results; }, listener);
    QObject::connect(handle.stream(), &RunStream::progress, listener, [this](double) { ++progress; });
    QObject::connect(handle.stream(), &RunStream::finished, listener, [this] { ++finished; });
    QObject::connect(handle.stream(), &RunStream::failed, listener,
                     [this](const RunFailure& f) { failures.push_back(f.kind); });
    handle.start();
  }
};

// The reports of a sweep session, in the order they came.
struct Report {
  std::size_t job;
  std::size_t point;
  bool solved;
  friend bool operator==(const Report&, const Report&) = default;
};

// The input of point `n`: the default design at n rpm.
RunInputPtr pointPayload(int n) {
  RunDesign d;
  d.operatingPoint.speedRpm = n;
  return std::make_shared<const RunInput>(RunInput::of(d));
}

class RunHandleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // A cancel reaches the handle's own run only, and a handle that is opened
  // again starts its next run with a token that is not raised.
  void eachRunHasItsOwnToken() {
    ScriptedRunner runner;
    QObject listener;
    RunHandle first, second;
    Heard a, b;
    a.listen(first, runner, &listener);
    ScriptedRun* firstRun = runner.last;
    b.listen(second, runner, &listener);
    ScriptedRun* secondRun = runner.last;

    first.cancel();
    QCOMPARE(a.failures, std::vector<RunFailure::Kind>{RunFailure::Kind::cancelled});
    QVERIFY(firstRun->ended);
    secondRun->deliverProgress(0.5);
    QCOMPARE(b.progress, 1);
    QVERIFY(b.failures.empty());

    // Raised but not yet asked: the run ends at its next message.
    second.raiseCancel();
    QVERIFY(!secondRun->ended);
    secondRun->deliverProgress(0.6);
    QCOMPARE(b.progress, 1);
    QCOMPARE(b.failures, std::vector<RunFailure::Kind>{RunFailure::Kind::cancelled});

    Heard again;
    again.listen(first, runner, &listener);
    runner.last->deliverProgress(0.1);
    runner.last->deliverResult(std::make_shared<const SimulationResult>());
    QCOMPARE(again.progress, 1);
    QCOMPARE(again.results, 1);
    QCOMPARE(again.finished, 1);
    QVERIFY(again.failures.empty());
  }

  // Letting go: the run is told to stop, its listener hears nothing more, and
  // the stream goes once the event loop turns. Opening again lets go of the
  // run before.
  void detachLetsGoOfTheRun() {
    ScriptedRunner runner;
    QObject listener;
    RunHandle handle;
    QVERIFY(!handle);
    handle.checkCancelled();  // nothing under way: nothing happens
    Heard heard;
    heard.listen(handle, runner, &listener);
    ScriptedRun* run = runner.last;
    QPointer<RunStream> stream = handle.stream();
    QVERIFY(handle);
    handle.detach();
    QVERIFY(!handle);
    QVERIFY(!handle.stream());
    QVERIFY(run->unsubscribed);
    run->endWith(RunFailure::error(QStringLiteral("late")));
    QVERIFY(heard.failures.empty());
    QVERIFY(stream);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!stream);

    heard.listen(handle, runner, &listener);
    ScriptedRun* replaced = runner.last;
    heard.listen(handle, runner, &listener);
    QVERIFY(replaced->unsubscribed);
    QVERIFY(!runner.last->unsubscribed);
    handle.detach();
    handle.detach();  // twice is harmless
  }

  // Every job is one run of its first payload; a job that is under way
  // already, one without payloads and any job after close() start nothing.
  // An aborted job and the jobs under way at close() report nothing.
  void sweepSessionOfSingleRuns() {
    auto runner = std::make_shared<ScriptedRunner>();
    std::vector<Report> reports;
    SweepSession::Events events{[&](std::size_t job, std::size_t point, ResultPtr) {
                                  reports.push_back({job, point, true});
                                },
                                [&](std::size_t job, std::size_t point, const RunFailure&) {
                                  reports.push_back({job, point, false});
                                }};
    auto session = std::make_unique<SingleRunSweep>(runner, events);

    session->submit(1, {pointPayload(10), pointPayload(11)});
    QCOMPARE(runner->runs, 1);
    QCOMPARE(runner->lastInput->operatingPoint.speedRpm, 10.0);
    ScriptedRun* one = runner->last;
    session->submit(1, {pointPayload(12)});
    session->submit(2, {});
    QCOMPARE(runner->runs, 1);

    session->submit(3, {pointPayload(30)});
    ScriptedRun* three = runner->last;
    session->submit(4, {pointPayload(40)});
    ScriptedRun* four = runner->last;
    session->submit(5, {pointPayload(50)});
    ScriptedRun* five = runner->last;
    QCOMPARE(runner->runs, 4);

    three->endWith(RunFailure::error(QStringLiteral("diverged")));
    one->deliverResult(std::make_shared<const SimulationResult>());
    session->abort(4);
    QVERIFY(four->unsubscribed);
    four->endWith(RunFailure::error(QStringLiteral("late")));
    QCOMPARE(reports, (std::vector<Report>{{3, 0, false}, {1, 0, true}}));

    // A finished job's number is free again.
    session->submit(1, {pointPayload(13)});
    QCOMPARE(runner->runs, 5);
    ScriptedRun* oneAgain = runner->last;

    session->close();
    QVERIFY(five->unsubscribed);
    QVERIFY(oneAgain->unsubscribed);
    session->submit(6, {pointPayload(60)});
    QCOMPARE(runner->runs, 5);
    QCOMPARE(reports.size(), std::size_t{2});
    session.reset();  // closing again on the way out is harmless
  }
};

CORVANE_GUILESS_TEST_CLASS(RunHandleTest)

}  // namespace
}  // namespace run_handle_test
#include "run_handle_test.moc"
