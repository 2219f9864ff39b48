#pragma once
// The non-template part of DropdownField (see dropdown_field.h): the label
// and the button. Screens and tests reach any DropdownField<T> through it.
#include <vector>

#include <QString>
#include <QWidget>

#include "widgets/forms/dropdown_button.h"

namespace corvane {

class DropdownFieldBase : public QWidget {
  Q_OBJECT
 public:
  DropdownFieldBase(const QString& label, std::vector<DropdownEntry> entries, int selected, QWidget* parent = nullptr);
  DropdownButton* button() const { return button_; }

 protected:
  DropdownButton* button_;
};

}  // namespace corvane
