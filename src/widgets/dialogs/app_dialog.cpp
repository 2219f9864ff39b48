/*
 * Lays out a dialog as a title, a content column and a row of actions, and paints its own panel
 * behind them. A caller fills content(), adds the buttons and then calls present(), which picks
 * the kind of modality and the first focus from what was added by then. Sizing and centring happen
 * in showEvent(). Enter is handled here through default_ instead of QDialog's own default button,
 * which is why the buttons are added with both default flags off.
 */
#include "widgets/dialogs/app_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// The form with alpha is needed because the hover and disabled colours are translucent.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace

QString textButtonStyle(const QColor& color) {
  return QStringLiteral(
             "QPushButton { background: transparent; color: %1; border: none; border-radius: 2px;"
             " padding: 8px 12px; font-weight: 600; }"
             "QPushButton:hover { background: %2; }"
             "QPushButton:disabled { color: %3; background: transparent; }")
      .arg(css(color), css(withOpacity(AppColors::palette().accent, 0.08)),
           css(withOpacity(AppColors::palette().text, 0.38)));
}

// Meant to be appended after a button's base style: with equal selectors the later rule wins, so
// this border replaces the "border: none" of a text button. The transparent border holds the
// space, so gaining focus does not shift the label.
QString focusRingStyle(const QColor& ring) {
  return QStringLiteral(
             "QPushButton { border: 2px solid transparent; }"
             "QPushButton:focus { border: 2px solid %1; }")
      .arg(css(ring));
}

QString outlinedButtonStyle() {
  return QStringLiteral(
             "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 2px;"
             " padding: 11px 20px; font-weight: 600; }"
             "QPushButton:hover { background: %3; }"
             "QPushButton:disabled { color: %4; }")
      .arg(css(AppColors::text()), css(AppColors::stroke()), css(withOpacity(AppColors::palette().text, 0.06)),
           css(withOpacity(AppColors::palette().text, 0.38)));
}

AppDialog::AppDialog(QWidget* parent, const QString& title, Dismiss dismiss)
    : QDialog(parent ? parent->window() : nullptr,
              dismiss == Dismiss::onOutsideTap ? Qt::Popup | Qt::FramelessWindowHint : Qt::Dialog),
      anchor_(parent ? parent->window() : nullptr),
      dismiss_(dismiss) {
  // The dialog deletes itself once closed, so it must be created with new, and a pointer kept
  // beyond that has to be a guarded one.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 16);
  column->setSpacing(0);
  title_ = textLabel(title, 16, 600, AppColors::text());
  title_->setObjectName(QStringLiteral("dialogTitle"));
  column->addWidget(title_);
  column->addSpacing(16);
  content_ = new QVBoxLayout;
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(0);
  column->addLayout(content_);
  column->addSpacing(20);
  actions_ = new QHBoxLayout;
  actions_->setContentsMargins(0, 0, 0, 0);
  actions_->setSpacing(8);
  // The stretch comes first and pushes the buttons to the right, where they stand in the order
  // they were added.
  actions_->addStretch(1);
  column->addLayout(actions_);
  setWindowTitle(title);
}

void AppDialog::setTitle(const QString& title) {
  title_->setText(title);
  setWindowTitle(title);
}

QString AppDialog::title() const { return title_->text(); }

QPushButton* AppDialog::addTextButton(const QString& label) {
  auto* b = new QPushButton(label);
  // An auto-default button in a QDialog would answer Enter on its own, beside the handling in
  // keyPressEvent().
  b->setAutoDefault(false);
  b->setDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  // The padding gives up the ring's width, so the button keeps its size.
  b->setStyleSheet(textButtonStyle(AppColors::accent()) + focusRingStyle(AppColors::accent()) +
                   QStringLiteral("QPushButton { padding: 6px 10px; }"));
  b->setFocusPolicy(Qt::StrongFocus);
  actions_->addWidget(b);
  return b;
}

QPushButton* AppDialog::addFilledButton(const QString& label, const QColor& fill) {
  auto* b = new QPushButton(label);
  b->setAutoDefault(false);
  b->setDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  // On a filled face an accent ring would vanish: the text colour stands
  // out on the fill in both themes.
  const QString ring = focusRingStyle(AppColors::text());
  // Padding of 6 and 18 plus the 2 px ring takes 8 and 20 a side. Without a valid fill no
  // background is set here, so the face comes from the style that applies outside this sheet.
  if (fill.isValid()) {
    b->setStyleSheet(ring + QStringLiteral("QPushButton { background: %1; padding: 6px 18px; }"
                                           "QPushButton:hover { background: %2; }")
                                .arg(css(fill), css(fill.lighter(112))));
  } else {
    b->setStyleSheet(ring + QStringLiteral("QPushButton { padding: 6px 18px; }"));
  }
  b->setFocusPolicy(Qt::StrongFocus);
  actions_->addWidget(b);
  // Each filled button added takes over as the default, so setDefaultButton() has to be called
  // after the last of them.
  default_ = b;
  return b;
}

void AppDialog::present() {
  if (dismiss_ == Dismiss::never) {
    open();  // window-modal, returns at once
  } else {
    show();  // a popup: it takes every click until it closes
  }
  raise();
  activateWindow();
  // A question without a text to type starts on its default button, so the
  // ring shows what Enter will do.
  if (default_ && !findChild<QLineEdit*>()) default_->setFocus(Qt::OtherFocusReason);
}

void AppDialog::keyPressEvent(QKeyEvent* event) {
  // Enter on the numeric keypad arrives with the keypad modifier, so that counts as plain too.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    QWidget* focused = focusWidget();
    // A text field answers Enter itself (or not at all): one Enter, one action.
    if (qobject_cast<QLineEdit*>(focused)) return event->accept();
    auto* button = qobject_cast<QAbstractButton*>(focused);
    // With no button of this dialog focused, Enter falls to the default one. If that is missing,
    // disabled or hidden, nothing is pressed, yet the key is still accepted and does not reach
    // QDialog.
    if (!button || !isAncestorOf(button)) button = default_;
    if (button && button->isEnabled() && button->isVisible()) button->click();
    return event->accept();
  }
  QDialog::keyPressEvent(event);
}

void AppDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The size must be settled before the move, because the centring uses the final width and
  // height. Buttons and content added before present() are counted in it.
  adjustSize();
  if (anchor_) {
    // The anchor's rectangle is taken in global coordinates, as a top-level window is moved in
    // those.
    const QRect area(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void AppDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(AppColors::stroke(), 1));
  p.setBrush(AppColors::surface());
  // The half-pixel inset centres the 1 px pen on whole pixels, so the border stays sharp and is
  // not cut off at the edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

}  // namespace corvane
