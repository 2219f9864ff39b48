#pragma once

#include <optional>

#include <QAbstractButton>

#include "widgets/painters/icon_glyph.h"

class QTimer;

namespace corvane {

// A push button painted in the theme: filled (accent, white text), outlined
// (stroke border) or text only; an optional icon before the label, or a white
// spinner while `spinning`.
class ActionButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { filled, outlined, text };
  ActionButton(Kind kind, const QString& text, std::optional<IconGlyph> icon, QWidget* parent = nullptr);
  void setSpinning(bool spinning);
  bool isSpinning() const { return spinning_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  std::optional<IconGlyph> icon_;
  bool spinning_ = false;
  QTimer* spin_;
  int spinPhase_ = 0;
};

}  // namespace corvane
