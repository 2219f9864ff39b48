// The Performance screen's Export page: its buttons need a map and fields,
// the chips, the exports through a scripted file dialog (written,
// cancelled, a target that cannot be written), an image that does not
// encode, and an export that ends after the page has gone.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include "support/performance_fixture.h"
#include "screens/performance/action_button.h"
#include "screens/performance/export_page.h"
#include "screens/performance/linear_progress.h"
#include "services/state_error.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"

namespace export_page_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using Fixture = PerformanceFixture;

class ExportPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void exportButtonsNeedAMapAndFields() {
    Fixture f;
    ExportPage& e = f.exports();
    QCOMPARE(e.subtitle(), QStringLiteral("Run Solve on Drive first"));
    QVERIFY(!e.csvButton()->isEnabled() && !e.imagesButton()->isEnabled());
    f.run().set(doneWith(smallMap()));
    QCOMPARE(e.subtitle(), QStringLiteral("20 map points"));
    QVERIFY(e.csvButton()->isEnabled() && e.imagesButton()->isEnabled());
    QTest::mouseClick(e.noneButton(), Qt::LeftButton);
    QVERIFY(f.state.run.performance.performanceExportFieldsProvider.value().empty());
    QVERIFY(!e.csvButton()->isEnabled() && !e.imagesButton()->isEnabled());
    for (Chip* chip : e.chips()) QVERIFY(!chip->isSelected());
    QTest::mouseClick(e.allButton(), Qt::LeftButton);
    const PerformanceMapFieldList all(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields));
    QCOMPARE(f.state.run.performance.performanceExportFieldsProvider.value(), all);
    for (Chip* chip : e.chips()) QVERIFY(chip->isSelected());
    // Deselecting keeps the order of the rest.
    QTest::mouseClick(e.chips()[0], Qt::LeftButton);
    QCOMPARE(f.state.run.performance.performanceExportFieldsProvider.value(),
             PerformanceMapFieldList(all.begin() + 1, all.end()));
  }

  void exportsThroughTheSaveDialog() {
    Fixture f;
    ExportPage& e = f.exports();
    f.run().set(doneWith(smallMap()));
    // "None", then Core loss and Efficiency, in that order; no chip moves or
    // changes its size as they are toggled, so each click lands on its chip.
    auto rects = [&e] {
      QCoreApplication::processEvents();
      std::vector<QRect> r;
      for (const Chip* c : e.chips()) r.push_back(c->geometry());
      return r;
    };
    const std::vector<QRect> allSelected = rects();
    QTest::mouseClick(e.noneButton(), Qt::LeftButton);
    QCOMPARE(rects(), allSelected);
    QTest::mouseClick(e.chips()[6], Qt::LeftButton);
    QCOMPARE(rects(), allSelected);
    QTest::mouseClick(e.chips()[0], Qt::LeftButton);
    QCOMPARE(rects(), allSelected);
    QCOMPARE(f.state.run.performance.performanceExportFieldsProvider.value(),
             (PerformanceMapFieldList{PerformanceMapField::coreLoss, PerformanceMapField::efficiency}));

    // The CSV, written.
    f.dialogs.answers = {f.path("map.csv")};
    QTest::mouseClick(e.csvButton(), Qt::LeftButton);
    QVERIFY(e.isBusy());
    QVERIFY(!e.csvButton()->isEnabled() && !e.imagesButton()->isEnabled() && !e.busyBar()->isHidden());
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(f.dialogs.asked.back().request.suggestedName, QStringLiteral("performance_map.csv"));
    const QList<QByteArray> lines = readAll(f.path("map.csv")).split('\n');
    QCOMPARE(lines.value(0), QByteArray("speed_rpm,torque_nm,core_loss_w,efficiency_pct"));
    QCOMPARE(lines.value(1), QByteArray("1000.0,5.0,10.0,85.0"));
    QCOMPARE(lines.size(), 22);  // header, 20 points, the empty piece after the last line feed
    QCOMPARE(snackText(f.screen), QStringLiteral("CSV exported"));
    QVERIFY(e.busyBar()->isHidden() && e.csvButton()->isEnabled());

    // The CSV, dialog closed without a choice: no success message.
    SnackBar::current(f.screen)->hide();
    QTest::mouseClick(e.csvButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(snackText(f.screen), QString());

    // The images: one folder dialog, every chosen map written into it under
    // its own name, and the message counts the files.
    f.dialogs.asked.clear();
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("maps")));
    f.dialogs.answers = {f.path("maps")};
    QTest::mouseClick(e.imagesButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
    QVERIFY(f.dialogs.asked[0].folder);
    QCOMPARE(QImage::fromData(readAll(f.path("maps/map_core_loss_w.png")), "PNG").size(), QSize(1024, 768));
    QCOMPARE(QImage::fromData(readAll(f.path("maps/map_efficiency_pct.png")), "PNG").size(), QSize(1024, 768));
    QCOMPARE(snackText(f.screen), QStringLiteral("2 map images exported"));
    // The folder dialog closed without a choice: nothing written, nothing said.
    SnackBar::current(f.screen)->hide();
    f.dialogs.asked.clear();
    QTest::mouseClick(e.imagesButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
    QCOMPARE(snackText(f.screen), QString());

    // A target that cannot be written (a folder of that name): the error
    // names the file, and what was there stays.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("kept.csv")));
    QFile inside(f.path("kept.csv/old.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("old");
    inside.close();
    f.dialogs.answers = {f.path("kept.csv")};
    QTest::mouseClick(e.csvButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QVERIFY2(snackText(f.screen).contains(QStringLiteral("kept.csv")), qPrintable(snackText(f.screen)));
    QVERIFY(QFileInfo(f.path("kept.csv")).isDir());
    QCOMPARE(readAll(f.path("kept.csv/old.txt")), QByteArray("old"));
  }

  void imageThatDoesNotEncodeOpensNoDialog() {
    Fixture f;
    ExportPage& e = f.exports();
    f.run().set(doneWith(smallMap()));
    int rendered = 0;
    e.setRenderer([&](PerformanceMapField, const MapPointList&, const QString&) -> QByteArray {
      if (++rendered == 2) throw StateError("PNG encode failed");
      return QByteArray("png");
    });
    QTest::mouseClick(e.imagesButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(rendered, 2);
    QVERIFY(f.dialogs.asked.empty());
    QCOMPARE(snackText(f.screen), QStringLiteral("Bad state: PNG encode failed"));
    QVERIFY(e.imagesButton()->isEnabled());
  }

  void exportEndingAfterThePageHasGoneDoesNothing() {
    auto f = std::make_unique<Fixture>();
    f->run().set(doneWith(smallMap()));
    f->dialogs.answers = {f->path("late.csv")};
    QTest::mouseClick(f->exports().csvButton(), Qt::LeftButton);
    delete f->screen;  // the dialog answers later
    QTest::qWait(20);
    QCOMPARE(snackText(&f->window), QString());
    QVERIFY(QFile::exists(f->path("late.csv")));
  }
};

CORVANE_TEST_CLASS(ExportPageTest)

}  // namespace
}  // namespace export_page_test
#include "export_page_test.moc"
