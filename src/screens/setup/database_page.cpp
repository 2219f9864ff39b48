/*
 * Shows one material kind at a time in a tab that is torn down and built again when the kind or
 * the wide/narrow arrangement changes. refresh() is the centre: it rebuilds the tab if what was
 * built no longer matches, then fills its fields and detail from the materials record. Magnet and
 * conductor choices are written to that record, while the steel choice stays on the page and just
 * selects what is viewed.
 */
#include "screens/setup/database_page.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "models/material_db.h"
#include "providers/design_state.h"
#include "screens/setup/conductor_detail.h"
#include "screens/setup/divider.h"
#include "screens/setup/magnet_detail.h"
#include "screens/setup/setup_form.h"
#include "screens/setup/steel_detail.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"

namespace corvane {

using namespace setup_form;

DatabasePage::DatabasePage(DesignState& design, double chartHeight)
    : RefreshingPage(design), chartHeight_(chartHeight) {
  setObjectName(QStringLiteral("databasePage"));
  auto* body = new QWidget;
  auto* c = column(body);
  kind_ = new SegmentedToggle<MatKind>({{std::nullopt, QStringLiteral("Magnet"), MatKind::magnet},
                                        {std::nullopt, QStringLiteral("Core"), MatKind::core},
                                        {std::nullopt, QStringLiteral("Conductor"), MatKind::conductor}},
                                       MatKind::magnet, [this](MatKind k) {
                                         // The toggle sits outside tab_, so it survives the
                                         // rebuild that refresh() may start from within this
                                         // callback.
                                         kind_->setValue(k);
                                         matKind_ = k;
                                         refresh();
                                       });
  kind_->setObjectName(QStringLiteral("matKind"));
  c->addWidget(kind_);
  c->addSpacing(14);
  tab_ = new QWidget;
  c->addWidget(tab_, 1);
  auto* outer = column(this);
  outer->addWidget(card(QStringLiteral("Materials"), QStringLiteral("Select grades and view specifications"),
                        IconGlyph::menuBook, body));
  watch({&design_.machineMaterialsProvider});
  refresh();
}

void DatabasePage::setChartHeight(double h) {
  // A repeated height ends here, so it causes no redraw.
  if (h == chartHeight_) return;
  chartHeight_ = h;
  schedule();
}

void DatabasePage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Compared with the arrangement last built: going from 900 to 750 px changes nothing, going on
  // to 690 px asks for a rebuild.
  if (wide() != builtWide_) schedule();
}

void DatabasePage::refresh() {
  const MachineMaterials& m = design_.machineMaterialsProvider.value();
  // This must come before any field is set, since buildTab() creates the fields. The pointers of
  // the other kinds may still name deleted widgets, so each branch below may touch its own kind's
  // and no others.
  if (!built_ || builtKind_ != matKind_ || builtWide_ != wide()) buildTab();
  if (matKind_ == MatKind::magnet) {
    magnetPick_->setValue(m.magnetKey);
    magnet_->show(magnetByKey(m.magnetKey), chartHeight_);
  } else if (matKind_ == MatKind::core) {
    // Until a steel is picked the view follows the stator's grade; after that it keeps the picked
    // one, even when the assignment changes.
    const std::string shown = viewSteelKey_.value_or(m.statorSteelKey);
    statorAssigned_->setValue(qs(steelByKey(m.statorSteelKey).label));
    rotorAssigned_->setValue(qs(steelByKey(m.rotorSteelKey).label));
    steelPick_->setValue(shown);
    steel_->show(steelByKey(shown), chartHeight_);
  } else {
    conductorPick_->setValue(m.windingKey);
    conductor_->show(conductorByKey(m.windingKey), chartHeight_);
  }
}

bool DatabasePage::wide() const {
  // The top-level window is measured, not the page. A page without a parent is its own window, so
  // the build made in the constructor may go by the page's own width; resizeEvent() catches the
  // difference later.
  const QWidget* w = window();
  return w && w->width() >= 700;
}

void DatabasePage::buildTab() {
  // The old layout goes first because a widget holds one layout at a time and the new one would
  // not be installed beside it. Deleting a layout leaves its widgets alive, hence the loop.
  delete tab_->layout();
  for (QWidget* w : tab_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
  builtKind_ = matKind_;
  builtWide_ = wide();
  built_ = true;
  auto* controls = new QWidget;
  controls->setObjectName(QStringLiteral("matControls"));
  auto* cc = column(controls);
  QWidget* detail = nullptr;
  const MachineMaterials& m = design_.machineMaterialsProvider.value();
  // Makes the callback for a dropdown that assigns a grade: the member pointer picks which key the
  // change carries. The inner lambda copies the pointer, so it stays valid after buildTab()
  // returns.
  auto writeKey = [this](std::optional<std::string> MachineMaterialsChanges::*member) {
    return [this, member](std::string key) {
      MachineMaterialsChanges ch;
      ch.*member = std::move(key);
      design_.machineMaterialsProvider.set(design_.machineMaterialsProvider.value().copyWith(ch));
    };
  };
  if (matKind_ == MatKind::magnet) {
    magnetPick_ =
        named(new DropdownField<std::string>(QStringLiteral("Magnet grade"), m.magnetKey, gradeOptions(magnetGrades()),
                                             writeKey(&MachineMaterialsChanges::magnetKey)),
              "magnetGrade");
    cc->addWidget(magnetPick_);
    detail = magnet_ = new MagnetDetail;
  } else if (matKind_ == MatKind::core) {
    statorAssigned_ = new ReadoutField(QStringLiteral("Stator core (assigned)"), QString());
    statorAssigned_->setObjectName(QStringLiteral("statorAssigned"));
    rotorAssigned_ = new ReadoutField(QStringLiteral("Rotor core (assigned)"), QString());
    rotorAssigned_->setObjectName(QStringLiteral("rotorAssigned"));
    cc->addWidget(statorAssigned_);
    cc->addWidget(rotorAssigned_);
    cc->addWidget(new Divider(20));
    steelPick_ =
        named(new DropdownField<std::string>(QStringLiteral("Steel grade"), viewSteelKey_.value_or(m.statorSteelKey),
                                             gradeOptions(steelGrades()),
                                             [this](std::string key) {
                                               // No provider changes here, so the page has to
                                               // refresh itself.
                                               viewSteelKey_ = std::move(key);
                                               refresh();
                                             }),
              "steelGrade");
    cc->addWidget(steelPick_);
    detail = steel_ = new SteelDetail;
  } else {
    conductorPick_ = named(
        new DropdownField<std::string>(QStringLiteral("Conductor grade"), m.windingKey, gradeOptions(conductorGrades()),
                                       writeKey(&MachineMaterialsChanges::windingKey)),
        "conductorGrade");
    cc->addWidget(conductorPick_);
    detail = conductor_ = new ConductorDetail;
  }
  cc->addStretch(1);
  if (builtWide_) {
    auto* row = new QHBoxLayout(tab_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    controls->setFixedWidth(300);
    row->addWidget(controls, 0, Qt::AlignTop);
    // The page scrolls as a whole, the long steel detail with it.
    row->addWidget(detail, 1, Qt::AlignTop);
  } else {
    auto* col = column(tab_);
    col->addWidget(controls);
    col->addWidget(new Divider(20));
    col->addWidget(detail);
  }
}

}  // namespace corvane
