// The worker's points of one job without the solver: a point whose input
// cannot be read fails alone, in point order, without a solve. (Which inputs
// share a field is the run input's own test.)
#include <QTest>

#include "logic/run_input.h"
#include "services/run_points.h"

using namespace corvane;

class RunPointsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void unreadablePointsFailAloneInOrder() {
    Json noSlots = RunInput::of({}).toJson();
    noSlots["geometry"].erase("slots");
    Json noMesh = RunInput::of({}).toJson();
    noMesh.erase("mesh");
    std::vector<std::pair<std::size_t, PointOutcome>> delivered;
    int solves = 0;
    runNativePoints(
        {noSlots, noMesh}, worker_protocol::ResultDetail::summaryAndWaveforms, {}, [&] { ++solves; },
        [&](std::size_t k, PointOutcome o) { delivered.emplace_back(k, std::move(o)); });
    QCOMPARE(solves, 0);
    QCOMPARE(delivered.size(), std::size_t{2});
    QCOMPARE(delivered[0].first, std::size_t{0});
    QCOMPARE(delivered[1].first, std::size_t{1});
    QVERIFY(!delivered[0].second.result && !delivered[1].second.result);
    QVERIFY2(QString::fromStdString(delivered[0].second.error).contains("slots"), delivered[0].second.error.c_str());
    QVERIFY2(QString::fromStdString(delivered[1].second.error).contains("mesh"), delivered[1].second.error.c_str());
  }
};

QTEST_GUILESS_MAIN(RunPointsTest)
#include "run_points_test.moc"
