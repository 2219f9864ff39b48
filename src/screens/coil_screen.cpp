/*
 * Shows the coil page: a slot picture with read-outs on top and the coil inputs scrolling below.
 * Data runs in a circle: an input's callback copies the current CoilConfig with one field changed,
 * setCoil() puts it into the cell, and the cell's change signal calls refresh(), which rewrites
 * picture, figures and inputs from the cells. The widgets therefore hold no design state of their
 * own. The insulation and liner fields also test a typed value against the slot through
 * coilFloorRefusal().
 */
#include "screens/coil_screen.h"

#include <cmath>
#include <initializer_list>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "providers/coil_mass_cells.h"
#include "providers/design_state.h"
#include "logic/design_readouts.h"
#include "models/awg.h"
#include "models/field_limits.h"
#include "models/material_db.h"
#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/box_decoration.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/forms/scroll_form.h"
#include "widgets/painters/slot_packing_painter.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

QString fixed(double v, int decimals) { return QString::fromStdString(formatFixedShown(v, decimals)); }

// The slot picture at 1.25 : 1 over the width given.
class PackingStack : public QWidget {
 public:
  // Takes the host as its child, so the picture is deleted with this widget and fills its whole
  // area.
  explicit PackingStack(PainterHost* host) : host_(host) {
    host_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the layout ask heightForWidth(); with the fixed vertical policy the picture keeps its
    // aspect as the column gets wider.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // A width of 400 gives 400 / 1.25 = 320.
  int heightForWidth(int w) const override { return static_cast<int>(std::lround(w / 1.25)); }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

 protected:
  void resizeEvent(QResizeEvent*) override { host_->setGeometry(rect()); }

 private:
  PainterHost* host_;
};

}  // namespace

// The floor of the coil in its slot that `candidate` breaks in one of
// `keys`, as the field says it; empty when it keeps them.
QString coilFloorRefusal(const DesignState& d, const CoilConfig& candidate, std::initializer_list<const char*> keys) {
  // The operating currents are part of the test, so the same thickness can pass or fail depending
  // on the operating point.
  const OperatingPoint& op = d.operatingProvider.value();
  const auto b =
      firstCoilBreach(d.geometryProvider.value(), d.windingConfigProvider.value(), candidate, op.idA, op.iqA);
  // Only the first breach is looked at.
  if (!b) return {};
  for (const char* k : keys)
    if (b->key == k) return QString::fromStdString(formRefusalText(*b));
  // The coil breaks a floor that belongs to some other input; the field asking is not to blame and
  // accepts the value.
  return {};
}

QString formatOhm(double ohms) {
  // Written as a negation so that NaN, for which every comparison is false, takes the Ω branch. A
  // resistance of 0.0123 Ω goes on as 12.3 with " mΩ", while 1 Ω and above keep three decimals.
  if (!(ohms < 1)) return QString::fromStdString(formatReadout(ohms, 3, " Ω"));
  return QString::fromStdString(formatReadout(ohms * 1000, 1, " mΩ"));
}

const std::vector<WireGaugeOption>& wireGaugeOptions() {
  // Built once, on the first call, and kept for the program's life, so the returned reference
  // stays valid.
  static const std::vector<WireGaugeOption> options = [] {
    std::vector<int> gauges;
    // Each gauge from 14 to 28, then only 30, 32 and 34: 18 options in all.
    for (int g = 14; g <= 28; ++g) gauges.push_back(g);
    for (int g : {30, 32, 34}) gauges.push_back(g);
    std::vector<WireGaugeOption> list;
    for (int g : gauges) {
      list.push_back({g, QStringLiteral("AWG %1 (%2 mm)").arg(g).arg(fixed(awgToMm(g), 3))});
    }
    return list;
  }();
  return options;
}

QString phaseResistanceLabel(const QString& gradeLabel, double windingTempC) {
  // The two-argument arg() fills both places in one pass, so a percent sign in the grade label is
  // not taken for a placeholder. "Copper" at 120 gives "R phase (Copper @ 120°C)".
  return QStringLiteral("R phase (%1 @ %2°C)").arg(gradeLabel, fixed(windingTempC, 0));
}

CoilScreen::CoilScreen(DesignState& design, QWidget* parent) : QWidget(parent), design_(design) {
  setObjectName(QStringLiteral("coilScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // Both build steps have to run before the first refresh(), which uses the widgets they create
  // without checking for null.
  root->addWidget(buildTop());
  // The stretch gives the inputs all the height left over, while the picture and banner above do
  // not scroll away.
  root->addWidget(buildInputs(), 1);

  // These cells share one handler; refresh() reads everything again, so it does not matter which
  // of them changed.
  for (Cell* cell : std::initializer_list<Cell*>{&design_.coilConfigProvider, &design_.windingConfigProvider,
                                                 &design_.machineMaterialsProvider, &design_.operatingProvider,
                                                 &design_.coilMass().coilResultProvider}) {
    connect(cell, &Cell::changed, this, &CoilScreen::refresh);
  }
  refresh();
}

// Fixed top: the viewer and the fit banner.
QWidget* CoilScreen::buildTop() {
  auto* top = new QWidget;
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(16, 12, 16, 12);
  topLayout->setSpacing(0);
  topLayout->addWidget(buildViewer());

  fitBanner_ = new BannerMessage(QStringLiteral("Conductors do not fit in the slot"), true, true);
  fitBanner_->setObjectName(QStringLiteral("coilFitBanner"));
  topLayout->addSpacing(8);
  // Its room is kept when the coil fits: the inputs below stay in place.
  topLayout->addWidget(bannerSpace(fitBanner_, 0));
  return top;
}

// The slot picture, the read-outs under it and the caption.
QWidget* CoilScreen::buildViewer() {
  auto* viewer = new DecoratedBox(&AppDecor::panel);
  viewer->setObjectName(QStringLiteral("coilViewer"));
  auto* viewerLayout = new QVBoxLayout(viewer);
  viewerLayout->setContentsMargins(12, 12, 12, 12);
  viewerLayout->setSpacing(0);

  packing_ = new PainterHost;
  packing_->setObjectName(QStringLiteral("slotPacking"));
  // Called here for its effect: it creates `results_`, which is added to the layout below the
  // picture.
  buildResultsRow();
  viewerLayout->addWidget(new PackingStack(packing_));
  viewerLayout->addSpacing(8);
  viewerLayout->addWidget(results_);
  viewerLayout->addSpacing(6);
  caption_ = textLabel(QString(), 12, 400, AppColors::textDim());
  caption_->setObjectName(QStringLiteral("coilCaption"));
  viewerLayout->addWidget(caption_);
  return viewer;
}

// The read-outs sit in a row under the picture, never over the slot, on
// the theme's own alternate surface so that they read in either theme.
QWidget* CoilScreen::buildResultsRow() {
  // Passed as a function, so the colours are read from the theme when it is called and are not
  // fixed at this point.
  results_ = new DecoratedBox([] {
    BoxDecoration d;
    d.fill = AppColors::surfaceAlt();
    d.border = BoxDecoration::Border::all;
    d.borderColor = AppColors::stroke();
    d.radius = 10;
    return d;
  });
  results_->setObjectName(QStringLiteral("coilResults"));
  auto* resultsLayout = new QHBoxLayout(results_);
  resultsLayout->setContentsMargins(10, 8, 10, 8);
  resultsLayout->setSpacing(16);
  // The third label stays empty here because it names the conductor grade and temperature;
  // refresh() fills it in through `resistanceLabel_`.
  const QString labels[3] = {QStringLiteral("Copper fill"), QStringLiteral("Wire fill"), QString()};
  for (int i = 0; i < 3; ++i) {
    auto* cell = new QWidget;
    auto* cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(0, 2, 0, 2);
    cellLayout->setSpacing(0);
    QLabel* label = textLabel(labels[i], 9.5, 400, AppColors::textDim());
    if (i == 2) resistanceLabel_ = label;
    values_[i] = textLabel(QString(), 13, 700, AppColors::accent2());
    values_[i]->setObjectName(QStringLiteral("coilValue%1").arg(i));
    cellLayout->addWidget(label);
    cellLayout->addWidget(values_[i]);
    // Only the resistance cell stretches, so the two fills keep their natural width and the longer
    // label gets the rest.
    resultsLayout->addWidget(cell, i == 2 ? 1 : 0);
  }
  return results_;
}

// The inputs scroll below.
QWidget* CoilScreen::buildInputs() {
  const ScrollForm inputs = scrollForm(QMargins(16, 0, 16, 28), QStringLiteral("coilInputs"));
  QVBoxLayout* form = inputs.column;
  // Supplies the starting values only; the callbacks read the cell again when they run.
  const CoilConfig& c = design_.coilConfigProvider.value();
  addCountRows(form, c);
  form->addSpacing(6);
  addConductorRows(form, c);
  // Takes up spare height at the bottom so that the rows stay together at the top.
  form->addStretch(1);
  return inputs.area;
}

// Turns per coil and sub-conductors per turn.
void CoilScreen::addCountRows(QVBoxLayout* form, const CoilConfig& c) {
  // The callback copies the coil as it is at that moment; a copy kept from construction would undo
  // edits made since in other fields.
  turns_ = new StepperRow(QStringLiteral("Turns per coil"), c.turnsPerCoil, 1, 400, 1,
                          [this](int v) { setCoil(design_.coilConfigProvider.value().copyWith({.turnsPerCoil = v})); });
  turns_->setObjectName(QStringLiteral("turnsPerCoil"));
  strands_ = new StepperRow(QStringLiteral("Sub-conductors / turn"), c.subConductors, 1, 20, 1, [this](int v) {
    setCoil(design_.coilConfigProvider.value().copyWith({.subConductors = v}));
  });
  strands_->setObjectName(QStringLiteral("subConductors"));
  form->addWidget(turns_);
  form->addWidget(strands_);
}

// The conductor: its unit, gauge or diameter, insulation, liner and separator.
void CoilScreen::addConductorRows(QVBoxLayout* form, const CoilConfig& c) {
  // Changes only the unit. Gauge and diameter are separate fields of the config, so switching to
  // metric and back finds the earlier gauge again.
  unit_ = new SegmentedToggle<ConductorUnit>(
      {{std::nullopt, QStringLiteral("AWG"), ConductorUnit::awg},
       {std::nullopt, QStringLiteral("Metric (mm)"), ConductorUnit::metric}},
      c.unit, [this](ConductorUnit u) { setCoil(design_.coilConfigProvider.value().copyWith({.unit = u})); });
  unit_->setObjectName(QStringLiteral("conductorUnit"));
  form->addWidget(unit_);

  std::vector<DropdownOption<int>> gauges;
  // The label is only for display; the value handed to the callback is the gauge number.
  for (const WireGaugeOption& o : wireGaugeOptions()) gauges.push_back({o.label, o.gauge});
  gauge_ = new DropdownField<int>(QStringLiteral("Wire gauge"), c.awg, gauges,
                                  [this](int g) { setCoil(design_.coilConfigProvider.value().copyWith({.awg = g})); });
  gauge_->setObjectName(QStringLiteral("wireGauge"));
  form->addWidget(gauge_);
  diameter_ = new NumberField(
      QStringLiteral("Conductor Ø"), QStringLiteral("mm"), c.conductorDiaMm,
      [this](double v) { setCoil(design_.coilConfigProvider.value().copyWith({.conductorDiaMm = v})); }, 3);
  diameter_->setObjectName(QStringLiteral("conductorDiameter"));
  diameter_->setLimit(field_limits::kLengthMm);
  form->addWidget(diameter_);
  insulation_ = new NumberField(
      QStringLiteral("Insulation thickness"), QStringLiteral("mm"), c.insulationMm,
      [this](double v) { setCoil(design_.coilConfigProvider.value().copyWith({.insulationMm = v})); }, 3);
  insulation_->setObjectName(QStringLiteral("insulationThickness"));
  insulation_->setLimit(field_limits::kLengthOrZeroMm);
  // Tries the typed value in a copy of the current coil and leaves the cell alone. Both keys are
  // listed because insulation and liner share the slot: the breach may be reported under the
  // liner's key although the insulation was typed, and the other way round.
  insulation_->setCheck([this](double v) {
    return coilFloorRefusal(design_, design_.coilConfigProvider.value().copyWith({.insulationMm = v}),
                            {"liner_mm", "insulation_mm"});
  });
  form->addWidget(insulation_);
  liner_ = new NumberField(
      QStringLiteral("Liner thickness"), QStringLiteral("mm"), c.linerMm,
      [this](double v) { setCoil(design_.coilConfigProvider.value().copyWith({.linerMm = v})); }, 3);
  liner_->setObjectName(QStringLiteral("linerThickness"));
  liner_->setLimit(field_limits::kLengthOrZeroMm);
  // The same test with the liner as the changed value; a returned text is the reason the field
  // gives for refusing it.
  liner_->setCheck([this](double v) {
    return coilFloorRefusal(design_, design_.coilConfigProvider.value().copyWith({.linerMm = v}),
                            {"liner_mm", "insulation_mm"});
  });
  form->addWidget(liner_);
  // The config stores the lower-case word, so changing a label does not affect the stored design,
  // but changing a word does.
  separator_ = new DropdownField<std::string>(
      QStringLiteral("Separator"), c.separator,
      {{QStringLiteral("None"), "none"},
       {QStringLiteral("Vertical"), "vertical"},
       {QStringLiteral("Horizontal"), "horizontal"}},
      [this](std::string s) { setCoil(design_.coilConfigProvider.value().copyWith({.separator = std::move(s)})); });
  separator_->setObjectName(QStringLiteral("separator"));
  form->addWidget(separator_);
}

QWidget* CoilScreen::unitToggle() const { return unit_; }
QWidget* CoilScreen::gaugeField() const { return gauge_; }
QWidget* CoilScreen::separatorField() const { return separator_; }

// Every input on this page ends here, which makes it the one place where the page writes to the
// design.
void CoilScreen::setCoil(const CoilConfig& c) { design_.coilConfigProvider.set(c); }

void CoilScreen::refresh() {
  const CoilConfig& coil = design_.coilConfigProvider.value();
  const WindingConfig& winding = design_.windingConfigProvider.value();
  const ConductorGrade& grade = conductorByKey(design_.machineMaterialsProvider.value().windingKey);
  const double tempC = design_.operatingProvider.value().windingTempC;
  const CoilResult& result = design_.coilMass().coilResultProvider.value();

  const double bare = coil.bareDiaMm();
  // Insulation lies on both sides of the conductor: 1.0 mm bare with 0.05 mm of insulation gives a
  // wire of 1.1 mm.
  const double wire = bare + 2 * coil.insulationMm;
  packing_->setPainter(std::make_shared<SlotPackingPainter>(result, bare, wire));

  // Figures of a coil that does not fit are still shown, but dimmed, together with the banner
  // below.
  const QColor valueColour = result.allFit ? AppColors::accent2() : AppColors::textDim();
  // A design that cannot be built has no fills or resistance: dashes.
  const bool withheld =
      figuresWithheldReason(design_.geometryProvider.value(), design_.windingConfigProvider.value(),
                            design_.coilConfigProvider.value(), design_.machineMaterialsProvider.value(),
                            design_.operatingProvider.value(), result)
          .has_value();
  // NaN stands for "no value" and is handed to formatReadout() in place of a number.
  const double none = std::nan("");
  // The fills are fractions: 0.42 is shown as 42 percent.
  values_[0]->setText(QString::fromStdString(formatReadout(withheld ? none : result.copperFill * 100, 0, " %")));
  values_[1]->setText(QString::fromStdString(formatReadout(withheld ? none : result.wireFill * 100, 0, " %")));
  values_[2]->setText(withheld ? QStringLiteral("\u2014") : formatOhm(result.phaseResistance));
  // Set at each refresh, so the accent colour returns as soon as the coil fits again.
  for (QLabel* v : values_) setLabelColor(v, valueColour);
  resistanceLabel_->setText(phaseResistanceLabel(QString::fromStdString(grade.label), tempC));
  // The slot area is the conductor region the fills are taken over (the slot
  // as drawn, chamfer and fillets included).
  caption_->setText(QStringLiteral("%1 conductors · Ø%2 mm bare · slot %3 mm²")
                        .arg(result.conductorsPerSlot)
                        .arg(fixed(bare, 3))
                        .arg(fixed(result.slotAreaMm2, 1)));
  fitBanner_->setVisible(!result.allFit);

  turns_->setValue(coil.turnsPerCoil);
  strands_->setValue(coil.subConductors);
  unit_->setValue(coil.unit);
  const bool awg = coil.unit == ConductorUnit::awg;
  // Exactly one of gauge and diameter is visible, but both get their values, so the field that
  // appears after a unit change is already up to date.
  gauge_->setVisible(awg);
  gauge_->setValue(coil.awg);
  diameter_->setVisible(!awg);
  diameter_->setValue(coil.conductorDiaMm);
  insulation_->setValue(coil.insulationMm);
  liner_->setValue(coil.linerMm);
  // The separator is offered only for a winding with two layers. Hiding the field leaves the
  // stored choice unchanged, and it shows again when the winding goes back to two layers.
  separator_->setVisible(winding.layers == WindingLayers::double_);
  separator_->setValue(coil.separator);
}

}  // namespace corvane
