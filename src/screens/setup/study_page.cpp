/*
 * Builds the form for the operating point and keeps it in step with the design state. A control's
 * callback copies the current record with one field changed and writes the copy to the provider;
 * the page watches that provider, and refresh() then puts the record's values back into the
 * controls, so the record and not the widgets holds the truth. The rows are created once, and the
 * study type and current mode only switch their visibility. The current fields and the winding
 * temperature also have checks that look at other parts of the design, such as the geometry, the
 * coil and the materials.
 */
#include "screens/setup/study_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/field_limits.h"
#include "providers/design_state.h"
#include "screens/setup/divider.h"
#include "screens/setup/setup_form.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/text_label.h"
#include "widgets/forms/text_label.h"

namespace corvane {

using namespace setup_form;

StudyPage::StudyPage(DesignState& design) : RefreshingPage(design) {
  setObjectName(QStringLiteral("studyPage"));
  auto* body = new QWidget;
  auto* c = column(body);
  // Gives the controls their first values only. The callbacks call op() again at the time of the
  // edit, so they never write back fields from this moment.
  const OperatingPoint& start = design_.operatingProvider.value();
  c->addWidget(buildDriveRow());
  c->addSpacing(8);
  addStudyRows(c, start);
  c->addWidget(buildLoadRows(start));
  c->addWidget(new Divider(24));
  addTemperatureRows(c, start);

  auto* outer = column(this);
  outer->addWidget(
      card(QStringLiteral("Study"), QStringLiteral("Excitation and operating point"), IconGlyph::science, body));
  watch({&design_.operatingProvider, &design_.currentDensityProvider});
  // refresh() follows pointers that the row builders set and that have no initialisers in the
  // class, so it must come after all of them. It reads both providers watched above: the density
  // has its own and is not part of the operating point.
  refresh();
}

// The drive type: listed, none selectable yet.
QWidget* StudyPage::buildDriveRow() {
  auto* drive = new QWidget;
  auto* driveRow = new QHBoxLayout(drive);
  driveRow->setContentsMargins(0, 6, 0, 6);
  driveRow->addWidget(textLabel(QStringLiteral("Drive"), 13.5, 400, AppColors::text()), 1);
  const QString soon = QStringLiteral(" \u2014 Coming soon");
  std::vector<DropdownEntry> entries = {{QStringLiteral("Three phase inverter drive") + soon, false},
                                        {QStringLiteral("PI controller drive") + soon, false},
                                        {QStringLiteral("Grid coupled generator drive") + soon, false},
                                        {QStringLiteral("Rectified load generator") + soon, false}};
  DropdownStyle style;
  style.decoration = [] { return AppDecor::brandMark(8); };
  style.textPx = 12;
  style.entryPx = 12;
  style.textColor = [] { return AppColors::textDim(); };
  style.expand = true;
  // Index 0 only decides which entry the closed box shows. With the four entries disabled there is
  // no choice to store, so the callback is empty and refresh() leaves this box alone.
  driveBox_ = new DropdownButton(
      entries, 0, [](int) {}, style);
  driveBox_->setObjectName(QStringLiteral("driveType"));
  driveBox_->setFixedWidth(220);
  driveRow->addWidget(driveBox_);
  return drive;
}

// Load or open circuit, the rotor speed, and the note shown for open circuit.
void StudyPage::addStudyRows(QVBoxLayout* c, const OperatingPoint& start) {
  // Naming one member leaves the other optionals of the change record empty, and copyWith then
  // keeps those fields as they are. The other callbacks on this page work the same way.
  studyType_ =
      new SegmentedToggle<StudyType>({{std::nullopt, QStringLiteral("Load"), StudyType::load},
                                      {std::nullopt, QStringLiteral("Open circuit"), StudyType::openCircuit}},
                                     start.studyType, [this](StudyType t) { set(op().copyWith({.studyType = t})); });
  studyType_->setObjectName(QStringLiteral("studyType"));
  c->addWidget(studyType_);
  c->addSpacing(8);
  speed_ = field("Rotor speed", "rpm", start.speedRpm, 0, [this](double v) { set(op().copyWith({.speedRpm = v})); });
  speed_->setObjectName(QStringLiteral("speed"));
  speed_->setLimit(field_limits::kSpeedRpm);
  c->addWidget(speed_);

  openNote_ =
      caption(QStringLiteral("Open-circuit study: phase currents are zero. Outputs are flux linkage, "
                             "back-EMF and the airgap radial/tangential field."));
  openNote_->setObjectName(QStringLiteral("openCircuitNote"));
  c->addWidget(openNote_);
}

// The rows a load study needs: the bus voltage, the current mode with both
// pairs of current fields (refresh() shows the pair the mode uses) and the
// current density.
QWidget* StudyPage::buildLoadRows(const OperatingPoint& start) {
  // One container for the load rows lets refresh() hide them together in an open-circuit study.
  // Their values stay in the record and are back when load is chosen again.
  load_ = new QWidget;
  load_->setObjectName(QStringLiteral("loadRows"));
  auto* l = column(load_);
  l->addSpacing(6);
  voltage_ = field("DC bus voltage", "V", start.dcBusVoltageV, 0,
                   [this](double v) { set(op().copyWith({.dcBusVoltageV = v})); });
  voltage_->setObjectName(QStringLiteral("dcBusVoltage"));
  voltage_->setLimit(field_limits::kVoltageV);
  l->addWidget(voltage_);
  l->addSpacing(6);
  mode_ = new SegmentedToggle<CurrentMode>({{std::nullopt, QStringLiteral("Id / Iq"), CurrentMode::idiq},
                                            {std::nullopt, QStringLiteral("Phase advance"), CurrentMode::phaseAdvance}},
                                           start.currentMode,
                                           [this](CurrentMode m) { set(op().copyWith({.currentMode = m})); });
  mode_->setObjectName(QStringLiteral("currentMode"));
  l->addWidget(mode_);
  iq_ = field("q-axis current Iq (peak)", "A", start.iqA, 1, [this](double v) { set(op().copyWith({.iqA = v})); });
  iq_->setObjectName(QStringLiteral("iq"));
  id_ = field("d-axis current Id (peak, positive weakens)", "A", start.idA, 1,
              [this](double v) { set(op().copyWith({.idA = v})); });
  id_->setObjectName(QStringLiteral("id"));
  // The magnitude edits iqA, the same field as Iq. With Iq = 40 A, a switch to phase advance shows
  // a magnitude of 40 A whatever Id was; idA stays stored and returns with the Id / Iq mode.
  magnitude_ =
      field("Current magnitude |I| (peak)", "A", start.iqA, 1, [this](double v) { set(op().copyWith({.iqA = v})); });
  magnitude_->setObjectName(QStringLiteral("currentMagnitude"));
  advance_ = field("Phase advance", "elec°", start.phaseAdvanceDeg, 1,
                   [this](double v) { set(op().copyWith({.phaseAdvanceDeg = v})); });
  advance_->setObjectName(QStringLiteral("phaseAdvance"));
  advance_->setLimit(field_limits::kCurrentAngleDeg);
  for (NumberField* f : {iq_, id_, magnitude_}) f->setLimit(field_limits::kCurrentA);
  // A current whose slot would carry more ampere-turns than its cross-section
  // can is refused in the field that sets it.
  const auto slotRefusal = [this](double idA, double iqA) {
    const auto b = firstCoilBreach(design_.geometryProvider.value(), design_.windingConfigProvider.value(),
                                   design_.coilConfigProvider.value(), idA, iqA);
    // Only a breach keyed to a current is reported here. One with another key gives the same empty
    // result as no breach, so a problem that this field cannot mend does not block typing in it.
    return b && (b->key == "iq_a" || b->key == "id_a") ? QString::fromStdString(formRefusalText(*b)) : QString();
  };
  // The slot carries both currents at once, so a typed Iq is tested with the stored Id, and a
  // typed Id with the stored Iq.
  iq_->setCheck([this, slotRefusal](double v) { return slotRefusal(op().idA, v); });
  id_->setCheck([this, slotRefusal](double v) { return slotRefusal(v, op().iqA); });
  // Tested with Id at zero, so that an idA left over from the Id / Iq mode does not count towards
  // the magnitude.
  magnitude_->setCheck([slotRefusal](double v) { return slotRefusal(0.0, v); });
  for (QWidget* w : {static_cast<QWidget*>(iq_), static_cast<QWidget*>(id_), static_cast<QWidget*>(magnitude_),
                     static_cast<QWidget*>(advance_)})
    l->addWidget(w);
  density_ = new ReadoutField(QStringLiteral("Current density (RMS)"), QString());
  density_->setObjectName(QStringLiteral("currentDensity"));
  l->addWidget(density_);
  return load_;
}

// The magnet, winding, core and bearing temperatures under their caption.
void StudyPage::addTemperatureRows(QVBoxLayout* c, const OperatingPoint& start) {
  c->addWidget(caption(QStringLiteral("Temperatures")));
  // A row pairs the member that is read from the operating point with the optional that is written
  // to the change record. Both must name the same quantity, or an edit would land in another
  // temperature.
  const struct {
    const char* label;
    double OperatingPoint::*field;
    std::optional<double> OperatingPointChanges::*change;
    FieldLimit limit;
  } temps[] = {
      {"Magnet", &OperatingPoint::magnetTempC, &OperatingPointChanges::magnetTempC, field_limits::kMagnetTempC},
      {"Winding", &OperatingPoint::windingTempC, &OperatingPointChanges::windingTempC, field_limits::kWindingTempC},
      {"Core", &OperatingPoint::coreTempC, &OperatingPointChanges::coreTempC, field_limits::kCoreTempC},
      {"Bearing", &OperatingPoint::bearingTempC, &OperatingPointChanges::bearingTempC, field_limits::kBearingTempC}};
  for (const auto& t : temps) {
    // Copied out of the table because the callback outlives it: temps is a local and is gone when
    // this method returns.
    auto change = t.change;
    NumberField* f = field(t.label, "°C", start.*(t.field), 0, [this, change](double v) {
      OperatingPointChanges ch;
      ch.*change = v;
      set(op().copyWith(ch));
    });
    f->setObjectName(QStringLiteral("temp") + QLatin1String(t.label));
    f->setLimit(t.limit);
    if (t.field == &OperatingPoint::windingTempC) {
      // The winding's floor is its conductor's: where the resistivity model
      // reaches zero.
      f->setCheck([this](double v) {
        const auto b = windingTempBreach(design_.machineMaterialsProvider.value(), v);
        // Any degC in the refusal text becomes °C, the unit shown in the field.
        return b ? QString::fromStdString(formRefusalText(*b)).replace(QStringLiteral("degC"), QStringLiteral("°C"))
                 : QString();
      });
    }
    temps_.push_back({f, t.field});
    c->addWidget(f);
  }
}

// Hidden fields are set as well, so a change of study type or current mode uncovers numbers that
// are already up to date.
void StudyPage::refresh() {
  const OperatingPoint& o = op();
  studyType_->setValue(o.studyType);
  speed_->setValue(o.speedRpm);
  const bool open = o.studyType == StudyType::openCircuit;
  openNote_->setVisible(open);
  load_->setVisible(!open);
  voltage_->setValue(o.dcBusVoltageV);
  mode_->setValue(o.currentMode);
  const bool advance = o.currentMode == CurrentMode::phaseAdvance;
  iq_->setVisible(!advance);
  id_->setVisible(!advance);
  magnitude_->setVisible(advance);
  advance_->setVisible(advance);
  iq_->setValue(o.iqA);
  id_->setValue(o.idA);
  magnitude_->setValue(o.iqA);
  advance_->setValue(o.phaseAdvanceDeg);
  const std::optional<double>& j = design_.currentDensityProvider.value();
  // Without a density the readout is a dash, since a zero would look like a computed figure.
  density_->setValue(j ? fixed(*j, 2) + QStringLiteral(" A/mm²") : QStringLiteral("\u2014"));
  for (const auto& [f, member] : temps_) f->setValue(o.*member);
}

const OperatingPoint& StudyPage::op() const { return design_.operatingProvider.value(); }

void StudyPage::set(const OperatingPoint& o) { design_.operatingProvider.set(o); }

// The unit texts hold characters such as °, which take two bytes in UTF-8, hence fromUtf8. The
// field has no parent yet and gets one when the caller adds it to a layout.
NumberField* StudyPage::field(const char* label, const char* unit, double v, int decimals,
                              std::function<void(double)> f) {
  return new NumberField(QString::fromUtf8(label), QString::fromUtf8(unit), v, std::move(f), decimals);
}

}  // namespace corvane
