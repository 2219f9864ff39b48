// The read-outs of the Results screen: the derivation chains, the sections
// of each category, the closing of a period and the airgap ordering, the
// quantities of each study, the spectra and the time axis.
#include <QTest>

#include "support/results_fixtures.h"
#include "logic/format_si.h"
#include "logic/performance_logic.h"
#include "logic/spectrum.h"
#include "logic/waveform_logic.h"
#include "models/number_text.h"
#include "services/export_service.h"
#include "screens/results/results_readouts.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/charts/waveform_chart.h"

namespace results_readouts_test {
namespace {

using namespace corvane;
using corvane::testing::makeResult;

NumericalInputs loadInputs() { return {OperatingPoint{}, CoilResult{}, WindingConnection::wye, 4.0}; }

const MetricRow* rowOf(const std::vector<MetricSection>& sections, const QString& label) {
  for (const MetricSection& s : sections)
    for (const MetricRow& r : s.rows)
      if (r.label == label) return &r;
  return nullptr;
}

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

  // The motor constants of a machine built by hand: p = 2, a magnet flux
  // linkage of 0.05 Wb (peak, per phase) at 3000 rpm. Open circuit: the EMF
  // peaks at w_e psi = 31.42 V, Ke = p psi = 0.1 V s/rad and
  // 31.42 sqrt 3 / sqrt 2 / 3 = 12.83 V per 1000 rpm line to line, the
  // cogging 0.4 N m peak to peak. Loaded with iq = 20 A peak: T = 3/2 p psi iq
  // = 3 N m, Kt = 3 / 14.142 = 0.2121 N m/A, which is 3 / sqrt 2 Ke.
  void motorConstantsAgreeByHand() {
    const double psi = 0.05, p = 2, rpm = 3000;
    const double we = p * rpm * 2 * M_PI / 60;
    auto machine = [&](bool open) {
      auto r = makeResult(40);
      auto& w = r->waveforms;
      for (std::size_t i = 0; i < w.angleElecRad.size(); ++i) {
        const double a = w.angleElecRad[i];
        w.emfAV[i] = -we * psi * std::sin(a);
        w.emfBV[i] = -we * psi * std::sin(a - 2 * M_PI / 3);
        w.emfCV[i] = -we * psi * std::sin(a + 2 * M_PI / 3);
        w.torqueNm[i] = (open ? 0.0 : 1.5 * p * psi * 20) + 0.2 * std::sin(6 * a);
      }
      r->summary.avgTorqueNm = open ? 0.0 : 1.5 * p * psi * 20;
      if (open) r->summary.peakCurrentA = r->summary.iRmsA = r->summary.idA = r->summary.iqA = 0;
      return r;
    };
    NumericalInputs oc = loadInputs();
    oc.op = oc.op.copyWith({.studyType = StudyType::openCircuit, .speedRpm = rpm});
    oc.currentDensity = 0;
    NumericalInputs load = loadInputs();
    load.op = load.op.copyWith({.speedRpm = rpm});
    const MotorConstants o = motorConstantsOf(*machine(true), oc);
    const MotorConstants l = motorConstantsOf(*machine(false), load);
    QVERIFY(std::fabs(o.coggingPeakToPeakNm - 0.4) < 1e-9);
    QVERIFY(std::fabs(o.keVsPerRad - 0.1) < 1e-6);
    QVERIFY(std::fabs(o.keLineRmsPerKrpmV - 12.825) < 1e-3);
    QVERIFY(std::isnan(o.ktNmPerArms));
    QVERIFY(std::fabs(l.ktNmPerArms - 3.0 / 14.142) < 1e-9);
    QVERIFY(std::fabs(l.ktNmPerArms - 3 / std::sqrt(2.0) * o.keVsPerRad) < 1e-4);
    QVERIFY(std::isnan(l.coggingPeakToPeakNm) && std::isnan(l.keVsPerRad));
    // On the page and in the CSV, under the keys of the study.
    QStringList ocKeys, loadKeys;
    for (const ResultFigure& f : numericalFigures(*machine(true), oc)) ocKeys << QString::fromStdString(f.key);
    for (const ResultFigure& f : numericalFigures(*machine(false), load)) loadKeys << QString::fromStdString(f.key);
    for (const char* k : {"cogging_torque_pp_nm", "ke_line_rms_v_per_krpm", "ke_phase_peak_v_s_per_rad"}) {
      QVERIFY2(ocKeys.contains(QLatin1String(k)), k);
      QVERIFY2(!loadKeys.contains(QLatin1String(k)), k);
    }
    QVERIFY(loadKeys.contains(QStringLiteral("kt_nm_per_a_rms")));
    QVERIFY(!ocKeys.contains(QStringLiteral("kt_nm_per_a_rms")));
    QVERIFY(rowOf(numericalSections(NumericalCategory::torque, *machine(true), oc),
                  QStringLiteral("Cogging torque (peak to peak)")));
  }

  void rippleAndShaftTorque() {
    QCOMPARE(torqueRipplePct({9, 10, 11}, 10), 20.0);
    QCOMPARE(torqueRipplePct({9, 10, 11}, 0), 20.0);
    // A ripple only where the mean stands out of the swing (at least a
    // tenth of it); else no value, which the page shows as a dash.
    QCOMPARE(torqueRipplePct({0, 10}, 1), 1000.0);
    QVERIFY(std::isnan(torqueRipplePct({0, 10.001}, 1)));
    QVERIFY(std::isnan(torqueRipplePct({}, 10)));
    QVERIFY(std::isnan(torqueRipplePct({0, 0, 0}, 0)));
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

  // Under the core loss: the share above the grade's last tabulated flux
  // density; nothing without core loss. Output power names a point that
  // gives nothing out.
  void extrapolatedShareAndNoOutput() {
    auto r = makeResult();
    NumericalInputs in = loadInputs();
    auto core = [&] {
      return rowOf(numericalSections(NumericalCategory::losses, *r, in), "Core (iron) loss")->description;
    };
    QVERIFY(!core().contains(QStringLiteral("extrapolated")));
    r->summary.coreLossW = 99.0;
    r->summary.coreLossAboveTableW = 61.4;
    r->summary.coreLossTableTopT = 1.7;
    QVERIFY2(core().endsWith(QStringLiteral("\n62 % of the core loss is extrapolated above 1.7 T.")),
             qPrintable(core()));
    r->summary.outputPowerW = 0;
    QCOMPARE(rowOf(numericalSections(NumericalCategory::power, *r, in), "Output power")->description,
             QStringLiteral("No power comes out: the losses exceed the EM power."));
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

  // No load: the mean torque is the solution's residue against the cogging
  // swing; its ripple has no value on the page, in the CSV or in a map.
  void rippleOfAZeroMeanTorqueIsADash() {
    auto r = makeResult(4);
    r->waveforms.mechTorqueNm.clear();
    r->waveforms.torqueNm = {0.31, -0.3, 0.1, -0.1097};
    r->summary.avgTorqueNm = 1e-4;
    r->summary.avgMechTorqueNm = 0;
    r->summary.torqueRipplePct = 626895;
    QCOMPARE(rowOf(numericalSections(NumericalCategory::torque, *r, loadInputs()), "Shaft torque ripple")->value,
             QStringLiteral("\u2014"));
    QVERIFY(std::isnan(shownTorqueRipplePct(r->summary)));
    const std::string csv = exportResultsCsv(*r, numericalFigures(*r, loadInputs()));
    QVERIFY(csv.find("torque_ripple_pct,NaN,%\n") != std::string::npos);
    QVERIFY(csv.find("shaft_torque_ripple_pct,NaN,%\n") != std::string::npos);
    const PerformanceMapPoint point{.speedRpm = 1000, .torqueNm = 1e-4, .summary = r->summary};
    QVERIFY(std::isnan(point.fieldValue(PerformanceMapField::torqueRipple)));
    // Loaded, the same swing over a mean of 2 N m reads 30.5 %.
    r->summary.avgTorqueNm = 2;
    r->summary.torqueRipplePct = 30.5;
    QCOMPARE(shownTorqueRipplePct(r->summary), 30.5);
  }

  // Where the analytical leakage exceeds the field's incremental inductance
  // the page says so instead of clamping the difference to 0 H.
  void inductanceBelowTheLeakageIsSaid() {
    auto r = makeResult();
    r->summary.ldIncrementalH = 2e-4;
    r->summary.lqIncrementalH = 9e-4;
    r->summary.slotLeakageH = 2.5e-4;
    r->summary.endWindingLeakageH = 0.5e-4;
    const auto sections = numericalSections(NumericalCategory::inductance, *r, loadInputs());
    const MetricRow* ld = rowOf(sections, "L_d,diff");
    QVERIFY(ld);
    QCOMPARE(ld->value, QStringLiteral("\u2014"));
    QVERIFY2(ld->description.contains(QStringLiteral("exceed the field's incremental L_d")),
             qPrintable(ld->description));
    QCOMPARE(rowOf(sections, "L_q,diff")->value, QString::fromStdString(formatSi(6e-4, 3, "H")));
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

  // ---- the results CSV -----------------------------------------------------
  // Every row the numerical page shows has its line in the CSV summary: the
  // twelve fixed lines first and unchanged, then the page's figures in page
  // order, one line per key, with the number and unit behind the text shown.
  void resultsCsvHoldsThePageFigures_data() {
    QTest::addColumn<int>("study");
    QTest::newRow("load") << static_cast<int>(StudyType::load);
    QTest::newRow("open circuit") << static_cast<int>(StudyType::openCircuit);
  }
  void resultsCsvHoldsThePageFigures() {
    QFETCH(int, study);
    auto r = makeResult();
    SimulationSummary& s = r->summary;
    s.torqueRipplePct = 15.12;  // the EM torque's, as the solver reports it
    s.avgMechTorqueNm = 0;
    s.magnetLossW = 1.25;
    s.bearingLossW = 2.5;
    s.windageLossW = 0.75;
    s.bPeakAirgapT = 1.1;
    s.bMeanStatorT = 0.9;
    s.bPeakMagnetT = 0.4;
    r->waveforms.mechTorqueNm = r->waveforms.torqueNm;
    for (double& v : r->waveforms.mechTorqueNm) v = 0.97 * v - 0.1;
    NumericalInputs in = loadInputs();
    in.op.studyType = static_cast<StudyType>(study);
    in.coil.metrics.turnsPerPhase = 48;

    const std::vector<ResultFigure> figures = numericalFigures(*r, in);
    std::vector<MetricRow> rows;
    for (int c = 0; c < kNumericalCategoryCount; ++c)
      for (const MetricSection& sec : numericalSections(static_cast<NumericalCategory>(c), *r, in))
        rows.insert(rows.end(), sec.rows.begin(), sec.rows.end());
    QCOMPARE(figures.size(), rows.size());

    const QString csv = QString::fromStdString(exportResultsCsv(*r, figures));
    const QStringList summary = csv.section(QStringLiteral("\n\n"), 0, 0).split('\n').mid(2);
    const QStringList fixedKeys = {"avg_torque_nm", "peak_torque_nm", "torque_ripple_pct", "efficiency_pct",
                                   "input_power_w", "output_power_w", "core_loss_w",       "copper_loss_w",
                                   "ld_h",          "lq_h",           "b_peak_airgap_t",   "rms_back_emf_line_v"};
    QMap<QString, QStringList> byKey;
    QStringList order;
    for (const QString& line : summary) {
      const QStringList cells = line.split(',');
      QCOMPARE(cells.size(), 3);
      QVERIFY2(!byKey.contains(cells[0]), qPrintable(cells[0]));
      byKey[cells[0]] = cells;
      order << cells[0];
    }
    QCOMPARE(order.mid(0, fixedKeys.size()), fixedKeys);
    QCOMPARE(byKey["torque_ripple_pct"][1], QStringLiteral("15.12"));

    QStringList pageOrder;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ResultFigure& f = figures[i];
      const QString key = QString::fromStdString(f.key);
      QVERIFY2(byKey.contains(key), qPrintable(rows[i].label));
      QCOMPARE(byKey[key][1], QString::fromStdString(formatShortest(f.value)));
      QCOMPARE(byKey[key][2], QString::fromStdString(f.unit));
      QVERIFY2(rows[i].value.endsWith(QString::fromStdString(f.unit)), qPrintable(rows[i].value));
      if (!fixedKeys.contains(key) && !pageOrder.contains(key)) pageOrder << key;
    }
    QCOMPARE(order.mid(fixedKeys.size()), pageOrder);

    // The torques say which torque they are; the shaft ripple is the one the
    // page shows, beside the EM ripple kept under its old name.
    for (const char* key : {"avg_shaft_torque_nm", "shaft_torque_ripple_pct", "magnet_loss_w", "bearing_loss_w",
                            "windage_loss_w", "total_loss_w", "b_mean_stator_t", "b_peak_magnet_t"})
      QVERIFY2(byKey.contains(QLatin1String(key)), key);
    const QString shownRipple =
        rowOf(numericalSections(NumericalCategory::torque, *r, in), "Shaft torque ripple")->value;
    const double csvRipple = byKey["shaft_torque_ripple_pct"][1].toDouble();
    QCOMPARE(shownRipple, QString::fromStdString(formatFixedShown(csvRipple, 2)) + QStringLiteral(" %"));
    QVERIFY(std::fabs(csvRipple - 15.12) > 0.1);
    const QString voltageKey =
        study == static_cast<int>(StudyType::load) ? "terminal_rms_line_v" : "back_emf_rms_line_v";
    QVERIFY2(byKey.contains(voltageKey), qPrintable(voltageKey));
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

    // Without the run's operating point and coil: the solver's EMF and shaft
    // torque, no terminal voltage nor currents.
    view = ResultsViewState{};
    const auto bare = buildQuantities(*makeResult(), view);
    QStringList titles;
    for (const Quantity& q : bare) titles << q.title;
    QCOMPARE(titles, (QStringList{"Flux linkage", "Back-EMF", "Torque", "Airgap field vs elec. angle"}));
    QCOMPARE(bare[1].series[0].values.front(), makeResult()->waveforms.emfAV.front());
    QCOMPARE(bare[2].series[0].values.front(), shaftTorqueWaveform(*makeResult()).front());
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
};

CORVANE_TEST_CLASS(ResultsReadoutsTest)

}  // namespace
}  // namespace results_readouts_test
#include "results_readouts_test.moc"
