#pragma once
// The non-template part of SegmentedToggle (see segmented_toggle.h): a track
// of equal segments, one chosen, with the keyboard and mouse behaviour and
// the painting. Screens and tests reach any SegmentedToggle<T> through it.
#include <optional>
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

}  // namespace corvane
