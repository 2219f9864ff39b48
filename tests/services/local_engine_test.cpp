// The local engine end to end: the real worker process and solver library for
// the default design, and scripted stand-in workers for the ways a run can go
// wrong (crash, no result, missing library, a run that has to be stopped).
#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "../support/child_processes.h"
#include "../support/watchdogs.h"
#include "logic/request_payload.h"
#include "providers/simulation_providers.h"
#include "services/local_engine.h"
#include "services/run_native.h"
#include "services/worker_protocol.h"

using namespace corvane;
using corvane::testing::kPeakMemoryIsTheProgramsOwn;
using corvane::testing::livingChildren;
using corvane::testing::PeakMemory;
namespace wp = corvane::worker_protocol;

namespace {

Json payloadFor(const Geometry& g = {}, const OperatingPoint& op = {}, const MeshOptions& mesh = {}) {
  return buildRequestPayload(g, WindingConfig{}, CoilConfig{}, MachineMaterials{}, op, mesh, EmSolveSettings{},
                             LossesSettings{});
}

struct RunOutcome {
  ResultPtr result;
  std::optional<RunFailure> failure;
  std::vector<double> progress;
  bool ended = false;
};

RunOutcome runToEnd(SimulationRunner& runner, const Json& payload, int timeoutMs = 120000) {
  RunOutcome out;
  auto run = runner.runWithProgress(
      payload, [&](ResultPtr r) { out.result = std::move(r); }, [] { return false; });
  QObject::connect(run.get(), &RunStream::progress, [&](double p) { out.progress.push_back(p); });
  QObject::connect(run.get(), &RunStream::finished, [&] { out.ended = true; });
  QObject::connect(run.get(), &RunStream::failed, [&](const RunFailure& f) {
    out.failure = f;
    out.ended = true;
  });
  run->start();
  QElapsedTimer t;
  t.start();
  while (!out.ended && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return out;
}

QString script(QTemporaryDir& dir, const QString& name, const QByteArray& body) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("#!/bin/sh\n" + body + "\n");
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

}  // namespace

class LocalEngineTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void defaultDesignRunsToAResult() {
    LocalEngine engine;
    const RunOutcome out = runToEnd(engine, payloadFor());
    QVERIFY2(!out.failure, out.failure ? qPrintable(out.failure->message) : "");
    QVERIFY(out.result);
    const SimulationResult& r = *out.result;
    QCOMPARE(r.waveforms.angleElecRad.size(), std::size_t{40});
    QCOMPARE(r.fieldFrames.size(), std::size_t{40});
    QVERIFY(r.mesh.nElems > 0);
    QVERIFY(!r.sectorFieldFrames.has_value());
    QVERIFY(r.airgapAngleDeg.has_value());
    QVERIFY(r.summary.phaseResistanceOhm > 0.0);
    QCOMPARE(r.summary.peakCurrentA, 20.0);
    // Every field solve of the run is counted, and none stopped at its limit.
    QCOMPARE(r.summary.fieldSolves, 1 + 40 + 4);
    QCOMPARE(r.summary.unconvergedFieldSolves, 0);
    // iq > 0 motors the machine; the three phase fluxes are balanced.
    QVERIFY2(r.summary.avgTorqueNm > 0.0, qPrintable(QString::number(r.summary.avgTorqueNm)));
    // Balanced: each phase swings about zero with the same amplitude (the
    // plain sum keeps the triplen harmonics, which are real).
    auto swing = [](const std::vector<double>& v) {
      const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      return std::pair{(*hi + *lo) / 2.0, (*hi - *lo) / 2.0};
    };
    const auto [meanA, ampA] = swing(r.waveforms.fluxAWb);
    const auto [meanB, ampB] = swing(r.waveforms.fluxBWb);
    const auto [meanC, ampC] = swing(r.waveforms.fluxCWb);
    QVERIFY(ampA > 0.0);
    for (double mean : {meanA, meanB, meanC})
      QVERIFY2(std::fabs(mean) < 0.02 * ampA, qPrintable(QString::number(mean)));
    for (double amp : {ampB, ampC}) QVERIFY2(std::fabs(amp - ampA) < 0.02 * ampA, qPrintable(QString::number(amp)));
    QVERIFY(r.summary.peakFundEmfLineV > 0.0);
    QVERIFY(!out.progress.empty());
    for (std::size_t i = 1; i < out.progress.size(); ++i) QVERIFY(out.progress[i] >= out.progress[i - 1]);
    QCOMPARE(out.progress.back(), 1.0);
    QCOMPARE(livingChildren(), 0);
  }

  void rejectedGeometryGivesTheSolverText() {
    LocalEngine engine;
    // A result that would not fit in memory is rejected like an unmeshable machine.
    const RunOutcome out = runToEnd(engine, payloadFor({}, {}, MeshOptions{}.copyWith({.rotorSteps = 2000000000})));
    QVERIFY(out.failure);
    QCOMPARE(out.failure->message, QString::fromUtf8(kSolverRejectedMessage));
  }

  void malformedPayloadFailsBeforeAWorker() {
    Json p = payloadFor();
    p["geometry"].erase("slots");
    LocalEngine engine("/nonexistent/worker");  // would fail differently if it were started
    const RunOutcome out = runToEnd(engine, p);
    QVERIFY(out.failure);
    QVERIFY2(out.failure->message.contains("slots"), qPrintable(out.failure->message));
  }

  void missingLibraryIsReportedEveryTime() {
    QTemporaryDir dir;
    const QString worker = dir.filePath("corvane_solver_worker");
    QVERIFY(QFile::copy(LocalEngine::defaultWorkerProgram(), worker));
    LocalEngine engine(worker);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const RunOutcome out = runToEnd(engine, payloadFor());
      QVERIFY(out.failure);
      QVERIFY2(out.failure->message.contains("libhalvik.so"), qPrintable(out.failure->message));
    }
  }

  void brokenWorkersEndWithErrors() {
    QTemporaryDir dir;
    struct Case {
      const char* body;
      const char* text;
    };
    const Case cases[] = {
        {"kill -SEGV $$", "crashed"},
        {"cat > /dev/null; exit 3", "exit code 3"},
        {"cat > /dev/null; printf 'garbage'", "without a result"},
    };
    int i = 0;
    for (const auto& c : cases) {
      LocalEngine engine(script(dir, QString("w%1").arg(i++), c.body));
      const RunOutcome out = runToEnd(engine, payloadFor());
      QVERIFY(out.failure);
      QVERIFY2(out.failure->message.contains(c.text), qPrintable(out.failure->message));
    }
  }

  // A worker gone wrong: frame headers with lengths no run can have, followed
  // by endless bytes. Each is refused from its header, the worker is ended,
  // and the application's memory does not follow the lengths.
  void hostileWorkerFramesAreRefused() {
    QTemporaryDir dir;
    const std::uint64_t huge = 0x7fffffffffffffffULL;
    const ResultCounts small{4, 2, 2, 0, 0};
    struct Case {
      const char* name;
      std::string head;  // then /dev/zero for ever
      const char* text;
    };
    auto header = [](char tag, std::uint64_t n) {
      std::string h(1, tag);
      h.append(reinterpret_cast<const char*>(&n), sizeof n);
      return h;
    };
    const Case cases[] = {
        {"result without counts", header(wp::kResult, huge), "a result without its counts"},
        {"result beyond its counts", wp::frame(wp::kCounts, wp::encodeCounts(small)) + header(wp::kResult, 1 << 20),
         "a result of 1048576 bytes where its mesh allows"},
        {"counts beyond any mesh",
         wp::frame(wp::kCounts, wp::encodeCounts({1ULL << 40, 1ULL << 41, 120, 0, 0})) + header(wp::kResult, huge),
         "result counts beyond any mesh"},
        {"long progress", header(wp::kProgress, huge), "a progress message of"},
        {"long error text", header(wp::kError, huge), "a message of"},
        {"long unknown message", header('X', 1 << 30), "a message of 1073741824 bytes"},
    };
    int i = 0;
    for (const Case& c : cases) {
      QByteArray octal;
      for (unsigned char b : c.head) octal += "\\" + QByteArray::number(b, 8).rightJustified(3, '0');
      LocalEngine engine(
          script(dir, QString("h%1").arg(i++), "cat > /dev/null; printf '" + octal + "'; cat /dev/zero"));
      PeakMemory memory;
      // The worker never stops writing: only the refusal ends the run.
      const RunOutcome out = runToEnd(engine, payloadFor());
      QVERIFY2(out.failure, c.name);
      QVERIFY2(out.failure->message.startsWith(QStringLiteral("The solver worker sent a malformed message (") + c.text),
               qPrintable(out.failure->message));
      QVERIFY2(!kPeakMemoryIsTheProgramsOwn || memory.growth() < 32 * 1024 * 1024,
               qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": %1 MiB").arg(memory.growth() >> 20)));
      QCOMPARE(livingChildren(), 0);
    }
  }

  void cancelStopsTheWorkerAtOnce() {
    QTemporaryDir dir;
    // A worker that reports once and then computes forever.
    const QString busy = script(dir, "busy",
                                "cat > /dev/null; printf 'P\\010\\000\\000\\000\\000\\000\\000\\000"
                                "\\000\\000\\000\\000\\000\\000\\340\\077'; while :; do :; done");
    SimulationCancelNotifier flag;
    auto engine = std::make_shared<LocalEngine>(busy);
    SimulationController controller(
        {&flag, [engine] { return engine; }, [] { return payloadFor(); }, [] { return QString(); }});
    for (int round = 0; round < 5; ++round) {  // repeated Run/Cancel piles nothing up
      controller.run();
      QTRY_COMPARE_WITH_TIMEOUT(controller.value().progress, 0.5, 60000);
      QCOMPARE(livingChildren(), 1);
      controller.cancel();
      QCOMPARE(controller.value().phase, RunPhase::cancelled);
      QCOMPARE(livingChildren(), 0);
    }
    controller.run();
    QTRY_COMPARE_WITH_TIMEOUT(controller.value().progress, 0.5, 60000);
    controller.reset();
    QCOMPARE(controller.value().phase, RunPhase::idle);
    QCOMPARE(livingChildren(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(controller.value().phase, RunPhase::idle);
  }

  void cancellingARealRunEndsTheSolver() {
    SimulationCancelNotifier flag;
    auto engine = std::make_shared<LocalEngine>();
    SimulationController controller(
        {&flag, [engine] { return engine; }, [] { return payloadFor(); }, [] { return QString(); }});
    controller.run();
    QTRY_VERIFY_WITH_TIMEOUT(controller.value().progress > 0.0, 60000);
    QCOMPARE(livingChildren(), 1);
    controller.cancel();
    QCOMPARE(controller.value().phase, RunPhase::cancelled);
    QCOMPARE(livingChildren(), 0);  // the solver's process, its CPU time and memory are gone
  }

  void leavingTheStreamDropsTheResult() {
    LocalEngine engine;
    bool gotResult = false;
    bool ended = false;
    auto run = engine.runWithProgress(
        payloadFor(), [&](ResultPtr) { gotResult = true; }, [] { return false; });
    RunStream* stream = run.get();
    QObject::connect(stream, &RunStream::progress, [&](double) { stream->unsubscribe(); });
    QObject::connect(stream, &RunStream::finished, [&] { ended = true; });
    run->start();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
    QVERIFY(!gotResult);
    QCOMPARE(livingChildren(), 0);
  }
};

QTEST_GUILESS_MAIN(LocalEngineTest)
#include "local_engine_test.moc"
