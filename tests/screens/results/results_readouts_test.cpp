// The Results screen's numerical and graphics pages and the waveform chart:
// the derivation chains, the sections of each category, the closing of a
// period and the airgap ordering, the chart's window arithmetic and gestures,
// a run on the real local engine, and screenshots in both themes.
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QApplication>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include "support/app_window.h"
#include "support/scripted_runner.h"
#include "logic/format_si.h"
#include "logic/spectrum.h"
#include "models/number_text.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/results/results_readouts.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/progress_ring.h"
#include "screens/results/results_screen.h"
#include "services/local_engine.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"
#include "widgets/chrome/floating_button.h"
#include "widgets/charts/harmonic_bar_chart.h"
#include "widgets/painters/image_render.h"

using namespace corvane;
using corvane::testing::ScriptedRunner;

namespace {

// A load result over 12 steps with sinusoidal waveforms and airgap samples.
std::shared_ptr<SimulationResult> makeResult(int steps = 12) {
  auto r = std::make_shared<SimulationResult>();
  SimulationSummary& s = r->summary;
  s.avgTorqueNm = 5.2;
  s.avgMechTorqueNm = 5.0;
  s.inputPowerW = 1700;
  s.outputPowerW = 1570;
  s.efficiencyPct = 92.35;
  s.fluxDAvgWb = 0.012345;
  s.peakCurrentA = 20;
  s.idA = 0;
  s.iqA = 20;
  s.iRmsA = 14.142;
  s.copperLossW = 30;
  s.totalLossW = 130;
  s.ldH = 0.0012;
  s.lqH = 0.0013;
  s.endWindingLeakageH = 0.0001;
  auto& w = r->waveforms;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / steps;
    w.angleElecRad.push_back(a);
    w.timeS.push_back(i * 1e-4);
    w.torqueNm.push_back(5 + 0.2 * std::sin(6 * a));
    w.fluxAWb.push_back(0.05 * std::cos(a));
    w.fluxBWb.push_back(0.05 * std::cos(a - 2.0944));
    w.fluxCWb.push_back(0.05 * std::cos(a + 2.0944));
    w.emfAV.push_back(-30 * std::sin(a));
    w.emfBV.push_back(-30 * std::sin(a - 2.0944));
    w.emfCV.push_back(-30 * std::sin(a + 2.0944));
  }
  r->airgapAngleDeg = std::vector<double>{-10, 370, 100};
  r->airgapBrT = std::vector<double>{0.1, 0.2, 0.3};
  r->airgapBtT = std::vector<double>{0.01, 0.02, 0.03};
  return r;
}

struct Fixture : corvane::testing::AppWindow {
  using AppWindow::AppWindow;
  ResultsScreen& screen() {
    return *qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab));
  }
  void finish(std::shared_ptr<const SimulationResult> r) {
    state.simulationProvider.run();
    runner->last->deliverResult(std::move(r));
    settle();
    app.home()->setTabIndex(HomeScreen::kResultsTab);
    settle();
  }
  NumericalPage* numerical() {
    screen().choosePage(ResultsPage::numerical);
    settle();
    return screen().findChild<NumericalPage*>();
  }
  GraphicsPage* graphics() {
    screen().choosePage(ResultsPage::graphics);
    settle();
    return screen().findChild<GraphicsPage*>();
  }
};

NumericalInputs loadInputs() { return {OperatingPoint{}, CoilResult{}, WindingConnection::wye, 4.0}; }

const MetricRow* rowOf(const std::vector<MetricSection>& sections, const QString& label) {
  for (const MetricSection& s : sections)
    for (const MetricRow& r : s.rows)
      if (r.label == label) return &r;
  return nullptr;
}

QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

}  // namespace

class ResultsReadoutsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // ---- derivations ---------------------------------------------------------
  void resistanceChain_data() {
    QTest::addColumn<double>("coil");
    QTest::addColumn<double>("summary");
    QTest::addColumn<double>("copperLoss");
    QTest::addColumn<double>("irms");
    QTest::addColumn<double>("expected");
    QTest::newRow("coil first") << 0.5 << 0.7 << 30.0 << 10.0 << 0.5;
    QTest::newRow("then the summary") << 0.0 << 0.7 << 30.0 << 10.0 << 0.7;
    QTest::newRow("NaN counts as none") << std::nan("") << 0.7 << 30.0 << 10.0 << 0.7;
    QTest::newRow("then the copper loss") << 0.0 << 0.0 << 30.0 << 10.0 << 0.1;
    QTest::newRow("else zero") << 0.0 << -1.0 << 30.0 << 0.0 << 0.0;
  }
  void resistanceChain() {
    QFETCH(double, coil);
    QFETCH(double, summary);
    QFETCH(double, copperLoss);
    QFETCH(double, irms);
    QFETCH(double, expected);
    CoilResult c;
    c.phaseResistance = coil;
    SimulationSummary s;
    s.phaseResistanceOhm = summary;
    s.copperLossW = copperLoss;
    s.iRmsA = irms;
    QCOMPARE(readoutPhaseResistance(c, s), expected);
  }

  void rippleAndShaftTorque() {
    QCOMPARE(torqueRipplePct({9, 10, 11}, 10), 20.0);
    QCOMPARE(torqueRipplePct({9, 10, 11}, 0), 20.0);
    QCOMPARE(torqueRipplePct({}, 10), 0.0);
    QCOMPARE(torqueRipplePct({0, 0, 0}, 0), 0.0);
    SimulationResult r;
    r.summary.avgTorqueNm = 4;
    r.summary.avgMechTorqueNm = 5e-10;
    QCOMPARE(avgShaftTorqueNm(r.summary, r), 4.0);
    r.waveforms.mechTorqueNm = {3, 5};
    QCOMPARE(avgShaftTorqueNm(r.summary, r), 4.0);
    r.waveforms.mechTorqueNm = {1, 2};
    QCOMPARE(avgShaftTorqueNm(r.summary, r), 1.5);
    r.summary.avgMechTorqueNm = 7;
    QCOMPARE(avgShaftTorqueNm(r.summary, r), 7.0);
  }

  void currentsFromTheOperatingPoint() {
    auto r = makeResult();
    r->summary.peakCurrentA = 0;
    r->summary.iRmsA = 0;
    NumericalInputs in = loadInputs();
    in.op = in.op.copyWith({.idA = -3, .iqA = 4});
    const auto sections = numericalSections(NumericalCategory::losses, *r, in);
    QCOMPARE(rowOf(sections, "Peak phase current")->value, QString::fromStdString(formatSi(5, 3, "A")));
    QCOMPARE(rowOf(sections, "RMS phase current")->value, QString::fromStdString(formatSi(5 / std::sqrt(2.0), 3, "A")));
    QCOMPARE(rowOf(sections, "I_d")->value, QString::fromStdString(formatSi(-3, 3, "A")));
  }

  // Areas and densities per area carry no prefix of their own.
  void areaTexts() {
    auto r = makeResult();
    NumericalInputs in = loadInputs();
    in.coil.metrics.phaseConductorAreaMm2 = 0.326;
    in.currentDensity = 0.52;
    QCOMPARE(rowOf(numericalSections(NumericalCategory::winding, *r, in), "Phase conductor area")->value,
             QStringLiteral("0.326 mm²"));
    QCOMPARE(rowOf(numericalSections(NumericalCategory::losses, *r, in), "Current density (RMS)")->value,
             QStringLiteral("0.520 A/mm²"));
    in.coil.metrics.phaseConductorAreaMm2 = 12.345;
    QCOMPARE(rowOf(numericalSections(NumericalCategory::winding, *r, in), "Phase conductor area")->value,
             QStringLiteral("12.3 mm²"));
  }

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
    // The first three are the phase flux linkages, 0.05 cos.
    for (int k = 0; k < 3; ++k) {
      const std::map<int, double>& h = bars[k]->data();
      QVERIFY(h.count(1) && h.count(2));
      QVERIFY2(std::fabs(h.at(1) - 0.05) < 1e-12, qPrintable(QString::number(h.at(1))));
      QVERIFY2(h.at(2) < 1e-12, qPrintable(QString::number(h.at(2))));
      QCOMPARE(int(h.size()), 20);  // 40 samples: orders 1 .. 20
    }
  }

  // Scrolled to its end, each results page shows its last row or chart clear
  // of the floating Run button, in both layouts.
  void lastRowsClearOfTheRunButton() {
    struct Case {
      const char* name;
      QSize size;
      ResultsPage page;
    };
    const Case cases[] = {
        {"numerical wide", {1280, 800}, ResultsPage::numerical},
        {"numerical narrow", {600, 900}, ResultsPage::numerical},
        {"graphics wide", {1280, 800}, ResultsPage::graphics},
        {"graphics narrow", {600, 900}, ResultsPage::graphics},
        {"fea narrow", {600, 900}, ResultsPage::fea},
    };
    for (const Case& c : cases) {
      Fixture f(c.size);
      f.screen().viewState().category = NumericalCategory::losses;
      f.finish(makeResult(40));
      f.screen().choosePage(c.page);
      f.settle();
      QWidget* last = nullptr;
      if (c.page == ResultsPage::numerical) last = f.screen().findChild<QWidget*>(QStringLiteral("numericalCard"));
      if (c.page == ResultsPage::graphics)
        last = f.screen().findChildren<QWidget*>(QStringLiteral("quantityBlock")).value(-1 + 5);
      if (c.page == ResultsPage::fea) last = f.screen().findChild<FeaFieldViewer*>();
      QVERIFY2(last, c.name);
      QScrollArea* scroll = nullptr;
      for (QWidget* w = last->parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
      QVERIFY2(scroll, c.name);
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      f.settle();
      const FloatingButton* run = f.app.home()->runButton();
      QVERIFY2(run->isVisible(), c.name);
      const int bottom = last->mapTo(f.app.home(), QPoint(0, last->height())).y();
      QVERIFY2(bottom <= run->geometry().top(),
               qPrintable(QStringLiteral("%1: %2 > %3").arg(c.name).arg(bottom).arg(run->geometry().top())));
      const QString file = QStringLiteral("results_end_%1.png").arg(QString::fromLatin1(c.name).replace(' ', '_'));
      QVERIFY(writePng(renderWidgetImage(f.app, c.size), QDir(artefactDir()).filePath(file)));
    }
  }

  void studiesAndRows() {
    auto r = makeResult();
    NumericalInputs in = loadInputs();
    auto losses = numericalSections(NumericalCategory::losses, *r, in);
    QCOMPARE(int(losses.size()), 2);
    QCOMPARE(int(losses[1].rows.size()), 7);
    in.currentDensity.reset();
    QCOMPARE(int(numericalSections(NumericalCategory::losses, *r, in)[1].rows.size()), 6);
    in.op = in.op.copyWith({.studyType = StudyType::openCircuit});
    losses = numericalSections(NumericalCategory::losses, *r, in);
    QCOMPARE(int(losses.size()), 1);
    QCOMPARE(numericalSections(NumericalCategory::voltage, *r, in)[0].title, QStringLiteral("Back-EMF (no-load)"));
    in.op = in.op.copyWith({.studyType = StudyType::load});
    QCOMPARE(numericalSections(NumericalCategory::voltage, *r, in)[0].title, QStringLiteral("Terminal voltage (load)"));
  }

  void steelWithoutLossDataIsNamed() {
    auto r = makeResult();
    NumericalInputs in = loadInputs();
    const QString curves = rowOf(numericalSections(NumericalCategory::losses, *r, in), "Core (iron) loss")->description;
    QVERIFY(!curves.contains(QStringLiteral("No loss data")));
    in.steelsWithoutLossData = {QStringLiteral("stator steel Hiperco 50 (CoFe)"),
                                QStringLiteral("rotor steel Hiperco 50 (CoFe)")};
    QCOMPARE(rowOf(numericalSections(NumericalCategory::losses, *r, in), "Core (iron) loss")->description,
             QStringLiteral("No loss data for the stator steel Hiperco 50 (CoFe) and the rotor steel Hiperco 50 "
                            "(CoFe); counted as 0 W."));
  }

  void motoringAndConnectionTexts() {
    auto r = makeResult();
    r->summary.avgTorqueNm = -1e-9;
    auto torque = numericalSections(NumericalCategory::torque, *r, loadInputs());
    QCOMPARE(rowOf(torque, "Average shaft torque")->description,
             QStringLiteral("EM torque minus bearing, windage and iron drag."));
    r->summary.avgTorqueNm = -2e-9;
    torque = numericalSections(NumericalCategory::torque, *r, loadInputs());
    QVERIFY(rowOf(torque, "Average shaft torque")->description.startsWith(QStringLiteral("EM torque minus loss")));
    NumericalInputs in = loadInputs();
    in.connection = WindingConnection::delta;
    auto winding = numericalSections(NumericalCategory::winding, *r, in);
    QCOMPARE(rowOf(winding, "Phase resistance R_φ")->description,
             QStringLiteral("Winding temperature; Delta (Δ) connection."));
    QCOMPARE(rowOf(winding, "Line resistance R_LL")->description,
             QStringLiteral("Line resistance for delta connection."));
    in.connection = WindingConnection::wye;
    winding = numericalSections(NumericalCategory::winding, *r, in);
    QCOMPARE(rowOf(winding, "Phase resistance R_φ")->description,
             QStringLiteral("Winding temperature; Star (Y) connection."));
  }

  void nonFiniteValuesShowADash() {
    auto r = makeResult();
    r->summary.avgTorqueNm = std::nan("");
    r->summary.inputPowerW = HUGE_VAL;
    QCOMPARE(rowOf(numericalSections(NumericalCategory::torque, *r, loadInputs()), "Average EM torque")->value,
             QStringLiteral("\u2014"));
    QCOMPARE(rowOf(numericalSections(NumericalCategory::power, *r, loadInputs()), "Input power")->value,
             QStringLiteral("\u2014"));
  }

  // ---- waveforms -----------------------------------------------------------
  void periodClosing() {
    std::vector<double> xs;
    for (int i = 0; i < 12; ++i) xs.push_back(30.0 * i);
    std::vector<Series> s = {{std::vector<double>(12, 1.0), Qt::red, QStringLiteral("a")},
                             {{}, Qt::blue, QStringLiteral("empty")}};
    s[0].values[0] = 7;
    WrappedSeries w = wrapElecPeriod(xs, s);
    QCOMPARE(int(w.xs.size()), 13);
    QCOMPARE(w.xs.back(), 360.0);
    QCOMPARE(w.series[0].values.back(), 7.0);
    QVERIFY(w.series[1].values.empty());
    xs.back() = 359.8;
    QCOMPARE(int(wrapElecPeriod(xs, s).xs.size()), 12);
    // Airgap: -10 and 370 land at 350 and 10, sorted.
    const WrappedSeries ag = wrapAirgapElec({-10, 370, 100}, {{{1, 2, 3}, Qt::red, QStringLiteral("Br")}});
    QCOMPARE(ag.xs, (std::vector<double>{10, 100, 350, 360}));
    QCOMPARE(ag.series[0].values, (std::vector<double>{2, 3, 1, 2}));
  }

  void quantitiesOfEachStudy() {
    auto r = makeResult();
    r->summary.copperLossW = 0;  // no resistance anywhere
    ResultsViewState view;
    OperatingPoint op;
    auto load = buildQuantities(*r, op, CoilResult{}, view);
    QCOMPARE(int(load.size()), 5);
    QCOMPARE(load[1].title, QStringLiteral("Terminal voltage"));
    QCOMPARE(load[2].series[0].label, QStringLiteral("T_shaft"));
    // R = 0: the terminal voltage is the back-EMF.
    for (std::size_t i = 0; i < r->waveforms.emfAV.size(); ++i)
      QCOMPARE(load[1].series[0].values[i], r->waveforms.emfAV[i]);
    op = op.copyWith({.studyType = StudyType::openCircuit});
    auto oc = buildQuantities(*r, op, CoilResult{}, view);
    QCOMPARE(int(oc.size()), 4);
    QCOMPARE(oc[2].series[0].label, QStringLiteral("T_em"));
    view.lineToLine = true;
    oc = buildQuantities(*r, op, CoilResult{}, view);
    QStringList labels;
    for (const Series& s : oc[1].series) labels << s.label;
    QCOMPARE(labels, (QStringList{"eab", "ebc", "eca"}));
    QCOMPARE(oc[0].series[0].label, QStringLiteral("λa"));  // flux stays per phase
    // All airgap chips off: the block stays, without series.
    view.showBr = view.showBt = view.showBmag = false;
    QVERIFY(buildQuantities(*r, op, CoilResult{}, view).back().series.empty());
    r->airgapBtT.reset();
    QCOMPARE(int(buildQuantities(*r, op, CoilResult{}, view).size()), 3);
  }

  void spectraAndHeights() {
    QVERIFY(harmonicSpectrum(std::vector<double>(1, 1.0)).empty());
    QCOMPARE(harmonicSpectrum(std::vector<double>(13, 1.0)).rbegin()->first, 6);
    QCOMPARE(harmonicSpectrum(std::vector<double>(100, 1.0)).rbegin()->first, 24);
    QCOMPARE(graphicsChartHeight(699, 1000), 160.0);
    QVERIFY(std::fabs(graphicsChartHeight(700, 1000) - 870 / 3.8) < 1e-9);
    QCOMPARE(graphicsChartHeight(700, 800), 200.0);
  }

  void timeAxis() {
    // One time per step, one x value more: the closing sample gets the mean step.
    const auto ms = timeAxisMs({0, 0.001, 0.002}, 4);
    QVERIFY(ms);
    QCOMPARE(ms->back(), 3.0);
    QVERIFY(!timeAxisMs({0, 0, 0}, 4));  // 0 rpm: no time axis
    QVERIFY(!timeAxisMs({0, 0.001}, 5));
  }

  // ---- waveform chart ------------------------------------------------------
  void chartRanges() {
    using waveform_chart::yRange;
    auto r = yRange({{{5, 5, 5}, Qt::red, {}}});
    QVERIFY(std::fabs(r.lo - 3.84) < 1e-12 && std::fabs(r.hi - 6.16) < 1e-12);
    r = yRange({{{0, 0}, Qt::red, {}}});
    QVERIFY(std::fabs(r.lo + 1.16) < 1e-12 && std::fabs(r.hi - 1.16) < 1e-12);
    r = yRange({{{1, std::nan(""), HUGE_VAL, 3}, Qt::red, {}}});
    QVERIFY(std::isfinite(r.lo) && std::isfinite(r.hi));
    WaveformChart chart(WaveformChartData{{0, 1}, {{{0.0123, 0.001}, Qt::red, QStringLiteral("λa")}}, "Wb"});
    QCOMPARE(chart.yAxisUnitLabel(), QStringLiteral("mWb"));
    QCOMPARE(waveform_chart::nearestIndex({0, 10, 20}, 15), std::optional<int>(1));
  }

  void chartGestures() {
    WaveformChartData d;
    for (int i = 0; i <= 36; ++i) d.xs.push_back(10.0 * i);
    d.series = {{std::vector<double>(37, 1.0), Qt::red, QStringLiteral("a")},
                {{1, 2, 3}, Qt::blue, QStringLiteral("short")}};
    d.xMin = 0;
    d.xMax = 360;
    d.height = 226;  // plot 36..396 x 6..200 at 400 px wide
    WaveformChart chart(d);
    chart.resize(400, 300);
    chart.area()->resize(400, 226);
    QWidget* area = chart.area();
    // A plain wheel step is the page's: the chart stays as it is and lets
    // the event go on.
    const QPointF at(216, 100);  // x = 180
    QWheelEvent plain(at, area->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &plain);
    QVERIFY(!plain.isAccepted());
    QVERIFY(!chart.isZoomed());
    // Ctrl + a wheel step up zooms in about the pointer and keeps its x.
    QWheelEvent up(at, area->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                   false);
    QCoreApplication::sendEvent(area, &up);
    QVERIFY(chart.isZoomed());
    const double x = chart.xMinShown() + (216 - 36.0) / 360 * (chart.xMaxShown() - chart.xMinShown());
    QVERIFY(std::fabs(x - 180) < 1e-9);
    // Drag right while zoomed: towards smaller x, stopping at the left end.
    const double spanBefore = chart.xMaxShown() - chart.xMinShown();
    chart.pan(5000);
    QCOMPARE(chart.xMinShown(), 0.0);
    QVERIFY(std::fabs(chart.xMaxShown() - chart.xMinShown() - spanBefore) < 1e-9);
    // Zoom out beyond the data: exactly the data range, not zoomed.
    for (int i = 0; i < 10; ++i) chart.panZoom(200, 0.5);
    QVERIFY(!chart.isZoomed());
    chart.panZoom(200, 4);
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(200, 100));
    QVERIFY(!chart.isZoomed());
    // Hover: the tooltip lines, without the short series past its end.
    chart.updateHover(QPointF(36 + 1 * 10, 100));  // near x = 10
    QCOMPARE(chart.hoverIndex(), std::optional<int>(1));
    QCOMPARE(chart.tooltipLines().size(), 4);
    chart.updateHover(QPointF(36 + 200, 100));
    QCOMPARE(chart.tooltipLines().size(), 3);
    QCOMPARE(chart.tooltipLines().first(), QStringLiteral("200 "));
    QCOMPARE(chart.tooltipLines().last(), WaveformChart::zoomHint());
    chart.updateHover(QPointF(5, 100));  // outside the plot
    QVERIFY(!chart.hoverIndex());
    // Equal data keeps the zoom; new x data resets it.
    chart.panZoom(200, 4);
    chart.setData(d);
    QVERIFY(chart.isZoomed());
    d.xs.back() = 361;
    chart.setData(d);
    QVERIFY(!chart.isZoomed());
  }

  // ---- pages ---------------------------------------------------------------
  void numericalPageByClicks() {
    Fixture f;
    f.finish(makeResult());
    NumericalPage* page = f.numerical();
    QVERIFY(page);
    // The chips stay where they are whichever category shows (the voltage
    // note among them), so a click lands on the chip under the pointer.
    auto chipRects = [&] {
      std::vector<QRect> r;
      for (int i = 0; i < 8; ++i) {
        QWidget* chip = page->chip(static_cast<NumericalCategory>(i));
        r.push_back(QRect(chip->mapTo(page, QPoint(0, 0)), chip->size()));
      }
      return r;
    };
    const std::vector<QRect> rects = chipRects();
    for (int i = 0; i < 8; ++i) {
      QTest::mouseClick(page->chip(static_cast<NumericalCategory>(i)), Qt::LeftButton);
      f.settle();
      QCOMPARE(static_cast<int>(f.screen().viewState().category), i);
      QCOMPARE(page->voltageNote()->isVisibleTo(page), i == static_cast<int>(NumericalCategory::voltage));
      QVERIFY(!page->table()->sections().empty());
      QCOMPARE(chipRects(), rects);
    }
    // An edit after the run changes the Winding category.
    QTest::mouseClick(page->chip(NumericalCategory::winding), Qt::LeftButton);
    f.settle();
    const QString before = page->table()->sections()[0].rows[0].value;
    f.state.operatingProvider.set(f.state.operatingProvider.value().copyWith({.windingTempC = 120}));
    f.settle();
    page = f.screen().findChild<NumericalPage*>();
    QVERIFY(page->table()->sections()[0].rows[0].value != before);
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
    const auto before = terminalOf();
    f.state.operatingProvider.set(f.state.operatingProvider.value().copyWith({.windingTempC = 150}));
    f.settle();
    QVERIFY(terminalOf() != before);
    f.state.operatingProvider.set(f.state.operatingProvider.value().copyWith({.studyType = StudyType::openCircuit}));
    f.settle();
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

  // The real local engine on a coarse mesh: every category's values are the
  // summary's through the same formatting; five blocks for load.
  void endToEndOnTheLocalEngine() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<LocalEngine>());
    CorvaneApp app(state);
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    state.meshProvider.set(MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}));
    state.simulationProvider.run();
    QTRY_VERIFY_WITH_TIMEOUT(state.simulationProvider.value().phase != RunPhase::running, 120000);
    QCOMPARE(state.simulationProvider.value().phase, RunPhase::done);
    const ResultPtr result = state.simulationProvider.value().result;
    auto* screen = qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab));
    screen->choosePage(ResultsPage::numerical);
    Fixture::settle();
    auto* page = screen->findChild<NumericalPage*>();
    QVERIFY(page);
    QTest::mouseClick(page->chip(NumericalCategory::torque), Qt::LeftButton);
    Fixture::settle();
    QCOMPARE(page->table()->sections()[0].rows[0].value,
             QString::fromStdString(formatSi(result->summary.avgTorqueNm, 3, "N·m")));
    QTest::mouseClick(page->chip(NumericalCategory::bField), Qt::LeftButton);
    Fixture::settle();
    QCOMPARE(page->table()->sections()[0].rows[0].value,
             QString::fromStdString(formatFixed(result->summary.bPeakAirgapT, 3)) + QStringLiteral(" T"));
    screen->choosePage(ResultsPage::graphics);
    Fixture::settle();
    QCOMPARE(screen->findChild<GraphicsPage*>()->blockCount(), 5);
    // The solved airgap curve, scrolled into view, in both themes.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      state.themeModeProvider.set(mode);
      Fixture::settle();
      app.home()->setTabIndex(HomeScreen::kResultsTab);
      qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab))
          ->choosePage(ResultsPage::graphics);
      Fixture::settle();
      auto* graphics = app.home()->findChild<GraphicsPage*>();
      QVERIFY(graphics);
      QScrollArea* scroll = graphics->findChild<QScrollArea*>();
      QVERIFY(scroll);
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      Fixture::settle();
      const QString name = QStringLiteral("results_airgap_solved_%1.png")
                               .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
      QVERIFY(writePng(renderWidgetImage(app, QSize(1280, 800)), QDir(artefactDir()).filePath(name)));
    }
  }

  void screenshots() {
    struct Case {
      const char* name;
      QSize size;
      ResultsPage page;
      NumericalCategory category;
      ResultsDomain domain;
      bool lineToLine;
      bool openCircuit;
      bool noLossData = false;  // stator steel without loss tables
    };
    std::vector<Case> cases;
    for (QSize size : {QSize(1280, 800), QSize(600, 900)}) {
      for (int c = 0; c < 8; ++c)
        cases.push_back({.name = "numerical",
                         .size = size,
                         .page = ResultsPage::numerical,
                         .category = static_cast<NumericalCategory>(c),
                         .domain = ResultsDomain::elecAngle,
                         .lineToLine = false,
                         .openCircuit = false});
      cases.push_back({.name = "numerical_no_loss_data",
                       .size = size,
                       .page = ResultsPage::numerical,
                       .category = NumericalCategory::losses,
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = false,
                       .openCircuit = false,
                       .noLossData = true});
      cases.push_back({.name = "numerical_open",
                       .size = size,
                       .page = ResultsPage::numerical,
                       .category = NumericalCategory::voltage,
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = false,
                       .openCircuit = true});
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
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (const Case& c : cases) {
        Fixture f(c.size);
        f.state.themeModeProvider.set(mode);
        f.settle();
        if (c.noLossData)
          f.state.machineMaterialsProvider.set(
              f.state.machineMaterialsProvider.value().copyWith({.statorSteelKey = "Hiperco50"}));
        if (c.openCircuit)
          f.state.operatingProvider.set(
              f.state.operatingProvider.value().copyWith({.studyType = StudyType::openCircuit}));
        f.screen().viewState().category = c.category;
        f.screen().viewState().domain = c.domain;
        f.screen().viewState().lineToLine = c.lineToLine;
        f.finish(makeResult(40));
        f.screen().choosePage(c.page);
        f.settle();
        if (c.page == ResultsPage::graphics && c.domain == ResultsDomain::elecAngle && !c.lineToLine) {
          // A zoomed chart with its tooltip.
          WaveformChart* chart = f.screen().findChild<GraphicsPage*>()->charts().value(0);
          chart->panZoom(chart->area()->width() / 2.0, 2.0);
          chart->updateHover(QPointF(chart->area()->width() / 2.0, 60));
        }
        QTest::qWait(200);
        const QString name = QStringLiteral("results_%1_%2_%3x%4_%5.png")
                                 .arg(QLatin1String(c.name))
                                 .arg(c.page == ResultsPage::numerical ? numericalCategoryLabel(c.category) : QString())
                                 .arg(c.size.width())
                                 .arg(c.size.height())
                                 .arg(mode == ThemeMode::dark ? "dark" : "light");
        QVERIFY(writePng(renderWidgetImage(f.app, c.size), QDir(artefactDir()).filePath(name)));
      }
    }
  }
};

QTEST_MAIN(ResultsReadoutsTest)
#include "results_readouts_test.moc"
