/*
 * Shows label and value rows, rebuilding its widgets only when the labels, their order or their
 * number differ from the rows on show.
 */
#include "screens/setup/readout_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screens/setup/divider.h"
#include "screens/setup/setup_form.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"

namespace corvane {

using namespace setup_form;

void ReadoutList::set(const std::vector<std::pair<QString, QString>>& rows) {
  bool same = rows.size() == fields_.size();
  for (std::size_t i = 0; same && i < rows.size(); ++i) same = fields_[i]->label() == rows[i].first;
  if (!same) {
    // A widget holds one layout at a time, so the old one goes before column() installs the next;
    // deleting it leaves the row widgets alive, hence the loop below.
    delete layout();
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    fields_.clear();
    auto* c = column(this);
    c->addWidget(new Divider(22));
    for (const auto& [label, value] : rows) {
      fields_.push_back(new ReadoutField(label, value));
      c->addWidget(fields_.back());
    }
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) fields_[i]->setValue(rows[i].second);
}

}  // namespace corvane
