/*
 * Covers the whole window with a dimmed layer, centres a question box on it and reports one yes or
 * no. Buttons, keys and clicks on the layer all end in answer(), which calls the callback and then
 * schedules the widget's deletion, so its creator must not keep using the pointer afterwards. An
 * event filter on the window keeps the layer and the box in place when the window is resized.
 */
#include "screens/performance/cancel_sweep_dialog.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "services/export_service.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/section_card.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"

#include "screens/performance/action_button.h"
#include "screens/performance/performance_form.h"

namespace corvane {

using namespace performance_form;

CancelSweepDialog::CancelSweepDialog(QWidget* window, std::function<void(bool)> onAnswer)
    : QWidget(window), answer_(std::move(onAnswer)) {
  setObjectName(QStringLiteral("cancelSweepDialog"));
  setFocusPolicy(Qt::StrongFocus);
  box_ = new DecoratedBox(
      [] {
        BoxDecoration d = AppDecor::brandMark(2);
        d.fill = AppColors::surface();
        return d;
      },
      this);
  auto* layout = column(box_, {24, 24, 24, 18});
  layout->addWidget(textLabel(QStringLiteral("Cancel performance map?"), 16, 600, AppColors::text()));
  layout->addSpacing(16);
  layout->addWidget(textLabel(QStringLiteral("Are you sure?"), 14, 400, AppColors::text()));
  layout->addSpacing(20);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  no_ = new ActionButton(ActionButton::Kind::text, QStringLiteral("Cancel"), std::nullopt, box_);
  yes_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Confirm"), std::nullopt, box_);
  actions->addWidget(no_);
  actions->addWidget(yes_);
  layout->addLayout(actions);
  connect(no_, &QAbstractButton::clicked, this, [this] { answer(false); });
  connect(yes_, &QAbstractButton::clicked, this, [this] { answer(true); });
  // A child widget is not told when its parent is resized, so the dialog watches the window's own
  // events.
  window->installEventFilter(this);
  place();
  show();
  raise();
  // Keeping the sweep is the default: a long sweep is never thrown away by
  // an Enter meant for something else. That button starts with the focus,
  // so its ring shows what Enter does.
  no_->setFocus(Qt::OtherFocusReason);
}

void CancelSweepDialog::answer(bool yes) {
  // Deletion is deferred, so another click or key could still arrive; the flag is set before the
  // callback runs and lets just the first answer through.
  if (answered_) return;
  answered_ = true;
  hide();
  if (answer_) answer_(yes);
  // Not a direct delete, because this can run inside a signal of one of the dialog's own buttons.
  deleteLater();
}

void CancelSweepDialog::place() {
  QWidget* w = parentWidget();
  if (!w) return;
  setGeometry(w->rect());
  const QSize hint = box_->sizeHint();
  // At least 320 wide, but with 48 left free across the window: a hint of 280 gives 320 in a
  // window of 1000, and 252 in a window of 300. The inner max keeps the upper bound from going
  // below 0, which std::clamp requires.
  const int width = std::clamp(std::max(hint.width(), 320), 0, std::max(0, w->width() - 48));
  // heightForWidth() gives -1 when the height does not depend on the width; the plain hint serves
  // then.
  const int height = box_->heightForWidth(width) > 0 ? box_->heightForWidth(width) : hint.height();
  box_->setGeometry((w->width() - width) / 2, (w->height() - height) / 2, width, height);
}

bool CancelSweepDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and goes on to the base class, so the window still handles its own
  // resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void CancelSweepDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(0x8A000000));
}

void CancelSweepDialog::mousePressEvent(QMouseEvent* event) {
  // A click on the barrier, outside the dialog, counts as no.
  if (!box_->geometry().contains(event->position().toPoint())) answer(false);
}

void CancelSweepDialog::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad arrives with KeypadModifier, so that counts as plain too; combinations
  // with Ctrl, Shift or Alt go to the base class.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (plain && event->key() == Qt::Key_Escape) {
    answer(false);
    return;
  }
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // The focused button, else the default one (keep the sweep).
    answer(focusWidget() == yes_);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace corvane
