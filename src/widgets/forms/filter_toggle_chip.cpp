/*
 * Sets up a Chip with the dotFilter look, a first selected state and an optional click handler;
 * the click itself leaves the selection to the owner.
 */
#include "widgets/forms/filter_toggle_chip.h"

#include <functional>
#include <utility>

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include "widgets/forms/chip.h"

namespace corvane {

FilterToggleChip::FilterToggleChip(const QString& label, const QColor& color, bool selected,
                                   std::function<void()> onTap, QWidget* parent)
    : Chip(label, ChipLook::dotFilter(color), parent) {
  setObjectName(QStringLiteral("filterToggleChip"));
  setSelected(selected);
  if (onTap) connect(this, &QAbstractButton::clicked, this, std::move(onTap));
}

}  // namespace corvane
