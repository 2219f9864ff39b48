/*
 * Builds a page's column with its header and adds the scrolling body below; columnWithHeader()
 * goes first, since addScrollClearOfRunButton() appends to the column it returns.
 */
#include "screens/results/results_page_frame.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/chrome/floating_button.h"

namespace corvane {

QScrollArea* scrollOf(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the content.
  scroll->setWidget(content);
  return scroll;
}

QScrollArea* addScrollClearOfRunButton(QVBoxLayout* column, QWidget* content) {
  QScrollArea* scroll = scrollOf(content);
  // Stretch 1 hands the spare height to the scroll area, not to the header.
  column->addWidget(scroll, 1);
  column->addSpacing(FloatingButton::kFootprint);
  return scroll;
}

std::pair<QVBoxLayout*, QVBoxLayout*> columnWithHeader(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget;
  auto* h = new QVBoxLayout(header);
  h->setContentsMargins(16, 8, 16, 8);
  h->setSpacing(6);
  column->addWidget(header);
  return {column, h};
}

}  // namespace corvane
