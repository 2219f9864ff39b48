/*
 * Keeps a column of section cards in step with one number, open_, the index of the open card or -1
 * for none. Header clicks reach toggled(), which changes that number, and refresh() then sets all
 * cards from it, so two can't stay open.
 */
#include "widgets/forms/accordion.h"

#include <QVBoxLayout>

#include "widgets/forms/section_card.h"

namespace corvane {

Accordion::Accordion(std::vector<AccordionItem> items, int initialIndex, QWidget* parent)
    : QWidget(parent), open_(initialIndex) {
  setObjectName(QStringLiteral("accordion"));
  // Needed before setItems(), which adds the cards to it.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  setItems(std::move(items));
}

SectionCard* Accordion::card(int index) const { return index >= 0 && index < count() ? cards_[index] : nullptr; }

void Accordion::setItems(std::vector<AccordionItem> items) {
  for (SectionCard* c : cards_) {
    column_->removeWidget(c);
    delete c;
  }
  cards_.clear();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* c = new SectionCard(items[i].title, std::nullopt, items[i].icon, items[i].body, true);
    // The index is captured by value; it stays right because setItems() replaces all cards
    // together.
    c->setOnToggle([this, i] { toggled(i); });
    column_->addWidget(c);
    cards_.push_back(c);
  }
  refresh();
}

void Accordion::toggled(int index) {
  // With card 0 open, a click on 2 gives 2, and a second click on 2 gives -1.
  open_ = open_ == index ? -1 : index;
  refresh();
}

void Accordion::refresh() {
  for (int i = 0; i < count(); ++i) cards_[i]->setOpen(open_ == i);
}

}  // namespace corvane
