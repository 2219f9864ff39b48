/*
 * Builds a labelled row with a DropdownButton as its control, and passes focus given to the row on
 * to that button.
 */
#include "widgets/forms/dropdown_field_base.h"

#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/form_row.h"
#include "widgets/forms/text_label.h"

namespace corvane {

DropdownFieldBase::DropdownFieldBase(const QString& label, std::vector<DropdownEntry> entries, int selected,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dropdownField"));
  auto* layout = formRow(this, textLabel(label, kRowLabelPx, 400, AppColors::text()), 6);
  DropdownStyle style;
  style.decoration = [] { return AppDecor::brandMark(); };
  style.horizontalPadding = 12;
  style.textPx = 13;
  // Made without a selection callback: DropdownField sets one through setOnSelected once its
  // options are stored, because that callback reads the chosen value from them.
  button_ = new DropdownButton(std::move(entries), selected, {}, style, this);
  layout->addWidget(button_, 0, Qt::AlignVCenter);
  setFocusProxy(button_);
}

}  // namespace corvane
