/*
 * Builds and runs a modal number editor laid over its parent window: a dimmed area, and a panel
 * that slides up holding a field, a note line and a button. The constructor sets everything up and
 * shows it; place() computes the geometry at each animation step and on resizes. Input ends in
 * submit(), which either writes a reason into the note and stays open or goes on to close(), or in
 * dismiss(), which closes with no value. closed_ lets that happen once, and onClosed gets the
 * result. The sheet must live on the heap, since close() calls deleteLater().
 */
#include "widgets/forms/number_editor_sheet.h"

#include <cmath>
#include <optional>
#include <utility>

#include <QAbstractAnimation>
#include <QColor>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMargins>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/text_label.h"

namespace corvane {

NumberEditorSheet::NumberEditorSheet(QWidget* window, const QString& label, const QString& unit, const QString& text,
                                     NumberKind kind)
    : QWidget(window), kind_(kind) {
  setObjectName(QStringLiteral("numberEditorSheet"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);

  sheet_ = new QWidget(this);
  sheet_->setObjectName(QStringLiteral("numberEditorPanel"));
  sheet_->installEventFilter(this);
  auto* column = new QVBoxLayout(sheet_);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(0);

  auto* handle = new QWidget;
  handle->setObjectName(QStringLiteral("grabHandle"));
  handle->setFixedSize(36, 4);
  handle->installEventFilter(this);
  column->addWidget(handle, 0, Qt::AlignHCenter);
  column->addSpacing(14);
  column->addWidget(textLabel(label, 15, 600, AppColors::text()));
  column->addSpacing(12);

  edit_ = new QLineEdit;
  edit_->setObjectName(QStringLiteral("numberEditor"));
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit_->setFont(AppFonts::sans(18, 600));
  const InputDecoration deco = AppTheme::inputDecoration({}, unit);
  QString style = deco.styleSheet();
  style += QStringLiteral("QLineEdit { color: %1; }").arg(AppColors::accent2().name(QColor::HexArgb));
  edit_->setStyleSheet(style);
  suffix_ = textLabel(unit, deco.suffixSize, 400, deco.suffixColor, edit_);
  suffix_->setObjectName(QStringLiteral("numberEditorSuffix"));
  suffix_->setVisible(!unit.isEmpty());
  edit_->installEventFilter(this);
  // The text stays as typed, whatever is typed or pasted: what is not part
  // of a number is named under the field (edited) instead of being dropped
  // unseen, and Enter does not take the text until it is corrected.
  edit_->setText(text);
  edit_->selectAll();
  // No validator is set, so the field sends returnPressed for whatever text it holds and submit()
  // does the judging.
  connect(edit_, &QLineEdit::returnPressed, this, &NumberEditorSheet::submit);
  // textEdited comes from the user's changes and not from setText, so the opening text gets no
  // note until it is edited or submitted.
  connect(edit_, &QLineEdit::textEdited, this, &NumberEditorSheet::edited);
  column->addWidget(edit_);
  column->addSpacing(4);
  // One line, its room kept while empty: "Done" stays where it is.
  note_ = textLabel(QString(), 12, 500, AppColors::danger());
  note_->setObjectName(QStringLiteral("numberEditorNote"));
  note_->setWordWrap(false);
  note_->setFixedHeight(QFontMetrics(note_->font()).height());
  column->addWidget(note_);
  column->addSpacing(8);

  done_ = new QPushButton(QStringLiteral("Done"));
  done_->setObjectName(QStringLiteral("numberEditorDone"));
  done_->setAutoDefault(false);
  connect(done_, &QPushButton::clicked, this, &NumberEditorSheet::submit);
  column->addWidget(done_);

  window->installEventFilter(this);
  // The sheet slides up from the bottom edge.
  auto* rise = new QVariantAnimation(this);
  rise->setDuration(200);
  rise->setStartValue(0.0);
  rise->setEndValue(1.0);
  rise->setEasingCurve(QEasingCurve::OutCubic);
  connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    rise_ = v.toDouble();
    place();
    // The panel's background is drawn by this widget's paintEvent at the panel's geometry, so
    // moving the panel needs a repaint here too.
    update();
  });
  // Set before the first place(), which then puts the panel's top at the window's lower edge, out
  // of sight.
  rise_ = 0;
  rise->start(QAbstractAnimation::DeleteWhenStopped);
  place();
  show();
  raise();
  edit_->setFocus(Qt::OtherFocusReason);
}

// Covers the whole window and sets the panel at the bottom, as far up as rise_ says. In a window
// of 1000 by 700 with a panel 200 high and rise_ at 0.5, the width is 640, the left edge (1000 -
// 640) / 2 = 180 and the top 700 - 100 = 600.
void NumberEditorSheet::place() {
  QWidget* w = parentWidget();
  if (!w) return;
  setGeometry(w->rect());
  // Bottom sheets are at most 640 px wide, centred.
  const int width = qMin(w->width(), 640);
  const int height = sheet_->layout()->totalHeightForWidth(width) > 0 ? sheet_->layout()->totalHeightForWidth(width)
                                                                      : sheet_->sizeHint().height();
  const int y = w->height() - static_cast<int>(std::lround(height * rise_));
  sheet_->setGeometry((w->width() - width) / 2, y, width, height);
  // isHidden() tells whether the suffix was hidden on purpose. isVisible() would also be false
  // before show(), when the constructor first calls place().
  if (!suffix_->isHidden()) {
    const QMargins pad = AppTheme::inputDecoration().effectivePadding();
    const QSize s = suffix_->sizeHint();
    suffix_->setGeometry(edit_->width() - pad.right() - s.width(), (edit_->height() - s.height()) / 2, s.width(),
                         s.height());
    edit_->setTextMargins(0, 0, s.width() + 6, 0);
  }
}

void NumberEditorSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(rect(), QColor(0, 0, 0, 138));  // the barrier
  const BottomSheetTheme theme = AppTheme::current().bottomSheet;
  const QRectF r(sheet_->geometry());
  QPainterPath path;
  const double rad = theme.topRadius;
  path.moveTo(r.left(), r.bottom() + 1);
  path.lineTo(r.left(), r.top() + rad);
  path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
  path.lineTo(r.right() + 1 - rad, r.top());
  path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + rad);
  path.lineTo(r.right() + 1, r.bottom() + 1);
  path.closeSubpath();
  p.fillPath(path, theme.background);
  // The grab handle.
  if (auto* handle = sheet_->findChild<QWidget*>(QStringLiteral("grabHandle"))) {
    const QRectF h(handle->mapTo(this, QPoint(0, 0)), QSizeF(handle->size()));
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::stroke());
    p.drawRoundedRect(h, 2, 2);
  }
}

void NumberEditorSheet::mousePressEvent(QMouseEvent* event) {
  // Only the barrier reaches here: a click outside the sheet.
  if (!sheet_->geometry().contains(event->position().toPoint())) {
    dismiss();
    return;
  }
  // Reached by presses inside the panel that the filter let through, such as one of the right
  // button; they close nothing.
  QWidget::mousePressEvent(event);
}

// Takes Escape while "Done" has the focus; in the field, eventFilter catches it first.
void NumberEditorSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool NumberEditorSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    place();
  } else if (watched == edit_ && event->type() == QEvent::Resize) {
    // The layout can give the field its size after place() has run, and the suffix is positioned
    // by hand, so it has to follow.
    place();
  } else if (watched == edit_ && event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      dismiss();
      return true;
    }
  } else if (watched != edit_ && watched != parentWidget()) {
    // Dragging the sheet or its handle downwards dismisses it. Only mouse
    // events are mouse events: the filter sees every other kind too.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
      return false;
    }
    auto* me = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
      dragFrom_ = me->globalPosition();
      return true;
    }
    if (event->type() == QEvent::MouseMove && dragFrom_) {
      // More than 48 px down from the press: one at y 500 closes at 549 and not at 548. The start
      // is cleared first, so later moves of the same drag do nothing.
      if (me->globalPosition().y() - dragFrom_->y() > 48) {
        dragFrom_.reset();
        dismiss();
      }
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) dragFrom_.reset();
  }
  return false;
}

// Both directions swap between the two widgets. Returning true ends the search, so Tab cannot move
// the focus to the window beneath.
bool NumberEditorSheet::focusNextPrevChild(bool next) {
  // Modal: Tab goes between the field and "Done" only.
  (void)next;
  if (edit_->hasFocus()) {
    done_->setFocus(Qt::TabFocusReason);
  } else {
    edit_->setFocus(Qt::TabFocusReason);
  }
  return true;
}

QString NumberEditorSheet::note() const { return note_->text(); }

void NumberEditorSheet::setNote(const QString& text) { note_->setText(text); }

void NumberEditorSheet::edited(const QString& text) {
  // The reason stays while the text has something no number has; any other
  // edit clears the line of an earlier refusal.
  const QString foreign = foreignCharacters(text);
  setNote(foreign.isEmpty() ? QString() : foreignCharactersNote(foreign));
}

void NumberEditorSheet::submit() {
  if (closed_) return;
  // Tested before the grammar, so the note names the characters instead of giving the general line
  // for them.
  if (const QString foreign = foreignCharacters(edit_->text()); !foreign.isEmpty()) {
    setNote(foreignCharactersNote(foreign));  // "5 cm" is not 5: stays as typed
    return;
  }
  const NumberReading reading = readNumberText(edit_->text(), kind_);
  if (!reading.value) {
    setNote(reading.refusal);  // stays open with the text as typed
    return;
  }
  // Runs after parsing, so it gets a number, which can be infinite for a text such as "1e400".
  if (refusal) {
    const QString why = refusal(*reading.value);
    if (!why.isEmpty()) {
      setNote(why);
      return;
    }
  }
  close(reading.value);
}

void NumberEditorSheet::dismiss() {
  if (closed_) return;
  close(std::nullopt);
}

void NumberEditorSheet::close(std::optional<double> result) {
  // Set first: the object lives on until deleteLater() takes effect, and a submit() or dismiss()
  // in that time must not report again.
  closed_ = true;
  hide();
  auto callback = std::move(onClosed);
  onClosed = nullptr;
  // Deferred because close() can be running inside an event of the sheet's own children, such as a
  // drag seen by eventFilter or a click on "Done".
  deleteLater();
  if (callback) callback(result);
}

}  // namespace corvane
