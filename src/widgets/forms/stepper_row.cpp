/*
 * Shows an int between a minus and a plus button and lets it be stepped or typed. The buttons lead
 * to stepBy() and the value to openEditor(), and both only report a number to the callback; the
 * shown value changes when the owner calls setValue(). Typed numbers are checked against the same
 * limit that holds the steps. The editor's callbacks hold a guarded pointer, because the row may
 * be gone when they run.
 */
#include "widgets/forms/stepper_row.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// A focusable widget that a left click (pressed and released on it), Space
// or Enter acts on: the stepper's buttons and its value.
template <class Base>
class TapTarget : public Base {
 public:
  // onTap comes first and the other arguments go on to Base, so the same template serves a QWidget
  // given a parent and a QLabel given a text.
  template <class... Args>
  explicit TapTarget(std::function<void()> onTap, Args&&... args)
      : Base(std::forward<Args>(args)...), onTap_(std::move(onTap)) {
    this->setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  // Accepting the press keeps it from going on to the row and brings the release here.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) {
      onTap_();
      return;
    }
    Base::keyPressEvent(e);
  }

 private:
  std::function<void()> onTap_;
};

// The stepper's square button.
class StepButton : public TapTarget<QWidget> {
 public:
  StepButton(IconGlyph glyph, std::function<void()> onTap, QWidget* parent = nullptr)
      : TapTarget<QWidget>(std::move(onTap), parent), glyph_(glyph) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(34, 34);
  }
  QSize sizeHint() const override { return QSize(34, 34); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Focus is shown by changing the border of this local decoration, so it lasts for one paint.
    BoxDecoration d = AppDecor::brandMark();
    if (hasFocus()) d.borderColor = AppColors::accent();
    d.paint(p, QRectF(rect()));
    paintIconGlyph(p, glyph_, QRectF((34 - 17) / 2.0, (34 - 17) / 2.0, 17, 17), AppColors::text());
  }

 private:
  IconGlyph glyph_;
};

// The stepper's value: a click, Space or Enter opens the number editor on it.
class StepValue : public TapTarget<QLabel> {
 public:
  StepValue(const QString& text, std::function<void()> onTap) : TapTarget<QLabel>(std::move(onTap), text) {
    setCursor(Qt::IBeamCursor);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The label paints its text first and the focus ring goes over it.
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppColors::accent(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
  void focusInEvent(QFocusEvent* e) override {
    QLabel::focusInEvent(e);
    // Asks for a repaint so that the ring appears with the focus.
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLabel::focusOutEvent(e);
    update();
  }
};

}  // namespace

StepperRow::StepperRow(const QString& label, int value, int min, int max, int step, std::function<void(int)> onChanged,
                       QWidget* parent)
    : QWidget(parent), value_(value), min_(min), max_(max), step_(step), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("stepperRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(0);
  QLabel* name = textLabel(label, 13.5, 400, AppColors::text());
  name->setWordWrap(true);
  row->addWidget(name, 1);
  minus_ = new StepButton(IconGlyph::remove, [this] { stepBy(-1); });
  minus_->setObjectName(QStringLiteral("stepperMinus"));
  plus_ = new StepButton(IconGlyph::add, [this] { stepBy(1); });
  plus_->setObjectName(QStringLiteral("stepperPlus"));
  label_ = label;
  shown_ = new StepValue(QString::number(value), [this] { openEditor(); });
  shown_->setTextFormat(Qt::PlainText);
  shown_->setFont(AppFonts::sans(15, 700));
  setLabelColor(shown_, AppColors::accent2());
  shown_->setObjectName(QStringLiteral("stepperValue"));
  shown_->setAlignment(Qt::AlignCenter);
  shown_->setFixedWidth(46);
  row->addWidget(minus_);
  row->addWidget(shown_);
  row->addWidget(plus_);
  // Giving the row the focus puts it on the minus button.
  setFocusProxy(minus_);
}

// Neither clamps nor calls onChanged_, so the owner can call it from within the callback without
// starting a loop.
void StepperRow::setValue(int value) {
  value_ = value;
  shown_->setText(QString::number(value));
}

NumberEditorSheet* StepperRow::openSheet() const { return sheet_; }

FieldLimit StepperRow::limit() const {
  // Sorted, so limits given the wrong way round still work: 10 and 2 allow 2 to 10.
  return {static_cast<double>(std::min(min_, max_)), static_cast<double>(std::max(min_, max_))};
}

QString StepperRow::refusal(double value) const {
  // An empty text means that the value is accepted.
  if (limit().admits(value)) return {};
  // As a number field says it.
  return QStringLiteral("Must be ") + QString::fromStdString(limit().allowedText()) + QStringLiteral(" (it is ") +
         QString::fromStdString(formatEcmaNumber(value)) + QLatin1Char(')');
}

NumberEditorSheet* StepperRow::openEditor() {
  // Acting on the value again while its editor is open returns the same sheet instead of stacking
  // a second one.
  if (sheet_) return sheet_;
  auto* sheet = new NumberEditorSheet(window(), label_, QString(), QString::number(value_), NumberKind::whole);
  sheet_ = sheet;
  QPointer<StepperRow> self(this);
  sheet->refusal = [self](double v) { return self ? self->refusal(v) : QString(); };
  // A close without a number only gives the focus back to the value; a number is also reported.
  sheet->onClosed = [self](std::optional<double> v) {
    if (!self) return;
    // Cleared before the callback runs, so that a call to openEditor() from there makes a new
    // sheet instead of returning the closed one.
    self->sheet_ = nullptr;  // closed; it deletes itself later
    self->shown_->setFocus(Qt::OtherFocusReason);
    // Inside the limit, a whole number: the cast is exact.
    if (v && self->onChanged_) self->onChanged_(static_cast<int>(*v));
  };
  return sheet;
}

void StepperRow::stepBy(int direction) {
  // In 64 bits so that a value near the int limits cannot overflow.
  const long long next = static_cast<long long>(value_) + static_cast<long long>(direction) * step_;
  // std::clamp needs its lower bound first, so the limits are sorted here too.
  const long long lo = std::min(min_, max_), hi = std::max(min_, max_);
  // A step past a limit stops on it: in 1 to 10 with step 4, going up from 9 gives 13 and so 10.
  // Going down from there gives 6, so the values do not keep to a grid counted from the minimum.
  const int clamped = static_cast<int>(std::clamp(next, lo, hi));
  // Called even when clamping leaves the number as it was, so the owner may be told the same value
  // again at a limit.
  if (onChanged_) onChanged_(clamped);
}

}  // namespace corvane
