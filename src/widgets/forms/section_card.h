#pragma once
// The titled panel every form is made of: an icon box, a title and an
// optional subtitle over the body. Only collapsible cards react to their
// header (click, or Space/Enter when it has the focus); their open state is
// the owner's `open` when given, else the card's own, which starts open.
//
//   new SectionCard("Motor definition", "Topology, magnet, ...", IconGlyph::motor, body);
//   auto* c = new SectionCard("Stator", std::nullopt, IconGlyph::inputComponent, body, true);
//   c->setOpen(false);                 // owner-imposed
//   c->setOnToggle([&] { ... });       // the owner decides
#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "widgets/painters/icon_glyph.h"

class QVariantAnimation;

namespace corvane {

class SectionCard : public QWidget {
  Q_OBJECT
 public:
  SectionCard(const QString& title, std::optional<QString> subtitle, IconGlyph icon, QWidget* child,
              bool collapsible = false, QWidget* parent = nullptr);

  bool isCollapsible() const { return collapsible_; }
  // The open state in effect: always true when not collapsible.
  bool isOpen() const;
  // An owner-imposed state (nothing: the card's own).
  void setOpen(std::optional<bool> open);
  void setOnToggle(std::function<void()> onToggle) { onToggle_ = std::move(onToggle); }
  QWidget* header() const { return header_; }
  QWidget* body() const { return body_; }

  static constexpr int kBottomMargin = 14;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class SectionCardHeader;
  void toggle();
  void applyOpen(bool animate);

  bool collapsible_;
  std::optional<bool> open_;
  bool internalOpen_ = true;
  std::function<void()> onToggle_;
  QWidget* header_;
  QWidget* body_;
  QVariantAnimation* chevron_;
  QVariantAnimation* grow_;   // the body's height while opening or closing
  double chevronTurn_ = 0.5;  // 0 pointing down, 0.5 up
};

}  // namespace corvane
