/*
 * Shows a dim label and a bold, right-aligned value in a row made by formRow(). The two text
 * labels are the only storage: the setter and both getters work directly on their text, so there
 * is no second copy to keep in step.
 */
#include "widgets/forms/readout_field.h"

#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include "theme/app_colors.h"
#include "widgets/forms/form_row.h"
#include "widgets/forms/text_label.h"

namespace corvane {

ReadoutField::ReadoutField(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readoutField"));
  label_ = textLabel(label, 13, 400, AppColors::textDim());
  auto* layout = formRow(this, label_, 7);
  value_ = textLabel(value, 14, 700, AppColors::text());
  value_->setObjectName(QStringLiteral("readoutValue"));
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value_, 0, Qt::AlignVCenter);
}

void ReadoutField::setValue(const QString& value) { value_->setText(value); }

QString ReadoutField::value() const { return value_->text(); }

QString ReadoutField::label() const { return label_->text(); }

}  // namespace corvane
