/*
 * Builds a page from a single title label; its font and colour are read from the theme once, at
 * construction.
 */
#include "widgets/chrome/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_theme.h"

namespace corvane {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  const TextStyle style = AppTheme::current().textTheme.titleMedium;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 18);
  auto* label = new QLabel(title, this);
  label->setObjectName(QStringLiteral("pageTitle"));
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.qcolor());
  label->setPalette(pal);
  layout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignTop);
  // The stretch takes the spare height, so the title stays at the top however tall the page is.
  layout->addStretch(1);
}

}  // namespace corvane
