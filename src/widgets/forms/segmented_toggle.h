#pragma once
// A track of equal segments, one chosen. Tab gives it focus; Left and Right
// move the focus ring along it, Space or Enter choose the segment under it.
//
//   auto* t = new SegmentedToggle<GeometryView>(options, view, [&](GeometryView v) { ... });
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "widgets/forms/segmented_toggle_base.h"
#include "widgets/painters/icon_glyph.h"

namespace corvane {

template <typename T>
struct SegmentOption {
  std::optional<IconGlyph> icon;
  QString label;
  T value;
};

template <typename T>
class SegmentedToggle : public SegmentedToggleBase {
 public:
  SegmentedToggle(std::vector<SegmentOption<T>> options, T value, std::function<void(T)> onChanged,
                  QWidget* parent = nullptr)
      : SegmentedToggleBase(specsOf(options), indexOf(options, value), parent),
        options_(std::move(options)),
        onChanged_(std::move(onChanged)) {}
  void setValue(const T& value) { setSelectedIndex(indexOf(options_, value)); }

 protected:
  void activated(int index) override {
    if (onChanged_ && index >= 0 && index < static_cast<int>(options_.size())) onChanged_(options_[index].value);
  }

 private:
  static std::vector<SegmentSpec> specsOf(const std::vector<SegmentOption<T>>& options) {
    std::vector<SegmentSpec> s;
    for (const auto& o : options) s.push_back({o.icon, o.label});
    return s;
  }
  static int indexOf(const std::vector<SegmentOption<T>>& options, const T& value) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
      if (options[i].value == value) return i;
    return -1;
  }
  std::vector<SegmentOption<T>> options_;
  std::function<void(T)> onChanged_;
};

}  // namespace corvane
