#pragma once
// A labelled dropdown of typed options; a value that none of the options holds
// shows no selected entry.
//
//   auto* d = new DropdownField<int>("Stator slots", g.slots, options, [&](int v) { ... });
#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field_base.h"

namespace corvane {

template <typename T>
struct DropdownOption {
  QString label;
  T value;
};

template <typename T>
class DropdownField : public DropdownFieldBase {
 public:
  DropdownField(const QString& label, T value, std::vector<DropdownOption<T>> options, std::function<void(T)> onChanged,
                QWidget* parent = nullptr)
      : DropdownFieldBase(label, entriesOf(options), indexOf(options, value), parent),
        options_(std::move(options)),
        onChanged_(std::move(onChanged)) {
    button_->setOnSelected([this](int i) {
      if (onChanged_ && i >= 0 && i < static_cast<int>(options_.size())) onChanged_(options_[i].value);
    });
  }
  // A value that none of the options holds shows no selected entry.
  void setValue(const T& value) { button_->setSelectedIndex(indexOf(options_, value)); }

 private:
  static std::vector<DropdownEntry> entriesOf(const std::vector<DropdownOption<T>>& options) {
    std::vector<DropdownEntry> e;
    for (const auto& o : options) e.push_back({o.label, true});
    return e;
  }
  static int indexOf(const std::vector<DropdownOption<T>>& options, const T& value) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
      if (options[i].value == value) return i;
    return -1;
  }
  std::vector<DropdownOption<T>> options_;
  std::function<void(T)> onChanged_;
};

}  // namespace corvane
