#pragma once
//   auto* c = new FilterToggleChip("Phase A", QColor(0xE0556B), true, [&] { ... });
#include <functional>

#include <QColor>
#include <QString>

#include "widgets/forms/chip.h"

namespace corvane {

// A series filter chip made in one call: a Chip with the dotFilter look that
// calls `onTap` when pressed.
class FilterToggleChip : public Chip {
  Q_OBJECT
 public:
  FilterToggleChip(const QString& label, const QColor& color, bool selected, std::function<void()> onTap,
                   QWidget* parent = nullptr);
};

}  // namespace corvane
