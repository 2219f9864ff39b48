// The Results screen's Graphics page: the spectrum of a closed period, the
// wheel over a chart (the page's) and Ctrl + the wheel or a pinch (the
// chart's), the blocks following edits, lists of the wrong length or
// without values, and screenshots of every domain in both themes and
// layouts.
#include <QApplication>
#include <QNativeGestureEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "support/results_fixtures.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/charts/harmonic_bar_chart.h"
#include "widgets/charts/waveform_chart.h"
#include "widgets/painters/image_render.h"

namespace graphics_page_test {
namespace {

using namespace corvane;
using corvane::testing::makeResult;
using Fixture = corvane::testing::ResultsWindow;

class GraphicsPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // The chart closes each period with its first sample at 360°; the spectrum
  // leaves that sample out, so a pure sine has no second harmonic.
  void spectrumOfAClosedSine() {
    Fixture f;
    f.screen().viewState().domain = ResultsDomain::frequency;
    f.finish(makeResult(40));
    GraphicsPage* page = f.graphics();
    QVERIFY(page);
    const QList<HarmonicBarChart*> bars = page->findChildren<HarmonicBarChart*>();
    QVERIFY(!bars.isEmpty());
    // The first is the phase flux linkages', 0.05 cos: the balanced phases
    // share one chart, each quantity has one.
    const std::map<int, double>& h = bars[0]->data();
    QVERIFY(h.count(1) && h.count(2));
    QVERIFY2(std::fabs(h.at(1) - 0.05) < 1e-12, qPrintable(QString::number(h.at(1))));
    QVERIFY2(h.at(2) < 1e-12, qPrintable(QString::number(h.at(2))));
    QCOMPARE(int(h.size()), 13);  // 40 samples resolve orders 1 .. 13
    const QList<QWidget*> blocks = page->findChildren<QWidget*>(QStringLiteral("quantityBlock"));
    QCOMPARE(blocks[0]->findChildren<HarmonicBarChart*>().size(), qsizetype(1));
    const QList<QLabel*> notes = page->findChildren<QLabel*>(QStringLiteral("unresolvedNote"));
    QVERIFY(!notes.isEmpty());
    QVERIFY(notes[0]->text().startsWith(QStringLiteral("Orders above 13 are left out: 40 samples")));
  }

  // A fundamental that dwarfs the harmonics is cut to their scale, its value
  // written on the chart; the charts stay a strip, however wide the page.
  void harmonicsReadBesideTheFundamental() {
    Fixture f(QSize(1280, 800));
    f.screen().viewState().domain = ResultsDomain::frequency;
    auto r = makeResult(40);
    for (std::size_t i = 0; i < r->waveforms.emfAV.size(); ++i) {
      const double a = r->waveforms.angleElecRad[i];
      r->waveforms.emfAV[i] += 0.9 * std::sin(5 * a);  // 3 % of the 30 V fundamental
      r->waveforms.emfBV[i] += 0.9 * std::sin(5 * (a - 2.0944));
      r->waveforms.emfCV[i] += 0.9 * std::sin(5 * (a + 2.0944));
    }
    f.finish(r);
    const QList<HarmonicBarChart*> bars = f.graphics()->findChildren<HarmonicBarChart*>();
    QVERIFY(bars.size() >= 2);
    HarmonicBarChart* emf = bars[1];
    QVERIFY(std::fabs(emf->data().at(5) - 0.9) < 1e-9);
    QCOMPARE(*emf->yMax(), barAxisTop(0.9));
    QVERIFY(emf->chartArea()->height() <= 190);
  }

  // The three phases' spectra share one scale: that of the largest
  // amplitude among them, whichever phase carries it.
  void phaseSpectraShareOneScale() {
    Fixture f;
    f.screen().viewState().domain = ResultsDomain::frequency;
    auto r = makeResult(40);
    for (double& v : r->waveforms.fluxBWb) v *= 0.62;  // phase b weaker
    for (double& v : r->waveforms.fluxCWb) v *= 1.9;   // phase c stronger
    f.finish(r);
    const QList<HarmonicBarChart*> bars = f.graphics()->findChildren<HarmonicBarChart*>();
    QVERIFY(bars.size() >= 3);  // phases unlike each other: a chart each
    const double top = barAxisTop(0.05 * 1.9);
    for (int k = 0; k < 3; ++k) {
      QVERIFY(bars[k]->yMax());
      QCOMPARE(*bars[k]->yMax(), top);
    }
  }

  void wheelOverAChartScrollsTheGraphicsPage() {
    // On the page that is nearly all charts: a plain wheel moves the page,
    // Ctrl + the wheel zooms the chart under the pointer and leaves the page.
    struct Row {
      const char* name;
      QSize window;
      Qt::KeyboardModifiers modifiers;
      bool pageScrolls;
      bool chartZooms;
    };
    const Row rows[] = {
        {.name = "wheel wide",
         .window = {1400, 900},
         .modifiers = Qt::NoModifier,
         .pageScrolls = true,
         .chartZooms = false},
        {.name = "wheel narrow",
         .window = {700, 900},
         .modifiers = Qt::NoModifier,
         .pageScrolls = true,
         .chartZooms = false},
        {.name = "ctrl+wheel wide",
         .window = {1400, 900},
         .modifiers = Qt::ControlModifier,
         .pageScrolls = false,
         .chartZooms = true},
        {.name = "ctrl+wheel narrow",
         .window = {700, 900},
         .modifiers = Qt::ControlModifier,
         .pageScrolls = false,
         .chartZooms = true},
    };
    for (const Row& row : rows) {
      Fixture f(row.window);
      f.finish(makeResult());
      GraphicsPage* page = f.graphics();
      QVERIFY(page);
      auto* scroll = page->findChild<QScrollArea*>();
      QVERIFY2(scroll && scroll->verticalScrollBar()->maximum() > 0, row.name);
      WaveformChart* chart = page->charts().value(0);
      QVERIFY(chart);
      QWidget* area = chart->area();
      const QPointF at(area->width() / 2.0, area->height() / 2.0);
      const int before = scroll->verticalScrollBar()->value();
      // Down, as a mouse wheel turned towards the user.
      QWheelEvent e(at, area->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, row.modifiers, Qt::NoScrollPhase,
                    false);
      // As from the window system (the way QTest delivers its mouse events):
      // only such an event goes on to the parents that a widget leaves it to.
      QSpontaneKeyEvent::setSpontaneous(&e);
      qApp->notify(area, &e);
      f.settle();
      QCOMPARE(scroll->verticalScrollBar()->value() > before, row.pageScrolls);
      // Ctrl + down zooms out, which is nothing at full range: zoom in too.
      if (row.modifiers & Qt::ControlModifier) {
        QWheelEvent in(at, area->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, row.modifiers, Qt::NoScrollPhase,
                       false);
        QSpontaneKeyEvent::setSpontaneous(&in);
        qApp->notify(area, &in);
      }
      QCOMPARE(chart->isZoomed(), row.chartZooms);
      // A pinch zooms whatever the keys.
      chart->resetZoom();
      for (Qt::NativeGestureType type : {Qt::BeginNativeGesture, Qt::ZoomNativeGesture, Qt::EndNativeGesture}) {
        QNativeGestureEvent pinch(type, QPointingDevice::primaryPointingDevice(), 2, at, at, area->mapToGlobal(at),
                                  type == Qt::ZoomNativeGesture ? 0.5 : 0.0, QPointF());
        QCoreApplication::sendEvent(area, &pinch);
      }
      QVERIFY2(chart->isZoomed(), row.name);
      // The chart says how it zooms.
      chart->updateHover(at);
      QCOMPARE(chart->tooltipLines().last(), WaveformChart::zoomHint());
      chart->clearHover();
    }
  }

  void graphicsPageFollowsEdits() {
    Fixture f;
    f.finish(makeResult());
    GraphicsPage* page = f.graphics();
    QVERIFY(page);
    QCOMPARE(page->blockCount(), 5);
    auto terminalOf = [&] {
      for (WaveformChart* c : f.screen().findChild<GraphicsPage*>()->charts())
        if (c->data().unit == QStringLiteral("V")) return c->data().series[0].values;
      return std::vector<double>{};
    };
    // An edit shows once the next run has solved it: until then the page
    // is the run's own.
    const auto before = terminalOf();
    f.state.design.operatingProvider.set(f.state.design.operatingProvider.value().copyWith({.windingTempC = 150}));
    f.settle();
    QVERIFY(terminalOf() == before);
    f.finish(makeResult());
    QVERIFY(terminalOf() != before);
    f.state.design.operatingProvider.set(
        f.state.design.operatingProvider.value().copyWith({.studyType = StudyType::openCircuit}));
    f.settle();
    QCOMPARE(f.screen().findChild<GraphicsPage*>()->blockCount(), 5);
    f.finish(makeResult());
    QCOMPARE(f.screen().findChild<GraphicsPage*>()->blockCount(), 4);
  }

  void badLists() {
    Fixture f;
    auto r = makeResult();
    r->waveforms.mechTorqueNm.clear();
    r->waveforms.timeS.clear();
    r->waveforms.fluxBWb.resize(3);
    r->waveforms.emfCV.assign(12, std::nan(""));
    r->airgapBtT = std::vector<double>{0.1};
    f.finish(r);
    for (ResultsDomain d : {ResultsDomain::elecAngle, ResultsDomain::time, ResultsDomain::frequency}) {
      f.screen().viewState().domain = d;
      GraphicsPage* page = f.graphics();
      page->refresh();
      f.settle();
      QVERIFY(!renderWidgetImage(f.app, QSize(1280, 800)).isNull());
    }
    QVERIFY(!renderWidgetImage(*f.numerical(), QSize(700, 800)).isNull());
  }

  void screenshots() {
    std::vector<corvane::testing::ResultsShot> cases;
    for (QSize size : {QSize(1280, 800), QSize(600, 900)}) {
      cases.push_back({.name = "graphics_angle",
                       .size = size,
                       .page = ResultsPage::graphics,
                       .category = {},
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = false,
                       .openCircuit = false});
      cases.push_back({.name = "graphics_lines",
                       .size = size,
                       .page = ResultsPage::graphics,
                       .category = {},
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = true,
                       .openCircuit = false});
      cases.push_back({.name = "graphics_time",
                       .size = size,
                       .page = ResultsPage::graphics,
                       .category = {},
                       .domain = ResultsDomain::time,
                       .lineToLine = false,
                       .openCircuit = false});
      cases.push_back({.name = "graphics_frequency",
                       .size = size,
                       .page = ResultsPage::graphics,
                       .category = {},
                       .domain = ResultsDomain::frequency,
                       .lineToLine = false,
                       .openCircuit = false});
    }
    cases.push_back({.name = "graphics_frequency",
                     .size = QSize(780, 700),
                     .page = ResultsPage::graphics,
                     .category = {},
                     .domain = ResultsDomain::frequency,
                     .lineToLine = false,
                     .openCircuit = false});
    corvane::testing::writeResultsScreenshots(cases, [](Fixture& f, const corvane::testing::ResultsShot& c) {
      if (c.domain == ResultsDomain::frequency) {
        // An EMF with a 5th and a 7th beside its fundamental: the
        // fundamental is cut to their scale.
        auto r = makeResult(40);
        for (std::size_t i = 0; i < r->waveforms.emfAV.size(); ++i) {
          const double a = r->waveforms.angleElecRad[i];
          for (auto [v, shift] : {std::pair{&r->waveforms.emfAV, 0.0}, std::pair{&r->waveforms.emfBV, -2.0944},
                                  std::pair{&r->waveforms.emfCV, 2.0944}})
            (*v)[i] += 0.9 * std::sin(5 * (a + shift)) + 0.4 * std::sin(7 * (a + shift));
        }
        f.finish(r);
        f.screen().choosePage(ResultsPage::graphics);
        f.settle();
        // The back-EMF block, below the fold of the page's image, on its own.
        QWidget* emf =
            f.screen().findChild<GraphicsPage*>()->findChildren<QWidget*>(QStringLiteral("quantityBlock"))[1];
        QVERIFY(emf->grab().save(corvane::testing::screenshotPath(
            QStringLiteral("results_graphics_frequency_emf_%1x%2_%3.png")
                .arg(c.size.width())
                .arg(c.size.height())
                .arg(f.state.session.themeModeProvider.value() == ThemeMode::dark ? "dark" : "light"))));
      }
      if (c.page == ResultsPage::graphics && c.domain == ResultsDomain::elecAngle && !c.lineToLine) {
        // A zoomed chart with its tooltip.
        WaveformChart* chart = f.screen().findChild<GraphicsPage*>()->charts().value(0);
        chart->panZoom(chart->area()->width() / 2.0, 2.0);
        chart->updateHover(QPointF(chart->area()->width() / 2.0, 60));
      }
    });
  }
};

CORVANE_TEST_CLASS(GraphicsPageTest)

}  // namespace
}  // namespace graphics_page_test
#include "graphics_page_test.moc"
