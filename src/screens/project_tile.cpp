/*
 * Lays out and paints one project row and turns a left click on it into the open callback. The
 * constructor builds the texts and the spinner or delete button once from its arguments, so a
 * changed state needs a new tile. The layout's margins leave room for the shapes that paintEvent()
 * draws, and resizeEvent() fits the name to the width left over.
 */
#include "screens/project_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/chrome/icon_button.h"
#include "widgets/chrome/spinner.h"
#include "widgets/dialogs/project_dialogs.h"
#include "widgets/forms/text_label.h"
#include "widgets/painters/icon_glyph.h"

namespace corvane {

ProjectTile::ProjectTile(const CloudProjectSummary& summary, bool isCurrent, bool isOpening,
                         std::function<void()> onOpen, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), id_(summary.id), current_(isCurrent), opening_(isOpening), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("projectTile"));
  setCursor(isOpening ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The left margin of 72 px holds the mark with 16 px on either side, and the right margin of 32
  // px holds the chevron and its inset. paintEvent() repeats these numbers, so change both
  // together.
  auto* row = new QHBoxLayout(this);
  // The 40 x 40 mark and the chevron are painted, not widgets: a library of
  // hundreds of projects builds quickly.
  row->setContentsMargins(16 + 40 + 16, 10, 12 + 20, 10);
  row->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* title = textLabel(summary.name, 14, 400, AppColors::text());
  title->setObjectName(QStringLiteral("tileTitle"));
  // Without text interaction the label passes mouse events on, so a click on the name reaches the
  // tile.
  title->setTextInteractionFlags(Qt::NoTextInteraction);
  title->setMinimumWidth(1);
  title_ = title;
  name_ = summary.name;
  // The Ignored policy keeps a long name's size hint out of the layout, and the minimum width of 1
  // lets the label shrink below its text.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title);
  QLabel* subtitle =
      textLabel(QStringLiteral("Updated ") + formatProjectDate(summary.updatedAt), 11, 400, AppColors::textDim());
  subtitle->setObjectName(QStringLiteral("tileSubtitle"));
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  if (isOpening) {
    row->addWidget(new Spinner(24, 2, [] { return AppColors::accent(); }));
  } else {
    // With an empty onDelete no button is made and delete_ stays null, as it does while opening.
    if (onDelete) {
      delete_ = new IconButton(IconGlyph::deleteOutline, 20, [] { return AppColors::textDim(); });
      delete_->setObjectName(QStringLiteral("deleteProjectButton"));
      delete_->setToolTip(QStringLiteral("Delete"));
      connect(delete_, &QAbstractButton::clicked, this, [onDelete] { onDelete(); });
      row->addWidget(delete_);
    }
  }
}

void ProjectTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(current_ ? withOpacity(AppColors::palette().accent, 0.5) : AppColors::stroke(), 1));
  p.setBrush(AppColors::surface());
  // The half-pixel inset centres the 1 px pen inside the widget: at width 300 the edges run at 0.5
  // and 299.5, so the border is not cut off.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  const QRectF mark(16, (height() - 40) / 2.0, 40, 40);
  AppDecor::brandMark().paint(p, mark);
  paintIconGlyph(p, current_ ? IconGlyph::editNote : IconGlyph::description, mark.adjusted(10, 10, -10, -10),
                 current_ ? AppColors::accent() : AppColors::textDim());
  if (!opening_) {
    paintIconGlyph(p, IconGlyph::chevronRight, QRectF(width() - 12 - 20, (height() - 20) / 2.0, 20, 20),
                   AppColors::textDim());
  }
}

void ProjectTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A long name ends in an ellipsis before the buttons.
  title_->setText(title_->fontMetrics().elidedText(name_, Qt::ElideRight, qMax(1, title_->width())));
}

void ProjectTile::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // A press that is dragged off the tile before release opens nothing.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (opening_ || !onOpen_) return;
  onOpen_();
}

}  // namespace corvane
