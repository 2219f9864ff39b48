/*
 * Builds the app bar, its brand row and the shell around a bottom navigation bar from plain
 * widgets and layouts. Each public function returns a new root widget without a parent, so the
 * caller has to place it in a layout or own it. appBar falls back on the compact titleRow when it
 * is given no title. Decorations and the bolt's colour are passed as functions, while the label
 * fonts and colours and the toolbar measures are read once, during the call.
 */
#include "widgets/chrome/app_chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/chrome/icon_view.h"

namespace corvane {

namespace {

// The colour goes into the label's own palette, so it holds for this label alone. Plain text
// format keeps Qt from reading markup in the string.
QLabel* label(const QString& text, const QFont& font, const QColor& color) {
  auto* l = new QLabel(text);
  l->setFont(font);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

QWidget* AppChrome::titleRow(bool compact) {
  const int box = compact ? 24 : 28;
  // The bolt leaves an even rim in its box: (24 - 14) / 2 = 5 px when compact, (28 - 16) / 2 = 6
  // px otherwise.
  const double bolt = compact ? 14 : 16;
  const int gap = compact ? 8 : 10;
  const double titleSize = compact ? 12 : 13;
  const int badgeH = compact ? 6 : 8;
  const int badgeV = compact ? 2 : 3;
  const double badgeSize = compact ? 8.5 : 9.5;

  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("titleRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // With no layout spacing, the distances between the parts come from the addSpacing calls alone
  // and are exactly `gap`.
  layout->setSpacing(0);

  auto* mark = new DecoratedBox([] { return AppDecor::brandMark(2); });
  mark->setObjectName(QStringLiteral("brandBox"));
  mark->setFixedSize(box, box);
  auto* markLayout = new QHBoxLayout(mark);
  markLayout->setContentsMargins(0, 0, 0, 0);
  markLayout->addWidget(new IconView(IconGlyph::bolt, bolt, [] { return AppColors::accent(); }), 0, Qt::AlignCenter);
  layout->addWidget(mark, 0, Qt::AlignVCenter);
  layout->addSpacing(gap);

  QLabel* title = label(QStringLiteral("Corvane"), AppFonts::sans(titleSize, 600, 0.4), AppColors::text());
  title->setObjectName(QStringLiteral("brandTitle"));
  layout->addWidget(title, 0, Qt::AlignVCenter);
  layout->addSpacing(gap);

  auto* badge = new DecoratedBox([] { return AppDecor::badgeChip(); });
  badge->setObjectName(QStringLiteral("brandBadge"));
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(badgeH, badgeV, badgeH, badgeV);
  QLabel* badgeText = label(QStringLiteral("PMSM"), AppFonts::mono(badgeSize, 500, 0.8), AppColors::textDim());
  badgeText->setObjectName(QStringLiteral("brandBadgeText"));
  badgeLayout->addWidget(badgeText);
  layout->addWidget(badge, 0, Qt::AlignVCenter);
  return row;
}

QWidget* AppChrome::appBar(const QList<QWidget*>& actions, QWidget* leading, QWidget* title) {
  const AppBarTheme theme = AppTheme::current().appBar;
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("appBar"));
  // A constant, not a sum taken from the theme: it has to match the toolbar (34 + 1) plus the
  // underline (1), so a change of toolbarHeight needs a change here too.
  bar->setFixedHeight(kAppBarHeight);
  bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* toolbar = new DecoratedBox([] { return AppDecor::titleBar(); });
  // 34 px of toolbar plus the decoration's 1-px bottom border.
  toolbar->setFixedHeight(static_cast<int>(theme.toolbarHeight) + 1);
  auto* row = new QHBoxLayout(toolbar);
  // The bottom margin keeps the row off the border line, so its widgets are centred in the height
  // above it.
  row->setContentsMargins(0, 0, 0, 1);
  row->setSpacing(0);
  if (leading) row->addWidget(leading, 0, Qt::AlignVCenter);
  // Added with or without a leading widget, so a title that stands first still keeps its distance
  // from the left edge.
  row->addSpacing(static_cast<int>(theme.titleSpacing));
  QWidget* shownTitle = title ? title : titleRow(true);
  row->addWidget(shownTitle, 0, Qt::AlignVCenter);
  // The stretch takes up the free width, which pushes the actions to the right edge in list order.
  row->addStretch(1);
  for (QWidget* action : actions) row->addWidget(action, 0, Qt::AlignVCenter);
  column->addWidget(toolbar);

  auto* underline = new DecoratedBox([] { return AppDecor::accentUnderline(); });
  underline->setObjectName(QStringLiteral("accentUnderline"));
  underline->setFixedHeight(1);
  column->addWidget(underline);
  return bar;
}

QWidget* AppChrome::bottomNavShell(QWidget* bar) {
  auto* shell = new DecoratedBox([] { return AppDecor::navBarShell(); });
  shell->setObjectName(QStringLiteral("bottomNavShell"));
  auto* layout = new QVBoxLayout(shell);
  // The bar sits below the shell's top border so that the line shows.
  layout->setContentsMargins(0, 1, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  return shell;
}

}  // namespace corvane
