/*
 * Builds a scroll area whose content widget follows its width, and returns it with the content's
 * column; the area has no parent, so the caller must place it.
 */
#include "widgets/forms/scroll_form.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

ScrollForm scrollForm(QMargins insets, const QString& objectName) {
  auto* area = new QScrollArea;
  if (!objectName.isEmpty()) area->setObjectName(objectName);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(insets);
  column->setSpacing(0);
  area->setWidget(content);
  return {area, column};
}

}  // namespace corvane
