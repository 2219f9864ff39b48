#pragma once
// A track of equal segments, one chosen. Tab gives it focus; Left and Right
// move the focus ring along it, Space or Enter choose the segment under it.
//
//   auto* t = new SegmentedToggle<GeometryView>(options, view, [&](GeometryView v) { ... });
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "widgets/painters/icon_glyph.h"

class QVariantAnimation;

namespace corvane {

struct SegmentSpec {
  std::optional<IconGlyph> icon;
  QString label;
};

// Non-template part of SegmentedToggle: a track of equal segments.
class SegmentedToggleBase : public QWidget {
  Q_OBJECT
 public:
  SegmentedToggleBase(std::vector<SegmentSpec> segments, int selected, QWidget* parent = nullptr);

  int selectedIndex() const { return selected_; }
  int segmentCount() const { return static_cast<int>(segments_.size()); }
  QRect segmentRect(int index) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void setSelectedIndex(int index);
  virtual void activated(int index) = 0;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  int segmentAt(QPointF pos) const;

  std::vector<SegmentSpec> segments_;
  int selected_ = -1;
  int previous_ = -1;
  int focusRing_ = 0;
  int pressed_ = -1;
  double blend_ = 1;  // 0 .. 1 from the previous selection to the new one
  QVariantAnimation* animation_;
};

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
