#pragma once
// Collapsible section cards of which at most one is open: clicking the open
// card's header closes it (none open), clicking a closed one opens it and
// closes the other. The open index survives new items; an index past the
// items leaves every card closed.
//
//   new Accordion({{"Stator", IconGlyph::inputComponent, statorBody}, ...}, 0);
#include <vector>

#include <QString>
#include <QWidget>

#include "widgets/painters/icon_glyph.h"

class QVBoxLayout;

namespace corvane {

class SectionCard;

struct AccordionItem {
  QString title;
  IconGlyph icon;
  QWidget* body;  // taken by the accordion
};

class Accordion : public QWidget {
  Q_OBJECT
 public:
  explicit Accordion(std::vector<AccordionItem> items, int initialIndex = 0, QWidget* parent = nullptr);

  // Replaces the cards; the open index stays as it was.
  void setItems(std::vector<AccordionItem> items);
  int openIndex() const { return open_; }
  int count() const { return static_cast<int>(cards_.size()); }
  SectionCard* card(int index) const;

 private:
  void toggled(int index);
  void refresh();

  int open_;
  std::vector<SectionCard*> cards_;
  QVBoxLayout* column_;
};

}  // namespace corvane
