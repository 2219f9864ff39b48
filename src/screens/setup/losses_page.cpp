/*
 * Edits the losses record on three sub-pages and plots bearing and windage loss over speed. All
 * three are built once and kept; the toggle just changes which one is visible. Edits write a
 * changed copy of the record to its provider, and refresh() reads the records back into the
 * widgets. The curves are computed again on each refresh of the sub-page that shows them, from the
 * geometry, the operating point, the losses record and the last run's torque.
 */
#include "screens/setup/losses_page.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QVBoxLayout>

#include "logic/bearing_loss.h"
#include "logic/drag_loss_inputs.h"
#include "logic/windage_loss.h"
#include "models/series_colours.h"
#include "providers/design_state.h"
#include "providers/run_state.h"
#include "screens/setup/loss_toggle.h"
#include "screens/setup/setup_form.h"
#include "widgets/charts/interactive_line_chart.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"

namespace corvane {

using namespace setup_form;

namespace {

// Paired by position with the four load fractions in bearingSeries(); another fraction needs
// another colour.
constexpr QRgb kBearingColours[4] = {0xFF36E0C0, 0xFF4F8CFF, 0xFFF5A524, 0xFFE0556B};

LineChartConfig lossChart(std::vector<LineSeries> series, double height) {
  LineChartConfig c;
  c.series = std::move(series);
  c.xLabel = QStringLiteral("Speed [rpm]");
  c.title = QStringLiteral("P [W]");
  c.xDecimals = 0;
  c.yDecimals = 2;
  c.height = height;
  c.yName = QStringLiteral("P");
  c.yUnit = QStringLiteral(" W");
  return c;
}

// The curves of the Losses page, from the current records on every build.
struct LossCurves {
  // Stands until a run has a result, so the bearing curves can be drawn before the first analysis.
  double referenceTorqueNm = 10;
  DragLossInputs drag;
  std::vector<double> speeds;
  std::vector<double> windageTempsC;
};

LossCurves lossCurves(const DesignState& design, const SimulationState& run) {
  LossCurves c;
  // The average torque may be negative, as in generating; -12 N·m gives a reference of 12, so the
  // load fractions are not negative.
  if (run.result) c.referenceTorqueNm = std::fabs(run.result->summary.avgTorqueNm);
  c.drag = DragLossInputs::of(design.geometryProvider.value());
  // The bearing page's graph limit also sets the speed axis of the windage chart, as both series
  // use these samples.
  c.speeds = speedSamples(design.lossesProvider.value().bearingGraphMaxSpeedRpm);
  // The operating bearing temperature stays third even when it is above 80 °C, so its curve keeps
  // its colour. Set to 25 °C, it gives a curve that coincides with the second.
  c.windageTempsC = {0, 25, design.operatingProvider.value().bearingTempC, 80};
  return c;
}

// One curve per load fraction for a single bearing. Front and rear differ just in k, the load
// multiplier; type, bore, outside diameter, lever and temperature are shared.
std::vector<LineSeries> bearingSeries(const DesignState& design, const LossCurves& c, double k) {
  const LossesSettings& l = design.lossesProvider.value();
  const double tempC = design.operatingProvider.value().bearingTempC;
  std::vector<LineSeries> out;
  // With a reference torque of 20 N·m the curves are drawn for 0, 5, 10 and 20 N·m, labelled 0,
  // 25, 50 and 100 %.
  const double fractions[4] = {0, 0.25, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    LineSeries series;
    series.xs = c.speeds;
    series.ys = bearingLossCurveW(l.bearingType, c.speeds, c.drag.boreMm, k, c.drag.bearingOutsideMm,
                                  c.drag.leverRadiusM, tempC, fractions[i] * c.referenceTorqueNm);
    series.label = fixed(std::round(fractions[i] * 100), 0) + QStringLiteral(" % T_ref");
    series.color = QColor::fromRgba(kBearingColours[i]);
    out.push_back(std::move(series));
  }
  return out;
}

// One curve per temperature over the same speeds. The multiplier scales the computed watts: 3 W
// with a multiplier of 1.2 plots as 3.6 W.
std::vector<LineSeries> windageSeries(const DesignState& design, const LossCurves& c) {
  const double multiplier = design.lossesProvider.value().windageLossMultiplier;
  std::vector<LineSeries> out;
  for (std::size_t i = 0; i < c.windageTempsC.size(); ++i) {
    LineSeries series;
    series.xs = c.speeds;
    for (double rpm : c.speeds)
      series.ys.push_back(windageLossW(c.drag.airgapM, c.drag.rotorOdM, rpm, c.drag.stackLengthM, c.windageTempsC[i]) *
                          multiplier);
    series.label = fixed(c.windageTempsC[i], 0) + QStringLiteral(" °C");
    series.color = QColor::fromRgba(seriesColour(i));
    out.push_back(std::move(series));
  }
  return out;
}

}  // namespace

LossesPage::LossesPage(DesignState& design, RunState& run) : RefreshingPage(design), run_(run) {
  setObjectName(QStringLiteral("lossesPage"));
  auto* body = new QWidget;
  auto* c = column(body);
  sub_ = new SegmentedToggle<LossSubPage>({{std::nullopt, QStringLiteral("E/M"), LossSubPage::core},
                                           {std::nullopt, QStringLiteral("Bearing"), LossSubPage::bearing},
                                           {std::nullopt, QStringLiteral("Windage"), LossSubPage::windage}},
                                          LossSubPage::core, [this](LossSubPage p) {
                                            // The chosen sub-page is the page's own state and no
                                            // provider changes with it, so refresh() is called
                                            // directly. It also fills the sub-page that is about
                                            // to appear.
                                            subPage_ = p;
                                            refresh();
                                          });
  sub_->setObjectName(QStringLiteral("lossSubPage"));
  c->addWidget(sub_);
  c->addSpacing(14);
  // All three must exist before refresh() runs, since it sets the visibility of each and always
  // writes to the core fields.
  core_ = buildCore();
  bearing_ = buildBearing();
  windage_ = buildWindage();
  c->addWidget(core_);
  c->addWidget(bearing_);
  c->addWidget(windage_);
  auto* outer = column(this);
  outer->addWidget(card(QStringLiteral("Losses settings"), QStringLiteral("Core, bearing and windage models"),
                        IconGlyph::flame, body));
  // The run is watched because its result supplies the reference torque, the geometry because it
  // supplies the bore, air gap and other drag inputs.
  watch({&design_.lossesProvider, &design_.operatingProvider, &design_.geometryProvider, &run_.simulationController});
  refresh();
}

void LossesPage::refresh() {
  const LossesSettings& l = losses();
  sub_->setValue(subPage_);
  core_->setVisible(subPage_ == LossSubPage::core);
  bearing_->setVisible(subPage_ == LossSubPage::bearing);
  windage_->setVisible(subPage_ == LossSubPage::windage);

  // These four are cheap and are set whichever sub-page is open. Bearing and windage fields are
  // set just while their sub-page is open, so a hidden one may hold old values until the toggle
  // brings it back through refresh().
  coreToggle_->setValue(l.enableCoreLoss);
  coreMul_->setValue(l.coreLossMultiplier);
  magnetToggle_->setValue(l.enableMagnetEddyLoss);
  magnetMul_->setValue(l.magnetLossMultiplier);

  // Gathered anew each time and not stored, so the charts cannot mix inputs from different states
  // of the records.
  const LossCurves curves = lossCurves(design_, run_.simulationController.value());
  const OperatingPoint& op = design_.operatingProvider.value();
  if (subPage_ == LossSubPage::bearing) {
    bearingType_->setValue(l.bearingType);
    maxSpeed_->setValue(l.bearingGraphMaxSpeedRpm);
    frontMul_->setValue(l.bearingLoadMultiplierFront);
    rearMul_->setValue(l.bearingLoadMultiplierRear);
    frontToggle_->setValue(l.bearingLossFront);
    rearToggle_->setValue(l.bearingLossRear);
    // Hiding the block takes the caption away with the chart. The load multiplier fields lie
    // outside it and stay editable while the bearing is switched off.
    front_->setVisible(l.bearingLossFront);
    rear_->setVisible(l.bearingLossRear);
    // The curves are computed just for a bearing that is switched on; a hidden chart keeps its
    // last ones until then.
    if (l.bearingLossFront)
      frontChart_->setConfig(lossChart(bearingSeries(design_, curves, l.bearingLoadMultiplierFront), 180));
    if (l.bearingLossRear)
      rearChart_->setConfig(lossChart(bearingSeries(design_, curves, l.bearingLoadMultiplierRear), 180));
    tref_->setValue(fixed(curves.referenceTorqueNm, 2) + QStringLiteral(" N·m"));
    bearingTemp_->setValue(fixed(op.bearingTempC, 0) + QStringLiteral(" °C"));
  }
  if (subPage_ == LossSubPage::windage) {
    windageToggle_->setValue(l.windageLossEnable);
    windageMul_->setValue(l.windageLossMultiplier);
    // The drag inputs are in metres and shown in millimetres: an air gap of 0.0008 m reads 0.80
    // mm, with one decimal more than the larger dimensions.
    rotorOd_->setValue(fixed(curves.drag.rotorOdM * 1000, 1) + QStringLiteral(" mm"));
    stack_->setValue(fixed(curves.drag.stackLengthM * 1000, 1) + QStringLiteral(" mm"));
    airgap_->setValue(fixed(curves.drag.airgapM * 1000, 2) + QStringLiteral(" mm"));
    // Drawn whether or not windage loss is enabled, unlike the bearing charts, so its size can be
    // judged before it is switched on.
    windageChart_->setConfig(lossChart(windageSeries(design_, curves), 200));
    // The operating point's speed, shown for comparison; it does not limit the curves.
    studySpeed_->setValue(fixed(op.speedRpm, 0) + QStringLiteral(" rpm"));
  }
}

const LossesSettings& LossesPage::losses() const { return design_.lossesProvider.value(); }

// Replaces the whole record. The callbacks pass losses().copyWith(...) with one field named, read
// at the time of the edit, so edits made elsewhere in the meantime are kept.
void LossesPage::set(const LossesSettings& l) { design_.lossesProvider.set(l); }

// Gives the loss and load multipliers the same form: no unit, three decimals and one shared limit.
// A change to that limit here affects all five fields.
NumberField* LossesPage::multiplier(const char* label, const char* name, double v, std::function<void(double)> f) {
  auto* n = new NumberField(QString::fromUtf8(label), QString(), v, std::move(f), 3);
  n->setObjectName(QLatin1String(name));
  n->setLimit(field_limits::kMultiplier);
  return n;
}

QWidget* LossesPage::buildCore() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("lossCore"));
  auto* c = column(w);
  const LossesSettings& l = losses();
  // A LossToggle takes no starting value, so the switches here and on the other sub-pages show
  // their state once refresh() has set it.
  coreToggle_ = new LossToggle(QStringLiteral("Core (iron) loss"),
                               [this](bool v) { set(losses().copyWith({.enableCoreLoss = v})); });
  coreMul_ = multiplier("Core loss multiplier", "coreLossMultiplier", l.coreLossMultiplier,
                        [this](double v) { set(losses().copyWith({.coreLossMultiplier = v})); });
  magnetToggle_ = new LossToggle(QStringLiteral("Magnet eddy loss"),
                                 [this](bool v) { set(losses().copyWith({.enableMagnetEddyLoss = v})); });
  magnetMul_ = multiplier("Magnet loss multiplier", "magnetLossMultiplier", l.magnetLossMultiplier,
                          [this](double v) { set(losses().copyWith({.magnetLossMultiplier = v})); });
  c->addWidget(coreToggle_);
  c->addWidget(coreMul_);
  c->addSpacing(10);
  c->addWidget(magnetToggle_);
  c->addWidget(magnetMul_);
  return w;
}

QWidget* LossesPage::buildBearing() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("lossBearing"));
  auto* c = column(w);
  const LossesSettings& l = losses();
  c->addWidget(heading(QStringLiteral("Bearing loss calculation")));
  c->addWidget(note(QStringLiteral("SKF catalogue model (Mrr+Msl). Viscosity at bearing temperature."), 11.5));
  // Paired by position with BearingTypeApi::kAll in the loop below. Reordering one without the
  // other would make a name select a different bearing type; adding a type means changing the
  // label list, its size and the loop's bound.
  const char* labels[6] = {"Deep groove 62xx", "Deep groove 63xx",   "Deep groove 42xx",
                           "Angular contact",  "Cylindrical roller", "Tapered roller"};
  std::vector<DropdownOption<BearingType>> types;
  for (int i = 0; i < 6; ++i) types.push_back({QString::fromUtf8(labels[i]), BearingTypeApi::kAll[i]});
  bearingType_ =
      named(new DropdownField<BearingType>(QStringLiteral("Bearing type"), l.bearingType, types,
                                           [this](BearingType t) { set(losses().copyWith({.bearingType = t})); }),
            "bearingType");
  c->addWidget(bearingType_);
  // Whole rpm, as the zero at the end of the call asks for no decimals.
  maxSpeed_ = new NumberField(
      QStringLiteral("Max graph speed"), QStringLiteral("rpm"), l.bearingGraphMaxSpeedRpm,
      [this](double v) { set(losses().copyWith({.bearingGraphMaxSpeedRpm = v})); }, 0);
  maxSpeed_->setObjectName(QStringLiteral("bearingGraphMaxSpeed"));
  maxSpeed_->setLimit(field_limits::kGraphSpeedRpm);
  c->addWidget(maxSpeed_);
  frontMul_ = multiplier("Front bearing load multiplier", "frontLoadMultiplier", l.bearingLoadMultiplierFront,
                         [this](double v) { set(losses().copyWith({.bearingLoadMultiplierFront = v})); });
  rearMul_ = multiplier("Rear bearing load multiplier", "rearLoadMultiplier", l.bearingLoadMultiplierRear,
                        [this](double v) { set(losses().copyWith({.bearingLoadMultiplierRear = v})); });
  c->addWidget(frontMul_);
  c->addWidget(rearMul_);
  frontToggle_ = new LossToggle(QStringLiteral("Front bearing"),
                                [this](bool v) { set(losses().copyWith({.bearingLossFront = v})); });
  frontToggle_->setObjectName(QStringLiteral("frontBearing"));
  c->addWidget(frontToggle_);
  // chartBlock() returns the block to show or hide and hands the chart itself back through the
  // pointer, as refresh() needs both.
  front_ = chartBlock(QStringLiteral("Front bearing \u2014 loss vs speed"), &frontChart_, "frontBearingChart");
  c->addWidget(front_);
  rearToggle_ = new LossToggle(QStringLiteral("Rear bearing"),
                               [this](bool v) { set(losses().copyWith({.bearingLossRear = v})); });
  rearToggle_->setObjectName(QStringLiteral("rearBearing"));
  c->addWidget(rearToggle_);
  rear_ = chartBlock(QStringLiteral("Rear bearing \u2014 loss vs speed"), &rearChart_, "rearBearingChart");
  c->addWidget(rear_);
  // Created empty; refresh() writes the torque and temperature the curves were computed with, so
  // the readouts match the charts.
  tref_ = new ReadoutField(QStringLiteral("Reference torque T_ref"), QString());
  tref_->setObjectName(QStringLiteral("referenceTorque"));
  bearingTemp_ = new ReadoutField(QStringLiteral("Bearing temperature"), QString());
  c->addWidget(tref_);
  c->addWidget(bearingTemp_);
  return w;
}

// `chart` is an output and must not be null: it is written and used at once.
QWidget* LossesPage::chartBlock(const QString& title, InteractiveLineChart** chart, const char* name) {
  auto* w = new QWidget;
  auto* c = column(w);
  c->addSpacing(6);
  c->addWidget(caption(title));
  *chart = new InteractiveLineChart;
  (*chart)->setObjectName(QLatin1String(name));
  c->addWidget(*chart);
  return w;
}

QWidget* LossesPage::buildWindage() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("lossWindage"));
  auto* c = column(w);
  const LossesSettings& l = losses();
  windageToggle_ = new LossToggle(QStringLiteral("Windage loss enable"),
                                  [this](bool v) { set(losses().copyWith({.windageLossEnable = v})); });
  windageMul_ = multiplier("Windage loss multiplier", "windageLossMultiplier", l.windageLossMultiplier,
                           [this](double v) { set(losses().copyWith({.windageLossMultiplier = v})); });
  c->addWidget(windageToggle_);
  c->addWidget(windageMul_);
  c->addWidget(note(QStringLiteral("Rotor drag in the air-gap fluid film. Geometry from the motor (rotor OD, "
                                   "stack length, air gap)."),
                    11.5));
  // These readouts cannot be edited here; they repeat the geometry that the windage curves are
  // computed from.
  rotorOd_ = new ReadoutField(QStringLiteral("Rotor OD"), QString());
  stack_ = new ReadoutField(QStringLiteral("Stack length"), QString());
  airgap_ = new ReadoutField(QStringLiteral("Air gap"), QString());
  c->addWidget(rotorOd_);
  c->addWidget(stack_);
  c->addWidget(airgap_);
  c->addSpacing(10);
  c->addWidget(caption(QStringLiteral("Windage loss vs speed")));
  windageChart_ = new InteractiveLineChart;
  windageChart_->setObjectName(QStringLiteral("windageChart"));
  c->addWidget(windageChart_);
  studySpeed_ = new ReadoutField(QStringLiteral("Study speed"), QString());
  c->addWidget(studySpeed_);
  return w;
}

}  // namespace corvane
