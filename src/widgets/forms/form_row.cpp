#include "widgets/forms/form_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSizePolicy>
#include <QWidget>

namespace corvane {

// A form row: the label over the free width, the control on the right.
QHBoxLayout* formRow(QWidget* row, QLabel* label, int verticalInset) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, verticalInset, 0, verticalInset);
  layout->setSpacing(8);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout->addWidget(label, 1);
  return layout;
}

}  // namespace corvane
