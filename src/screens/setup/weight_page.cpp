/*
 * Lets the user choose the material of four machine components and shows their masses and the
 * total. A pick writes the grade's key to the machine materials; a change in a watched provider
 * then leads to refresh(), which sets the dropdowns from the stored keys and finds each mass by
 * component name. Whether masses may be shown at all depends on the geometry, winding, coil and
 * operating point too, so the page watches much more than the materials it edits.
 */
#include "screens/setup/weight_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "logic/design_readouts.h"
#include "models/material_db.h"
#include "models/number_text.h"
#include "providers/coil_mass_cells.h"
#include "providers/design_state.h"
#include "screens/setup/divider.h"
#include "screens/setup/setup_form.h"
#include "theme/app_colors.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/text_label.h"
#include "widgets/forms/text_label.h"

namespace corvane {

using namespace setup_form;

WeightPage::WeightPage(DesignState& design) : RefreshingPage(design) {
  setObjectName(QStringLiteral("weightPage"));
  auto* body = new QWidget;
  auto* c = column(body);
  const MachineMaterials& m = design_.machineMaterialsProvider.value();
  using Member = std::optional<std::string> MachineMaterialsChanges::*;
  // Builds one component's block and appends it to rows_. The label has a second use: refresh()
  // compares it with the component names in the weight result, so a label that differs from its
  // name there would leave that mass at zero.
  auto row = [&](const char* label, std::vector<DropdownOption<std::string>> options, const std::string& value,
                 Member change, const char* name) {
    auto* w = new QWidget;
    auto* col = column(w);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 6, 0, 0);
    top->addWidget(textLabel(QString::fromUtf8(label), 13.5, 600, AppColors::text()), 1);
    QLabel* mass = textLabel(QString(), 13.5, 700, AppColors::accent2());
    mass->setObjectName(QStringLiteral("mass") + QLatin1String(name));
    top->addWidget(mass);
    col->addLayout(top);
    auto* dropdown = new DropdownField<std::string>(
        QStringLiteral("Material"), value, std::move(options), [this, change](std::string key) {
          MachineMaterialsChanges ch;
          ch.*change = std::move(key);
          design_.machineMaterialsProvider.set(design_.machineMaterialsProvider.value().copyWith(ch));
        });
    dropdown->setObjectName(QStringLiteral("material") + QLatin1String(name));
    col->addWidget(dropdown);
    rows_.push_back({dropdown, mass, QString::fromUtf8(label)});
    c->addWidget(w);
  };
  // The order of these four calls fixes the indices in rows_, and refresh() lists its keys in the
  // same order. Swapping two calls alone would show one component's material in another's
  // dropdown.
  row("Stator core", gradeOptions(steelGrades()), m.statorSteelKey, &MachineMaterialsChanges::statorSteelKey,
      "StatorCore");
  row("Rotor core", gradeOptions(steelGrades()), m.rotorSteelKey, &MachineMaterialsChanges::rotorSteelKey, "RotorCore");
  row("Magnets", gradeOptions(magnetGrades()), m.magnetKey, &MachineMaterialsChanges::magnetKey, "Magnets");
  row("Winding", gradeOptions(conductorGrades()), m.windingKey, &MachineMaterialsChanges::windingKey, "Winding");
  c->addWidget(new Divider(20));
  total_ = new ReadoutField(QStringLiteral("Total mass"), QString());
  total_->setObjectName(QStringLiteral("totalMass"));
  c->addWidget(total_);
  auto* outer = column(this);
  outer->addWidget(card(QStringLiteral("Weight & material selection"),
                        QStringLiteral("Material per component and estimated mass"), IconGlyph::scale, body));
  watch({&design_.machineMaterialsProvider, &design_.coilMass().weightsProvider, &design_.geometryProvider,
         &design_.coilMass().coilResultProvider, &design_.operatingProvider, &design_.coilConfigProvider,
         &design_.windingConfigProvider});
  refresh();
}

void WeightPage::refresh() {
  const MachineMaterials& m = design_.machineMaterialsProvider.value();
  const WeightResult& w = design_.coilMass().weightsProvider.value();
  // A design that cannot be built has no masses: each reads as a dash.
  const bool withheld =
      figuresWithheldReason(design_.geometryProvider.value(), design_.windingConfigProvider.value(),
                            design_.coilConfigProvider.value(), design_.machineMaterialsProvider.value(),
                            design_.operatingProvider.value(), design_.coilMass().coilResultProvider.value())
          .has_value();
  const std::string* keys[4] = {&m.statorSteelKey, &m.rotorSteelKey, &m.magnetKey, &m.windingKey};
  for (int i = 0; i < 4; ++i) {
    rows_[i].dropdown->setValue(*keys[i]);
    // NaN marks a withheld mass and is what becomes the dash. Zero is the start value otherwise,
    // and it stays when the result has no component of this name.
    double kg = withheld ? std::nan("") : 0.0;
    for (const ComponentWeight& c : w.components) {
      if (!withheld && qs(c.name) == rows_[i].name) {
        kg = c.massKg;
        break;
      }
    }
    rows_[i].mass->setText(qs(formatReadout(kg, 3, " kg")));
  }
  // The total is withheld under the same condition as the rows, so a sum never stands below four
  // dashes.
  total_->setValue(qs(formatReadout(withheld ? std::nan("") : w.totalKg(), 3, " kg")));
}

}  // namespace corvane
