/*
 * Creates labels whose text is shown literally, markup included, and colours them through their
 * palette, so a colour can change later without touching text or font.
 */
#include "widgets/forms/text_label.h"

#include "theme/app_fonts.h"

namespace corvane {

QLabel* textLabel(const QString& text, double px, int weight, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(AppFonts::sans(px, weight));
  setLabelColor(label, color);
  return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
  // Starting from the label's current palette keeps its other colour roles.
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  label->setPalette(pal);
}

}  // namespace corvane
