// The local engine end to end: the real worker process and solver library for
// the default design, and scripted stand-in workers for the ways a run can go
// wrong (crash, no result, missing library, a run that has to be stopped).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/child_processes.h"
#include "../support/watchdogs.h"
#include "logic/performance_logic.h"
#include "logic/design_calculations.h"
#include "logic/run_input.h"
#include "providers/simulation_providers.h"
#include "services/local_engine.h"
#include "services/result_wire.h"
#include "services/run_native.h"
#include "services/worker_protocol.h"
#include "support/test_class.h"

namespace local_engine_test {
namespace {

using namespace corvane;
using corvane::testing::childrenSettledAt;
using corvane::testing::livingChildren;
using corvane::testing::PeakMemory;
using corvane::testing::peakMemoryIsTheProgramsOwn;
namespace wp = corvane::worker_protocol;

RunInputPtr payloadFor(const Geometry& g = {}, const OperatingPoint& op = {}, const MeshOptions& mesh = {}) {
  return std::make_shared<const RunInput>(RunInput::of(
      {g, WindingConfig{}, CoilConfig{}, MachineMaterials{}, op, mesh, EmSolveSettings{}, LossesSettings{}}));
}

struct RunOutcome {
  ResultPtr result;
  std::optional<RunFailure> failure;
  std::vector<double> progress;
  bool ended = false;
};

RunOutcome runToEnd(SimulationRunner& runner, RunInputPtr payload, int timeoutMs = 120000) {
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

// What a sweep session reported, point by point.
struct SessionLog {
  std::map<std::pair<std::size_t, std::size_t>, ResultPtr> solved;
  std::map<std::pair<std::size_t, std::size_t>, RunFailure> failed;
  std::map<std::size_t, std::vector<double>> progress;  // each job's fractions as told
  int reports = 0;
  SweepSession::Events events() {
    return {[this](std::size_t job, std::size_t k, ResultPtr r) {
              solved[{job, k}] = std::move(r);
              ++reports;
            },
            [this](std::size_t job, std::size_t k, const RunFailure& f) {
              failed[{job, k}] = f;
              ++reports;
            },
            [this](std::size_t job, double fraction) { progress[job].push_back(fraction); }};
  }
  // Waits until `n` points are reported (a hang guard of two minutes).
  bool waitFor(int n) {
    QElapsedTimer t;
    t.start();
    while (reports < n && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return reports == n;
  }
};

const MeshOptions kCoarse = MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8});

// The input of the default design on a coarse mesh at one operating point.
RunInputPtr pointPayload(double speedRpm, double idA, double iqA) {
  const RunInputPtr base = payloadFor({}, {}, kCoarse);
  return std::make_shared<const RunInput>(
      base->withOperatingPoint(sweepOperatingPoint(base->operatingPoint, {speedRpm, idA, iqA, std::hypot(idA, iqA)})));
}

// A field of /proc/<pid>/stat after the command name (field 3 is the state).
QString procStatField(int pid, int field) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromLatin1(stat.readAll());
  return text.mid(text.lastIndexOf(')') + 2).split(' ').value(field - 3);
}

QStringList commandLine(int pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  for (const QByteArray& part : f.readAll().split('\0')) out << QString::fromLocal8Bit(part);
  return out;
}

int threadCount(int pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
  }
  return 0;
}

// Gone or only waiting to be reaped.
bool ended(int pid) {
  const QString state = procStatField(pid, 3);
  return state.isEmpty() || state == "Z" || state == "X";
}

class LocalEngineTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void defaultDesignRunsToAResult() {
    LocalEngine engine;
    const RunInputPtr input = payloadFor();
    const RunOutcome out = runToEnd(engine, input);
    QVERIFY2(!out.failure, out.failure ? qPrintable(out.failure->message) : "");
    QVERIFY(out.result);
    QCOMPARE(out.result->runInput, input);  // the result keeps what it was solved with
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
    QCOMPARE(childrenSettledAt(1), 1);  // its worker waits for the next run
  }

  void rejectedGeometryGivesTheSolverText() {
    LocalEngine engine;
    // A result that would not fit in memory is rejected like an unmeshable machine.
    const RunOutcome out = runToEnd(engine, payloadFor({}, {}, MeshOptions{}.copyWith({.rotorSteps = 2000000000})));
    QVERIFY(out.failure);
    // The kept sentence, and under it the solver's cause naming the setting.
    const QStringList lines = out.failure->message.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString::fromUtf8(kSolverRejectedMessage));
    QVERIFY2(lines[1].startsWith(QStringLiteral("the mesh would need ")), qPrintable(lines[1]));
    QVERIFY2(lines[1].contains(QStringLiteral("rotor_steps 2000000000")), qPrintable(lines[1]));
  }

  void runWithoutAnInputFailsBeforeAWorker() {
    LocalEngine engine("/nonexistent/worker");  // would fail differently if it were started
    const RunOutcome out = runToEnd(engine, nullptr);
    QVERIFY(out.failure);
    QVERIFY2(out.failure->message.contains("no input"), qPrintable(out.failure->message));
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
        {"head -c 1 > /dev/null; exit 3", "exit code 3"},
        {"head -c 1 > /dev/null; printf 'garbage'", "without a result"},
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
          script(dir, QString("h%1").arg(i++), "head -c 1 > /dev/null; printf '" + octal + "'; cat /dev/zero"));
      PeakMemory memory;
      // The worker never stops writing: only the refusal ends the run.
      const RunOutcome out = runToEnd(engine, payloadFor());
      QVERIFY2(out.failure, c.name);
      QVERIFY2(out.failure->message.startsWith(QStringLiteral("The solver worker sent a malformed message (") + c.text),
               qPrintable(out.failure->message));
      QVERIFY2(!peakMemoryIsTheProgramsOwn() || memory.growth() < 32 * 1024 * 1024,
               qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": %1 MiB").arg(memory.growth() >> 20)));
      // The hostile worker is ended; a fresh one waits for the next run.
      QCOMPARE(childrenSettledAt(1), 1);
      QCOMPARE(engine.singleRunWorkersStarted(), std::uint64_t{2});
    }
  }

  // Worker streams that are well-formed but hostile: a result header as
  // long as its job allows with no body behind it, counts beyond the job,
  // results holding values that are not numbers, a flood of progress
  // messages and an error text of 64 KiB. Memory follows what arrives, not
  // what a header says; a result that is not a number fails the run naming
  // it; the flood reaches the window as at most a thousand progress signals;
  // the text shown is a few KiB.
  void hostileWorkerStreamsAreBounded() {
    QTemporaryDir dir;
    const RunInputPtr input = payloadFor();
    const ResultCounts limit = wp::resultLimitOf(wp::ResultDetail::full, {input});
    auto header = [](char tag, std::uint64_t n) {
      const wp::HeaderBytes h = wp::encodeHeader(tag, n);
      return std::string(h.data(), h.size());
    };
    // A small result, finite but for what `spoil` changes.
    auto resultWith = [](const std::function<void(SimulationResult&)>& spoil) {
      SimulationResult r;
      for (auto* v :
           {&r.waveforms.angleElecRad, &r.waveforms.timeS, &r.waveforms.torqueNm, &r.waveforms.fluxAWb,
            &r.waveforms.fluxBWb, &r.waveforms.fluxCWb, &r.waveforms.emfAV, &r.waveforms.emfBV, &r.waveforms.emfCV})
        *v = {0.0, 1.0};
      spoil(r);
      return wp::frame(wp::kCounts, wp::encodeCounts(resultCounts(r))) + wp::frame(wp::kResult, encodeResult(r));
    };
    constexpr int kFlood = 200000;
    std::string flood;
    for (int i = 1; i <= kFlood; ++i) flood += wp::frame(wp::kProgress, wp::encodeProgress(double(i) / kFlood));
    const std::string longText(64 * 1024, 'x');
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
      const char* name;
      std::string stream;
      const char* failure;      // the start of the run's failure text
      std::size_t maxProgress;  // progress signals at most
      qint64 maxGrowth;         // peak memory growth at most
      bool cut = false;         // the text shown is cut, the whole one logged
    };
    const Case cases[] = {
        {"a header as long as the job allows, no body",
         wp::frame(wp::kCounts, wp::encodeCounts(limit)) +
             header(wp::kResult, static_cast<std::uint64_t>(maxEncodedResultBytes(limit))) + std::string(4096, 'b'),
         "The solver stopped without a result (exit code 0). It left a message cut short", 0, 32 << 20},
        {"counts beyond the job",
         wp::frame(wp::kCounts, wp::encodeCounts({limit.nodes + 1, limit.elems, limit.steps, 0, 0})) +
             header(wp::kResult, 1 << 20),
         "The solver worker sent a malformed message (result counts beyond its job", 0, 32 << 20},
        {"a torque that is not a number", resultWith([&](SimulationResult& r) { r.waveforms.torqueNm[1] = nan; }),
         "The solver's result is not a number: the torque", 0, 32 << 20},
        {"an infinite mean torque", resultWith([&](SimulationResult& r) { r.summary.avgTorqueNm = inf; }),
         "The solver's result is not a number: summary figure 1 of 40", 0, 32 << 20},
        {"a progress flood", flood + wp::frame(wp::kError, "flooded"), "flooded", 1001, 64 << 20},
        {"an error text of 64 KiB", wp::frame(wp::kError, longText), "xxxx", 0, 32 << 20, true},
    };
    int i = 0;
    for (const Case& c : cases) {
      const QString file = dir.filePath(QStringLiteral("stream%1").arg(i));
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      QCOMPARE(out.write(c.stream.data(), qint64(c.stream.size())), qint64(c.stream.size()));
      out.close();
      LocalEngine engine(script(dir, QString("s%1").arg(i++), "head -c 1 > /dev/null; cat '" + file.toUtf8() + "'"));
      if (c.cut)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^The solver worker's whole message: x+$")));
      PeakMemory memory;
      const RunOutcome run = runToEnd(engine, input);
      QVERIFY2(run.failure && !run.result, c.name);
      const QString& text = run.failure->message;
      qInfo("%s: %lld KiB peak growth, %zu progress signals, %lld characters shown", c.name,
            static_cast<long long>(memory.growth() >> 10), run.progress.size(), static_cast<long long>(text.size()));
      QVERIFY2(text.startsWith(QString::fromLatin1(c.failure)), qPrintable(QString::fromLatin1(c.name) + ": " + text));
      QVERIFY2(text.toUtf8().size() <= qsizetype(wp::kMaxShownErrorBytes) + 128, c.name);
      QVERIFY2(run.progress.size() <= c.maxProgress, c.name);
      if (c.maxProgress > 0) QCOMPARE(run.progress.back(), 1.0);
      QVERIFY2(!peakMemoryIsTheProgramsOwn() || memory.growth() < c.maxGrowth,
               qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": %1 MiB").arg(memory.growth() >> 20)));
    }
  }

  // Each cancel ends the worker of its run at once and leaves one fresh
  // worker for the next run, which takes it: repeated Run/Cancel piles
  // nothing up, counted in processes.
  void cancelStopsTheWorkerAtOnce() {
    QTemporaryDir dir;
    // A worker that reports once and then computes forever.
    const QString busy = script(dir, "busy",
                                "head -c 1 > /dev/null; printf 'P\\010\\000\\000\\000\\000\\000\\000\\000"
                                "\\000\\000\\000\\000\\000\\000\\340\\077'; while :; do :; done");
    SimulationCancelNotifier flag;
    auto engine = std::make_shared<LocalEngine>(busy);
    SimulationController controller(
        {&flag, [engine] { return engine; }, [] { return payloadFor(); }, [] { return QString(); }});
    for (int round = 0; round < 5; ++round) {
      controller.run();
      QTRY_COMPARE_WITH_TIMEOUT(controller.value().progress, 0.5, 60000);
      const std::vector<int> running = corvane::testing::childPids();
      QCOMPARE(running.size(), std::size_t{1});
      controller.cancel();
      QCOMPARE(controller.value().phase, RunPhase::cancelled);
      QCOMPARE(childrenSettledAt(1), 1);
      QVERIFY(ended(running[0]));
      // One start per round: the first run's own, then the replacement each
      // cancel leaves behind, which the next round's run takes.
      QCOMPARE(engine->singleRunWorkersStarted(), std::uint64_t(round + 2));
    }
    controller.run();
    QTRY_COMPARE_WITH_TIMEOUT(controller.value().progress, 0.5, 60000);
    const int running = corvane::testing::childPids().at(0);
    controller.reset();
    QCOMPARE(controller.value().phase, RunPhase::idle);
    QCOMPARE(childrenSettledAt(1), 1);
    QVERIFY(ended(running));
    QCoreApplication::processEvents();
    QCOMPARE(controller.value().phase, RunPhase::idle);
  }

  // A cancelled real run ends its solver process; the fresh worker left
  // behind gives the next run its result. The cancelled run is one of many
  // seconds (a fine mesh over many steps), so that it is still solving when
  // its first progress is seen, however fast the machine; the next is coarse.
  void cancellingARealRunEndsTheSolver() {
    SimulationCancelNotifier flag;
    auto engine = std::make_shared<LocalEngine>();
    const MeshOptions longRun =
        MeshOptions{}.copyWith({.radialLayers = 64, .angularDivisions = 240, .rotorSteps = 120});
    auto longNext = std::make_shared<bool>(true);
    SimulationController controller({&flag, [engine] { return engine; },
                                     [longNext, longRun] { return payloadFor({}, {}, *longNext ? longRun : kCoarse); },
                                     [] { return QString(); }});
    controller.run();
    QTRY_VERIFY_WITH_TIMEOUT(controller.value().progress > 0.0, 60000);
    const std::vector<int> solving = corvane::testing::childPids();
    QCOMPARE(solving.size(), std::size_t{1});
    controller.cancel();
    QCOMPARE(controller.value().phase, RunPhase::cancelled);
    QCOMPARE(childrenSettledAt(1), 1);
    QVERIFY(ended(solving[0]));  // the solver's process, its CPU time and memory are gone
    QVERIFY(engine->hasIdleSingleRunWorker());
    *longNext = false;
    controller.run();
    QTRY_VERIFY_WITH_TIMEOUT(controller.value().phase != RunPhase::running, 120000);
    QCOMPARE(controller.value().phase, RunPhase::done);
    QVERIFY(controller.value().result);
    QCOMPARE(engine->singleRunWorkersStarted(), std::uint64_t{2});
    QCOMPARE(childrenSettledAt(1), 1);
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
    // The worker left mid-job is ended; a fresh one waits.
    QCOMPARE(childrenSettledAt(1), 1);
    QCOMPARE(engine.singleRunWorkersStarted(), std::uint64_t{2});
  }

  // The single runs' worker is started once and kept: warmed up ahead, taken
  // by the first run, kept by every run that ends with a result or with the
  // solver's own error text, and ended with the engine. Every run that
  // follows another gives the result of a run in a worker of its own, bit
  // for bit.
  void singleRunsReuseTheWarmWorker() {
    const RunInputPtr coarse = payloadFor({}, {}, kCoarse);
    const RunInputPtr rejected = payloadFor({}, {}, MeshOptions{}.copyWith({.rotorSteps = 2000000000}));
    std::string cold;
    {
      LocalEngine fresh;  // the worker of a single run, started for it
      const RunOutcome out = runToEnd(fresh, coarse);
      QVERIFY2(out.result, out.failure ? qPrintable(out.failure->message) : "no result");
      cold = encodeResult(*out.result);
    }
    QCOMPARE(childrenSettledAt(0), 0);
    {
      LocalEngine engine;
      engine.warmUp();
      const std::vector<int> warm = corvane::testing::childPids();
      QCOMPARE(warm.size(), std::size_t{1});
      for (const RunInputPtr* payload : {&coarse, &rejected, &coarse, &coarse}) {
        const RunOutcome out = runToEnd(engine, *payload);
        if (payload == &rejected) {
          QVERIFY(out.failure);
          QCOMPARE(out.failure->message.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(kSolverRejectedMessage));
        } else {
          QVERIFY2(out.result, out.failure ? qPrintable(out.failure->message) : "no result");
          QVERIFY(encodeResult(*out.result) == cold);
        }
        QCOMPARE(corvane::testing::childPids(), warm);
      }
      QCOMPARE(engine.singleRunWorkersStarted(), std::uint64_t{1});
      engine.warmUp();  // one is kept already
      QCOMPARE(engine.singleRunWorkersStarted(), std::uint64_t{1});
    }
    QCOMPARE(childrenSettledAt(0), 0);
  }

  // On the default design a warm worker's result is the cold one's, every
  // byte of it.
  void warmWorkerGivesTheColdResult() {
    std::string cold;
    {
      LocalEngine fresh;
      const RunOutcome out = runToEnd(fresh, payloadFor());
      QVERIFY2(out.result, out.failure ? qPrintable(out.failure->message) : "no result");
      cold = encodeResult(*out.result);
    }
    LocalEngine engine;
    for (int run = 0; run < 2; ++run) {
      const RunOutcome out = runToEnd(engine, payloadFor());
      QVERIFY2(out.result, out.failure ? qPrintable(out.failure->message) : "no result");
      QVERIFY2(encodeResult(*out.result) == cold, qPrintable(QString::number(run)));
    }
    QCOMPARE(engine.singleRunWorkersStarted(), std::uint64_t{1});
  }

  // A single run and a sweep of the same engine side by side: cancelling the
  // single run ends its worker only.
  void cancellingASingleRunLeavesTheSweep() {
    QTemporaryDir dir;
    LocalEngine engine(script(dir, "busy", "head -c 1 > /dev/null; while :; do :; done"));
    SessionLog log;
    auto session = engine.openSweep(1, log.events());
    session->submit(0, {pointPayload(1000, 0, 10)});
    QTRY_COMPARE_WITH_TIMEOUT(livingChildren(), 1, 60000);
    const int sweeping = corvane::testing::childPids().at(0);
    bool cancelled = false;
    bool endedCancelled = false;
    auto run = engine.runWithProgress(
        payloadFor(), [](ResultPtr) {}, [&] { return cancelled; });
    QObject::connect(run.get(), &RunStream::failed,
                     [&](const RunFailure& f) { endedCancelled = f.kind == RunFailure::Kind::cancelled; });
    run->start();
    QCOMPARE(livingChildren(), 2);
    std::vector<int> single = corvane::testing::childPids();
    std::erase(single, sweeping);
    cancelled = true;
    run->checkCancelled();
    QVERIFY(endedCancelled);
    QCOMPARE(childrenSettledAt(2), 2);  // the sweep's worker and the fresh single-run worker
    QVERIFY(ended(single.at(0)));
    QVERIFY(!ended(sweeping));
    session->close();
    QCOMPARE(childrenSettledAt(1), 1);
    QCOMPARE(log.reports, 0);
  }

  // A job of several speeds at one current is one field solution, and every
  // speed's result is the separate run at that speed: every summary figure
  // and every waveform sample, with no mesh or field frames.
  void sweepJobSharesOneFieldAcrossSpeeds() {
    const std::vector<std::vector<RunInputPtr>> jobs = {
        {pointPayload(0, -5, 20), pointPayload(750, -5, 20), pointPayload(1500, -5, 20), pointPayload(6000, -5, 20)},
        {pointPayload(1000, 0, 35), pointPayload(3000, 0, 35)},
    };
    LocalEngine engine;
    SessionLog log;
    auto session = engine.openSweep(2, log.events());
    for (std::size_t j = 0; j < jobs.size(); ++j) session->submit(j, jobs[j]);
    QVERIFY(log.waitFor(6));
    QVERIFY(log.failed.empty());
    QCOMPARE(engine.sweepFieldSolves(), std::uint64_t{2});
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      for (std::size_t k = 0; k < jobs[j].size(); ++k) {
        const QString where = QStringLiteral("job %1 point %2").arg(j).arg(k);
        const ResultPtr shared = log.solved[std::pair{j, k}];
        QVERIFY2(shared, qPrintable(where));
        const RunOutcome separate = runToEnd(engine, jobs[j][k]);
        QVERIFY2(separate.result, separate.failure ? qPrintable(separate.failure->message) : "no result");
        // Byte for byte: every figure of the summary, its solve counts included.
        QVERIFY2(std::memcmp(&shared->summary, &separate.result->summary, sizeof shared->summary) == 0,
                 qPrintable(where));
        const Waveforms& a = shared->waveforms;
        const Waveforms& b = separate.result->waveforms;
        for (auto field : {&Waveforms::angleElecRad, &Waveforms::timeS, &Waveforms::torqueNm, &Waveforms::mechTorqueNm,
                           &Waveforms::fluxAWb, &Waveforms::fluxBWb, &Waveforms::fluxCWb, &Waveforms::emfAV,
                           &Waveforms::emfBV, &Waveforms::emfCV}) {
          QVERIFY2(a.*field == b.*field, qPrintable(where));
        }
        QCOMPARE(shared->parkGammaRad, separate.result->parkGammaRad);
        // The sweep's results carry the summary and the waveforms only.
        QVERIFY(shared->fieldFrames.empty() && !shared->sectorFieldFrames && shared->mesh.nElems == 0);
        QVERIFY(!shared->airgapAngleDeg && !separate.result->fieldFrames.empty());
      }
    }
    // The speed shows where it should: the EMF grows with it.
    const double slow = log.solved[{0, 1}]->summary.rmsBackEmfLineV;
    const double fast = log.solved[{0, 3}]->summary.rmsBackEmfLineV;
    QVERIFY(fast > 2 * slow);
    session->close();
    QCOMPARE(childrenSettledAt(1), 1);  // the single runs' worker stays
  }

  // A job of several currents is one series of the solver: one field
  // solution per current, its first current's points the separate runs
  // byte for byte and the later currents' within the Newton tolerance, and
  // the worker tells the job's progress, rising to 1, before its points.
  void sweepJobOfSeveralCurrentsIsOneSeries() {
    const std::vector<RunInputPtr> job = {pointPayload(1000, 0, 10), pointPayload(1000, -5, 20),
                                          pointPayload(3000, 0, 10), pointPayload(2000, -10, 30)};
    const bool exact[] = {true, false, true, false};
    LocalEngine engine;
    SessionLog log;
    auto session = engine.openSweep(1, log.events());
    session->submit(0, job);
    QVERIFY(log.waitFor(4));
    QVERIFY(log.failed.empty());
    QCOMPARE(engine.sweepFieldSolves(), std::uint64_t{3});
    const std::vector<double>& told = log.progress[0];
    QVERIFY(!told.empty());
    QVERIFY(std::is_sorted(told.begin(), told.end()));
    QCOMPARE(told.back(), 1.0);
    for (std::size_t k = 0; k < job.size(); ++k) {
      const QString where = QStringLiteral("point %1").arg(k);
      const ResultPtr shared = log.solved[std::pair{std::size_t{0}, k}];
      QVERIFY2(shared, qPrintable(where));
      const RunOutcome separate = runToEnd(engine, job[k]);
      QVERIFY2(separate.result, separate.failure ? qPrintable(separate.failure->message) : "no result");
      if (exact[k]) {
        QVERIFY2(std::memcmp(&shared->summary, &separate.result->summary, sizeof shared->summary) == 0,
                 qPrintable(where));
        continue;
      }
      // The Newton test's 1e-4 of the field, a few times over in the
      // torque and the flux linkages.
      const double torque = separate.result->summary.avgTorqueNm;
      QVERIFY2(std::fabs(shared->summary.avgTorqueNm - torque) <= 1e-3 * std::fabs(torque), qPrintable(where));
      const double emf = separate.result->summary.rmsBackEmfLineV;
      QVERIFY2(std::fabs(shared->summary.rmsBackEmfLineV - emf) <= 1e-3 * std::fabs(emf), qPrintable(where));
    }
    session->close();
  }

  // A sweep's worker takes one job after another in the same process, on
  // its share of the cores and below the application's priority.
  void sweepWorkersStayAndShareTheCores() {
    const int cores = std::max(1, QThread::idealThreadCount());
    LocalEngine engine;
    SessionLog log;
    auto session = engine.openSweep(2, log.events());
    session->submit(0, {pointPayload(1000, 0, 10)});
    QVERIFY(log.waitFor(1));
    const std::vector<int> first = corvane::testing::childPids();
    QCOMPARE(first.size(), std::size_t{1});
    session->submit(1, {pointPayload(1000, 0, 30), pointPayload(2000, 0, 30)});
    QVERIFY(log.waitFor(3));
    QVERIFY(log.failed.empty());
    QCOMPARE(corvane::testing::childPids(), first);  // the same worker, started once
    const QStringList args = commandLine(first[0]);
    const int threads = args.value(args.indexOf("--threads") + 1).toInt();
    QCOMPARE(threads, std::max(1, cores / 2));
    QVERIFY(args.contains("--low-priority"));
    const int own = procStatField(getpid(), 19).toInt();
    const int worker = procStatField(first[0], 19).toInt();
    QVERIFY2(worker > own || worker == 19, qPrintable(QStringLiteral("nice %1 against %2").arg(worker).arg(own)));
    session->close();
    QCOMPARE(childrenSettledAt(0), 0);
  }

  // Closing ends every worker at once and reports nothing more; aborting a
  // job ends its worker only.
  void closingAndAbortingEndWorkersAtOnce() {
    QTemporaryDir dir;
    LocalEngine engine(script(dir, "busy", "head -c 1 > /dev/null; while :; do :; done"));
    SessionLog log;
    auto session = engine.openSweep(3, log.events());
    for (std::size_t j = 0; j < 3; ++j) session->submit(j, {pointPayload(1000, 0, 10.0 + j)});
    QTRY_COMPARE_WITH_TIMEOUT(livingChildren(), 3, 60000);
    session->abort(1);
    QCOMPARE(childrenSettledAt(2), 2);
    session->close();
    QCOMPARE(childrenSettledAt(0), 0);
    QCoreApplication::processEvents();
    QCOMPARE(log.reports, 0);
  }

  // A sweep starts a job on every worker at once, and a job of series holds
  // hundreds of points: their frames are encoded and written one job a turn
  // of the event loop, never all within one.
  void jobFramesAreWrittenOneATurn() {
    QTemporaryDir dir;
    LocalEngine engine(script(dir, "idle", "exec sleep 60"));
    SessionLog log;
    auto session = engine.openSweep(3, log.events());
    for (std::size_t j = 0; j < 3; ++j) session->submit(j, {pointPayload(1000, 0, 10.0 + j)});
    QCOMPARE(engine.sweepJobFramesWritten(), std::uint64_t{0});
    std::uint64_t before = 0;
    for (int turn = 0; turn < 1000 && engine.sweepJobFramesWritten() < 3; ++turn) {
      QCoreApplication::processEvents();
      QVERIFY(engine.sweepJobFramesWritten() - before <= 1);
      before = engine.sweepJobFramesWritten();
    }
    QCOMPARE(engine.sweepJobFramesWritten(), std::uint64_t{3});
    session->close();
  }

  // A worker that breaks fails every point of its job with its text, once
  // each; the next job gets a fresh worker.
  void brokenSweepWorkersFailTheirPoints() {
    QTemporaryDir dir;
    struct Case {
      const char* body;
      const char* text;
    };
    const Case cases[] = {
        {"kill -SEGV $$", "crashed"},
        {"head -c 1 > /dev/null; exit 3", "exit code 3"},
        {"head -c 1 > /dev/null; printf 'R\\377\\377\\377\\377\\377\\377\\377\\177'; cat /dev/zero",
         "a result without its counts"},
    };
    int i = 0;
    for (const Case& c : cases) {
      LocalEngine engine(script(dir, QString("s%1").arg(i++), c.body));
      SessionLog log;
      auto session = engine.openSweep(1, log.events());
      session->submit(0, {pointPayload(1000, 0, 10), pointPayload(2000, 0, 10)});
      QVERIFY2(log.waitFor(2), c.body);
      session->submit(1, {pointPayload(1000, 0, 20)});
      QVERIFY2(log.waitFor(3), c.body);
      QCOMPARE(log.failed.size(), std::size_t{3});
      for (const auto& [where, failure] : log.failed) {
        QVERIFY2(failure.message.contains(c.text), qPrintable(failure.message));
      }
      QCOMPARE(childrenSettledAt(0), 0);
    }
  }

  // A worker ends with the application: when its input closes (everywhere)
  // and when its parent dies with the input still held open elsewhere (the
  // parent-death signal).
  void workersEndWithTheApplication() {
    QProcess direct;
    direct.start(LocalEngine::defaultWorkerProgram(), {QStringLiteral("--low-priority")});
    QVERIFY(direct.waitForStarted(60000));
    direct.closeWriteChannel();
    QVERIFY(direct.waitForFinished(60000));
    QCOMPARE(direct.exitStatus(), QProcess::NormalExit);

    // A stand-in parent that starts the worker with its input on a pipe whose
    // other end this test holds open, so that only the parent's death ends it.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("input"));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    const int held = open(fifo.constData(), O_RDWR);
    QVERIFY(held >= 0);
    QProcess parent;
    parent.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("\"$0\" < \"$1\" & echo $!; exec sleep 600"),
                  LocalEngine::defaultWorkerProgram(), QString::fromLocal8Bit(fifo)});
    QVERIFY(parent.waitForStarted(60000));
    QVERIFY(parent.waitForReadyRead(60000));
    const int pid = parent.readLine().trimmed().toInt();
    QVERIFY(pid > 0);
    // Set up once its input is being read, on a thread of its own.
    QTRY_VERIFY_WITH_TIMEOUT(threadCount(pid) >= 2, 60000);
    QVERIFY(!ended(pid));
    parent.kill();
    QVERIFY(parent.waitForFinished(60000));
    QElapsedTimer t;
    t.start();
    while (!ended(pid) && t.elapsed() < 60000) QTest::qWait(20);
    const bool gone = ended(pid);
    if (!gone) kill(pid, SIGKILL);
    close(held);
    QVERIFY(gone);
  }
};

CORVANE_GUILESS_TEST_CLASS(LocalEngineTest)

}  // namespace
}  // namespace local_engine_test
#include "local_engine_test.moc"
