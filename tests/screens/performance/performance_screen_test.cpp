// The Performance destination across its pages: a failed sweep that keeps
// its text and map, the confirmed Cancel, the switch to the Map page while
// another destination is shown, an end-to-end sweep on the local engine, and
// screenshots of every state in both themes and layouts.
#include <deque>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/dialog_env.h"
#include <QTimer>

#include "support/performance_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/performance/action_button.h"
#include "screens/performance/cancel_sweep_dialog.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/export_page.h"
#include "screens/performance/linear_progress.h"
#include "screens/performance/performance_screen.h"
#include "screens/performance/range_fields.h"
#include "screens/performance/result_page.h"
#include "support/test_class.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"
#include "services/local_engine.h"
#include "services/state_error.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/charts/contour_map_painter.h"
#include "widgets/painters/field_image.h"
#include "widgets/painters/image_render.h"
#include "widgets/chrome/snack_bar.h"

namespace performance_screen_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using Fixture = PerformanceFixture;

// The screen inside the main window, themed as the application themes it.
struct AppFixture {
  // Members are built in the order they are declared and destroyed in reverse, so the environment
  // must come first: the window is built on its state and the fixture on the environment itself,
  // and neither may outlive it.
  PerformanceEnv env;
  CorvaneApp app{env.state};
  Fixture fixture{env};

  // The theme is set in the state before the window is shown, and the tab is chosen once the
  // window exists. WA_DontShowOnScreen lets show() lay the widgets out without a window appearing
  // on the desktop.
  AppFixture(QSize size, ThemeMode mode) {
    env.state.session.themeModeProvider.set(mode);
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(size);
    app.show();
    app.home()->setTabIndex(HomeScreen::kPerformanceTab);
    // Posted layout and show events are run here, so the page has its size before a test reads
    // widths or clicks at a place computed from them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The shared helpers of the fixture work through its screen pointer. Pointing it at the page
    // inside this window makes drive(), exports() and the rest act on what the screenshots render.
    // The cast gives null if that tab holds another kind of widget.
    fixture.screen = qobject_cast<PerformanceScreen*>(app.home()->pages()->widget(HomeScreen::kPerformanceTab));
  }
};

class PerformanceScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }
  // Qt Test calls this after every test function, also after a failed one. The palette is global
  // and several tests end on the light one, so without this the next test's colour checks would
  // depend on the order of the tests.
  void cleanup() {
    AppColors::setPalette(AppPalette::dark());
    QCoreApplication::processEvents();
  }

  // A point that fails ends the sweep with its text in the danger colour,
  // the points solved before it stay on the map, and the next Solve clears
  // the text.
  void failedSweepKeepsItsTextAndMap() {
    Fixture f;
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    // One point is solved with a real torque before the failure, so that the error has a non-empty
    // map to keep; the checks below on the map, the painter and the Export subtitle rest on it.
    SimulationResult solved;
    solved.summary.avgTorqueNm = 5.0;
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>(solved));
    f.runner->last->endWith(RunFailure::error(QStringLiteral("Solver diverged")));
    QCOMPARE(f.run().value().phase, PerfRunPhase::error);
    QCOMPARE(f.drive().outcomeLabel()->text(), QStringLiteral("Solver diverged"));
    QVERIFY(!f.drive().outcomeLabel()->isHidden());
    QCOMPARE(f.drive().outcomeLabel()->palette().color(QPalette::WindowText), AppColors::danger());
    // A failed sweep leaves the user on the Drive page, where its text is; the move to the Map
    // page belongs to a sweep that completes.
    QCOMPARE(f.screen->page(), PerformancePage::drive);
    QVERIFY(!f.screen->currentMap()->empty());
    QCOMPARE(f.screen->resultPage()->map()->painter()->points()->size(), f.run().value().map.size());
    QCOMPARE(f.exports().subtitle(), QStringLiteral("%1 map points").arg(f.run().value().map.size()));
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::running);
    QVERIFY(f.drive().outcomeLabel()->isHidden());
  }

  // One sweep runs through the whole test. The question is opened once for each way of declining
  // and the sweep must still be running after it; only then is it confirmed. The order matters, as
  // a confirmed cancel ends the sweep the earlier answers need.
  void cancelAsksFirst() {
    Fixture f;
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::running);

    struct Answer {
      const char* name;
      std::function<void(CancelSweepDialog*)> give;
    };
    // Each answer gets a freshly opened question, so the focus one answer moves cannot help the
    // next. The names go into the failure messages, since the checks in the loop are shared by all
    // six.
    const Answer noes[] = {
        {"Esc", [](CancelSweepDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Cancel", [](CancelSweepDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }},
        {"outside", [](CancelSweepDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"Enter on Cancel",
         [](CancelSweepDialog* d) {
           d->cancelButton()->setFocus(Qt::TabFocusReason);
           QTest::keyClick(d->cancelButton(), Qt::Key_Return);
         }},
        // The question opens on "Cancel": an Enter keeps the sweep.
        {"Enter as it opens",
         [](CancelSweepDialog* d) {
           // A QVERIFY inside the lambda would return from the lambda alone and the test would go
           // on, so a wrong first focus stops the program instead. QWidget::focusWidget() tells
           // which child would have the focus even while the window is not active.
           if (d->focusWidget() != d->cancelButton()) qFatal("the question opened elsewhere");
           QTest::keyClick(d->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
         }},
        {"Enter with nothing focused",
         [](CancelSweepDialog* d) {
           // Focus goes to the dialog itself, so the Enter reaches no button directly and the
           // dialog's own key handling has to treat it as a no.
           d->setFocus(Qt::OtherFocusReason);
           QTest::keyClick(d, Qt::Key_Return);
         }},
    };
    for (const Answer& a : noes) {
      QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
      CancelSweepDialog* dialog = f.screen->cancelDialog();
      QVERIFY2(dialog && dialog->isVisible(), a.name);
      a.give(dialog);
      QCoreApplication::processEvents();
      // Either outcome counts as closed: the screen has let go of the dialog, or still holds it
      // but hidden. The events processed just before give a deferred close the time to happen.
      QVERIFY2(!f.screen->cancelDialog() || !f.screen->cancelDialog()->isVisible(), a.name);
      QVERIFY2(f.run().value().phase == PerfRunPhase::running, a.name);
    }

    f.runner->last->deliverResult(std::make_shared<const SimulationResult>());  // one point solved
    QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
    // Enter on "Confirm", once it has the focus, stops the sweep.
    CancelSweepDialog* dialog = f.screen->cancelDialog();
    dialog->confirmButton()->setFocus(Qt::TabFocusReason);
    // The key goes to whichever widget the dialog says has the focus, not to the button by name,
    // so this also proves that "Confirm" took it. Key_Enter with KeypadModifier is the Enter of
    // the numeric keypad; Return is covered by the answers above.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.run().value().phase, PerfRunPhase::cancelled);
    QCOMPARE(f.screen->page(), PerformancePage::drive);  // no switch after a cancel
    QCOMPARE(f.drive().outcomeLabel()->text(), kSolveCancelledText);
    QVERIFY(f.drive().cancelButton()->isHidden());
    // The Map page shows the counts of the partial map.
    QLabel* caption = f.screen->resultPage()->caption();
    QVERIFY(!caption->isHidden());
    QCOMPARE(caption->text(), performanceMapCaption(f.run().value()));
  }

  // The note's own form: counts grouped by thousands, only for a sweep that
  // ended early with what it solved.
  void partialMapNotes() {
    // The note is computed from the run state alone, so no screen or runner is needed. The small
    // map holds 20 points while done is 32, which shows that the count in the note comes from done
    // and not from the size of the map.
    PerformanceRunState s;
    s.done = 32;
    s.total = 1575;
    s.map = smallMap();
    struct Case {
      PerfRunPhase phase;
      bool withMap;
      QString note;
    };
    // A cancelled sweep has its note with or without a map, an error has one only if there is a
    // map to explain, and the done, running and idle phases have none.
    const Case cases[] = {
        {PerfRunPhase::cancelled, true, QStringLiteral("Cancelled after 32 of 1,575 points")},
        {PerfRunPhase::cancelled, false, QStringLiteral("Cancelled after 32 of 1,575 points")},
        {PerfRunPhase::error, true, QStringLiteral("Stopped by an error after 32 of 1,575 points")},
        {PerfRunPhase::error, false, QString()},
        {PerfRunPhase::done, true, QString()},
        {PerfRunPhase::running, false, QString()},
        {PerfRunPhase::idle, false, QString()},
    };
    for (const Case& c : cases) {
      // Each case works on a copy, because clearing the map in place would leave the later cases
      // without one.
      PerformanceRunState t = s;
      t.phase = c.phase;
      if (!c.withMap) t.map.clear();
      QCOMPARE(performanceMapNote(t), c.note);
    }
    // The edges of the count: zero solved points still give a note, and a total of seven digits
    // needs two separators.
    s.phase = PerfRunPhase::cancelled;
    s.done = 0;
    s.total = 1234567;
    QCOMPARE(performanceMapNote(s), QStringLiteral("Cancelled after 0 of 1,234,567 points"));
  }

  // After a complete map, a sweep cancelled part way shows the map of what it
  // solved, never the earlier one, and says on the map, in its images and in
  // its CSV that it is partial.
  void cancelledSweepMapSaysItIsPartial() {
    Fixture f;
    // A complete map is put in first, so that a screen which went on showing it after the cancel
    // would be caught by the comparison with smallMap() below.
    f.run().set(doneWith(smallMap()));
    QVERIFY(f.screen->resultPage()->map()->painter()->note().isEmpty());
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    for (int k = 0; k < 2; ++k) {
      SimulationResult solved;
      // The two points get different torques, 5 and 6 Nm, so they are distinct operating points on
      // the map.
      solved.summary.avgTorqueNm = 5.0 + k;
      f.runner->last->deliverResult(std::make_shared<const SimulationResult>(solved));
    }
    QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
    QTest::mouseClick(f.screen->cancelDialog()->confirmButton(), Qt::LeftButton);
    // A copy, not a reference: the checks on the painter, the CSV and the images all compare with
    // the run as it stood right after the cancel.
    const PerformanceRunState run = f.run().value();
    QCOMPARE(run.phase, PerfRunPhase::cancelled);
    QCOMPARE(run.done, 2);
    // More than 2, so the sweep was really cut short; less than 1000, because the expected note
    // below is built with a plain number, while the real one groups its digits by thousands.
    QVERIFY(run.total > 2 && run.total < 1000);
    QVERIFY(!run.map.empty());
    QVERIFY(run.map != smallMap());
    const QString note = QStringLiteral("Cancelled after 2 of %1 points").arg(run.total);
    const auto painter = f.screen->resultPage()->map()->painter();
    QCOMPARE(painter->note(), note);
    QCOMPARE(*painter->points(), run.map);

    // The map images carry the note where the screen has it.
    const MapPointList points = f.screen->currentMap();
    // The same map is rendered twice, with and without the note, so that any difference between
    // the two images comes from the note.
    const QImage with = QImage::fromData(renderContourMapPng(PerformanceMapField::efficiency, points, note), "PNG");
    const QImage without = QImage::fromData(renderContourMapPng(PerformanceMapField::efficiency, points), "PNG");
    // A painter with the same points, field and note, asked for its layout at the size of the PNG,
    // gives the note's place in image pixels. toAlignedRect() rounds outwards, so partly covered
    // pixels at the border count as part of the box.
    const ContourMapPainter big(points, PerformanceMapField::efficiency, QString(), std::nullopt, nullptr, note);
    const QRect box = big.noteRect(QSizeF(kContourPngWidth, kContourPngHeight)).toAlignedRect();
    // Guards the comparison that follows: QImage::copy() takes the whole image when given a null
    // rectangle, and the check would then no longer be about the note's own place.
    QVERIFY(box.width() > 100);
    QVERIFY(with.copy(box) != without.copy(box));
    // A strip 200 pixels wide, starting just past the right edge of the note and reaching down to
    // its bottom, must be identical in both images: the note neither spills over nor moves what is
    // drawn beside it.
    QCOMPARE(with.copy(QRect(box.right() + 4, 0, 200, box.bottom())),
             without.copy(QRect(box.right() + 4, 0, 200, box.bottom())));

    // The CSV says it in a comment line before its usual header.
    f.screen->setPage(PerformancePage::export_);
    // The scripted dialog takes its answer from this list, so it has to be filled before the click
    // that opens the dialog.
    f.dialogs.answers = {f.path("map.csv")};
    QTest::mouseClick(f.exports().csvButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !f.exports().isBusy(); }, 60000));
    QFile csv(f.path("map.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // Then the d-axis current's sign, with the id column among those exported.
    QCOMPARE(lines.value(0), "# " + note.toUtf8());
    QVERIFY(lines.value(1).startsWith("# id_a: "));
    QVERIFY(lines.value(2).startsWith("speed_rpm,torque_nm,"));
    // Four pieces beyond the points: the note, the id_a comment, the column header and the empty
    // piece after the last line feed. A map of 2 points would thus split into 6 pieces.
    QCOMPARE(lines.size(), static_cast<qsizetype>(run.map.size()) + 4);
    QVERIFY(QDir().mkpath(f.path("maps")));
    f.dialogs.answers = {f.path("maps")};
    // With a single field chosen, the folder gets the one image that is compared below.
    f.state.run.performance.performanceExportFieldsProvider.set({PerformanceMapField::efficiency});
    QTest::mouseClick(f.exports().imagesButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !f.exports().isBusy(); }, 60000));
    QFile png(f.path("maps/map_efficiency_pct.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    // Decoded pixels are compared, not file bytes. Equality with the image rendered above shows
    // that the page hands both the partial map and its note to the renderer.
    QCOMPARE(QImage::fromData(png.readAll(), "PNG"), with);
  }

  // The question goes away by itself when the sweep ends before it is
  // answered, and nothing is cancelled by it.
  void cancelQuestionClosesWhenTheSweepEndsFirst() {
    Fixture f;
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
    // A QPointer turns null when the dialog is deleted, so the check after the sweep may look at
    // it whether the screen deleted or only hid the question.
    QPointer<CancelSweepDialog> dialog = f.screen->cancelDialog();
    QVERIFY(dialog && dialog->isVisible());
    const int total = f.run().value().total;
    // The points are fed one at a time to the runner's current run, read anew on each turn. The
    // total bounds the loop, so a sweep that never left the running phase fails the next check
    // instead of hanging the test.
    for (int k = 0; k < total && f.run().value().phase == PerfRunPhase::running; ++k) {
      SimulationResult solved;
      solved.summary.avgTorqueNm = 1.0 + k;
      f.runner->last->deliverResult(std::make_shared<const SimulationResult>(solved));
    }
    QCOMPARE(f.run().value().phase, PerfRunPhase::done);
    QVERIFY(!f.screen->cancelDialog());
    QVERIFY(!dialog || !dialog->isVisible());
    // Closing by itself must not count as a "Confirm": the cancel request stays unset, and the
    // finished map carries no note.
    QVERIFY(!f.state.run.simulationCancelProvider.value());
    QVERIFY(f.screen->resultPage()->map()->painter()->note().isEmpty());
  }

  // The window is built by hand here because the test needs the whole set of destinations, with
  // one other than Performance in front. The scripted runner keeps the sweep running until the
  // test ends it.
  void switchesToMapWhileAnotherDestinationIsShown() {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    AppState state{prefs, std::make_shared<ScriptedRunner>()};
    CorvaneApp app{state};
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    QCoreApplication::processEvents();
    auto* screen = qobject_cast<PerformanceScreen*>(app.home()->pages()->widget(HomeScreen::kPerformanceTab));
    QVERIFY(screen);
    app.home()->setTabIndex(0);
    state.run.performance.performanceRunController.solve();
    QCOMPARE(state.run.performance.performanceRunController.value().phase, PerfRunPhase::running);
    // The controller is moved straight from running to done, which stands for the last point
    // arriving. The Performance screen must react although it is hidden, changing its own page but
    // not the window's tab.
    state.run.performance.performanceRunController.set(doneWith(smallMap()));
    QCOMPARE(screen->page(), PerformancePage::result);
    QCOMPARE(app.home()->tabIndex(), 0);  // the window stays where it was
  }

  // A 3 x 3 sweep of the default design on a coarse mesh, solved for real.
  void endToEndOnTheLocalEngine() {
    // The locals depend on one another in the order they are declared: the state holds on to the
    // preferences and the dialogs, and the window with its screen to the state. Destruction runs
    // the other way round.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    ScriptedDialogs dialogs;
    AppState state{prefs, std::make_shared<LocalEngine>(), nullptr, &dialogs};
    state.design.meshProvider.set(
        MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}));
    // Three currents, one advance and three speeds give 3 x 1 x 3 = 9 points, the count the Drive
    // page must show before the sweep starts. Equal ends with one step make the advance a single
    // value.
    state.run.performance.performanceConfigProvider.set(
        PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{20, 60, 3},
                                      .phaseAdvanceRange = SweepRange{0, 0, 1},
                                      .speedRange = SweepRange{1000, 3000, 3}}));
    QWidget window;
    window.resize(1280, 800);
    // The window is the parent and so deletes the screen; it must not be deleted here as well.
    auto* screen =
        new PerformanceScreen(state.design, state.run.performance, state.session.projectServiceProvider, &window);
    screen->setGeometry(window.rect());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCOMPARE(screen->drivePage()->pointCount()->value(), QStringLiteral("9"));
    QTest::mouseClick(screen->drivePage()->solveButton(), Qt::LeftButton);
    QVERIFY(waitFor(
        [&] { return state.run.performance.performanceRunController.value().phase != PerfRunPhase::running; }, 240000));
    const PerformanceRunState& run = state.run.performance.performanceRunController.value();
    // On failure the message carries the engine's own error text, or "not done" if the sweep ended
    // without one or is still running after four minutes.
    QVERIFY2(run.phase == PerfRunPhase::done, qPrintable(run.error.value_or(QStringLiteral("not done"))));
    QCOMPARE(screen->page(), PerformancePage::result);
    QVERIFY(!run.map.empty());
    QCOMPARE(screen->resultPage()->map()->painter()->points()->size(), run.map.size());

    dialogs.answers = {dir.filePath(QStringLiteral("sweep.csv"))};
    QTest::mouseClick(screen->exportPage()->csvButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !screen->exportPage()->isBusy(); }, 60000));
    // trimmed() drops the last line feed, so there is no empty piece at the end: the lines are the
    // id_a comment, the header and one per point. A complete sweep has no note line before them.
    const QList<QByteArray> lines = readAll(dir.filePath(QStringLiteral("sweep.csv"))).trimmed().split('\n');
    QVERIFY(lines.value(0).startsWith("# id_a: d-axis current, peak; positive weakens the magnet field"));
    QVERIFY(lines.value(1).startsWith("speed_rpm,torque_nm,efficiency_pct,i_rms_a,"));
    QCOMPARE(std::size_t(lines.size()), run.map.size() + 2);

    // Screenshots of the real map, and the field image of a real result.
    for (const bool dark : {true, false}) {
      // The map renderer is given no theme as an argument, so the global palette has to be
      // switched before each set of images.
      AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      for (const PerformanceMapField field :
           {PerformanceMapField::efficiency, PerformanceMapField::totalLoss, PerformanceMapField::iRms}) {
        QFile png(QDir(artefactDir())
                      .filePath(QStringLiteral("sweep_map_%1_%2.png")
                                    .arg(QString::fromLatin1(PerformanceMapFieldApi::key(field)), theme)));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(renderContourMapPng(field, screen->currentMap()));
      }
    }
    // The Map page of the real sweep in the main window, with read-outs near
    // the right and near the top edge.
    for (const bool dark : {true, false}) {
      for (const QSize size : {QSize(1280, 800), QSize(600, 900)}) {
        for (const PerformanceMapField field :
             {PerformanceMapField::efficiency, PerformanceMapField::totalLoss, PerformanceMapField::iRms}) {
          // Each image gets a new window with a state of its own, so no read-out, scroll position
          // or theme carries over from the one before. The solved run is copied in, which spares
          // solving it again.
          AppFixture af(size, dark ? ThemeMode::dark : ThemeMode::light);
          af.env.state.run.performance.performanceRunController.set(run);
          af.env.state.run.performance.performanceMapFieldProvider.set(field);
          ContourMap* m = af.fixture.screen->resultPage()->map();
          // Total loss is clicked near the top edge, the other two fields near the right edge.
          // These are the places where a read-out has the least room beside the point.
          const bool right = field != PerformanceMapField::totalLoss;
          QTest::mouseClick(m, Qt::LeftButton, {},
                            right ? QPoint(m->width() - 60, m->height() / 2) : QPoint(m->width() / 2, 20));
          QTest::qWait(300);
          const QString name = QStringLiteral("performance_sweep_%1_%2x%3_%4.png")
                                   .arg(QString::fromLatin1(PerformanceMapFieldApi::key(field)))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(renderWidgetImage(af.app, size), QDir(artefactDir()).filePath(name)));
        }
      }
    }

    // The loops above end on the light theme; the field image is drawn with the dark palette.
    AppColors::setPalette(AppPalette::dark());
    ResultPtr single;
    // The result arrives through the callback, and the second function answers that the run is not
    // to be cancelled. Both signals are connected before start(), so an end that comes early is
    // not lost.
    auto stream = state.run.simulationRunner->runWithProgress(
        state.run.runInputProvider.value(), [&](ResultPtr r) { single = std::move(r); }, [] { return false; });
    bool ended = false;
    QObject::connect(stream.get(), &RunStream::finished, [&] { ended = true; });
    // A failure ends the wait too, so a broken solve shows up at once as a null result rather than
    // after the full two minutes.
    QObject::connect(stream.get(), &RunStream::failed, [&](const RunFailure&) { ended = true; });
    stream->start();
    QVERIFY(waitFor([&] { return ended; }, 120000));
    QVERIFY(single);
    QFile field(QDir(artefactDir()).filePath(QStringLiteral("field_default_design.png")));
    QVERIFY(field.open(QIODevice::WriteOnly));
    field.write(renderFeaPng(single, 0));
  }

  void partialMapAndRefusalScreenshots() {
    for (const bool dark : {true, false}) {
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        for (const char* shot : {"map_cancelled", "steps_refused"}) {
          AppFixture af(size, dark ? ThemeMode::dark : ThemeMode::light);
          Fixture& f = af.fixture;
          // Wrapped in a QByteArray so that the text is compared; == on two char pointers would
          // compare addresses.
          if (QByteArray(shot) == "map_cancelled") {
            // A finished state is turned into a cancelled one by hand, which gives the caption a
            // total with a thousands separator, 1,575, without running such a sweep. The Map page
            // is then chosen explicitly.
            PerformanceRunState s = doneWith(smallMap());
            s.phase = PerfRunPhase::cancelled;
            s.done = 32;
            s.total = 1575;
            f.run().set(s);
            f.screen->setPage(PerformancePage::result);
          } else {
            type(f.drive().speedRange()->stepsField(), QStringLiteral("6.5"));
          }
          QTest::qWait(300);
          const QString name = QStringLiteral("performance_%1_%2x%3_%4.png")
                                   .arg(QString::fromLatin1(shot))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(renderWidgetImage(af.app, size), QDir(artefactDir()).filePath(name)));
        }
      }
    }
  }

  // Each shot names its file and brings a fresh window into its state. Ten shots in two sizes and
  // two themes make 40 images, and the cancel question at 780 x 700 adds one per theme, 42 in all.
  void screenshots() {
    struct Shot {
      const char* name;
      std::function<void(Fixture&)> setUp;
    };
    const Shot shots[] = {
        {"drive", [](Fixture&) {}},
        {"drive_id_iq",
         [](Fixture& f) {
           clickSegment(f.drive().sweepMode(), 1);
           f.drive().scrollArea()->ensureWidgetVisible(f.drive().iqRange());
         }},
        {"drive_running",
         [](Fixture& f) {
           QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
           for (int k = 0; k < 5; ++k) f.runner->last->deliverResult(std::make_shared<const SimulationResult>());
           f.drive().scrollArea()->ensureWidgetVisible(f.drive().solveButton());
         }},
        {"drive_no_points",
         [](Fixture& f) {
           type(f.drive().maxDcCurrentField(), QStringLiteral("0"));
           QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
           f.drive().scrollArea()->ensureWidgetVisible(f.drive().solveButton());
         }},
        {"cancel_dialog",
         [](Fixture& f) {
           QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
           QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
           // The window active, as on a desktop, so that the focus ring of
           // the default button shows.
           QApplication::setActiveWindow(f.screen->window());
           // hasFocus() is true only once the window is really active, and activation arrives
           // through events, so it is waited for; a single look right after the call could come
           // too early.
           QVERIFY(QTest::qWaitFor([&] { return f.screen->cancelDialog()->cancelButton()->hasFocus(); }, 60000));
         }},
        {"map_empty", [](Fixture& f) { f.screen->setPage(PerformancePage::result); }},
        {"map_efficiency_readout_right",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           ContourMap* m = f.screen->resultPage()->map();
           QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(m->width() - 70, m->height() / 2));
         }},
        {"map_total_loss_readout_top",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           f.state.run.performance.performanceMapFieldProvider.set(PerformanceMapField::totalLoss);
           ContourMap* m = f.screen->resultPage()->map();
           QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(m->width() / 3, 30));
         }},
        {"export_chips",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           f.screen->setPage(PerformancePage::export_);
           QTest::mouseClick(f.exports().noneButton(), Qt::LeftButton);
           // After "None", these three clicks leave exactly three chips selected, so the image
           // shows both chip states side by side.
           for (int k : {0, 6, 10}) QTest::mouseClick(f.exports().chips()[std::size_t(k)], Qt::LeftButton);
         }},
        {"export_busy",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           f.screen->setPage(PerformancePage::export_);
           // Must be set before the click: the unanswered dialog keeps the export busy, and so the
           // busy bar in view, while the image is taken.
           f.dialogs.hold = true;  // the save dialog stays open
           QTest::mouseClick(f.exports().csvButton(), Qt::LeftButton);
         }},
    };
    for (const bool dark : {true, false}) {
      for (const QSize size : {QSize(1280, 800), QSize(600, 900), QSize(780, 700)}) {
        for (const Shot& shot : shots) {
          // The narrow window of the desktop checks: the question alone.
          if (size.width() == 780 && QByteArray(shot.name) != "cancel_dialog") continue;
          // The screen in the main window, themed as the application themes it.
          AppFixture f(size, dark ? ThemeMode::dark : ThemeMode::light);
          shot.setUp(f.fixture);
          QTest::qWait(300);  // toggles finish their animation
          const QImage image = renderWidgetImage(f.app, size);
          const QString name = QStringLiteral("performance_%1_%2x%3_%4.png")
                                   .arg(QString::fromLatin1(shot.name))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(image, QDir(artefactDir()).filePath(name)));
        }
      }
    }
  }
};

CORVANE_TEST_CLASS(PerformanceScreenTest)

}  // namespace
}  // namespace performance_screen_test
#include "performance_screen_test.moc"
