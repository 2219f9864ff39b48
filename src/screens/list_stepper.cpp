/*
 * Lays out a row of label, minus button, number and plus button that steps through a list of
 * integers. A click does not move the row: it hands the neighbouring option to the callback, and
 * the number changes when the owner calls setState() with the new value. Until the first
 * setState() the list is empty, so clicks do nothing and shownValue() gives 0.
 */
#include "screens/list_stepper.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "screens/winding_edits.h"
#include "theme/app_colors.h"
#include "widgets/forms/text_label.h"
#include "widgets/painters/icon_glyph.h"

namespace corvane {

namespace {

// A 34 x 34 stepper button: alternate surface, stroke border, radius 9; the
// icon dims and taps stop while disabled.
class PitchButton : public QAbstractButton {
 public:
  PitchButton(IconGlyph glyph, QWidget* parent = nullptr) : QAbstractButton(parent), glyph_(glyph) {
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.setBrush(AppColors::surfaceAlt());
    // The half-pixel inset keeps the 1-pixel border, which is drawn centred on its path, inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    // Centred in the fixed size: 8.5 + 17 + 8.5 = 34.
    const QRectF icon(QPointF(8.5, 8.5), QSizeF(17, 17));
    paintIconGlyph(p, glyph_, icon, isEnabled() ? AppColors::text() : AppColors::textDim());
    if (hasFocus()) {
      p.setPen(QPen(AppColors::accent(), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
  }

 private:
  IconGlyph glyph_;
};

}  // namespace

ListStepper::ListStepper(const QString& label, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(0);
  row->addWidget(textLabel(label, 13.5, 400, AppColors::text()), 1);
  minus_ = new PitchButton(IconGlyph::remove);
  minus_->setObjectName(QStringLiteral("minus"));
  plus_ = new PitchButton(IconGlyph::add);
  plus_->setObjectName(QStringLiteral("plus"));
  value_ = textLabel(QString(), 15, 700, AppColors::accent2());
  value_->setAlignment(Qt::AlignCenter);
  value_->setFixedWidth(46);
  row->addWidget(minus_);
  row->addWidget(value_);
  row->addWidget(plus_);
  connect(minus_, &QAbstractButton::clicked, this, [this] {
    if (index_ >= 1 && onChanged_) onChanged_(options_[index_ - 1]);
  });
  connect(plus_, &QAbstractButton::clicked, this, [this] {
    if (index_ + 1 < static_cast<int>(options_.size()) && onChanged_) onChanged_(options_[index_ + 1]);
  });
}

void ListStepper::setState(int value, std::vector<int> options, std::function<void(int)> onChanged) {
  // An empty list becomes a list of just the value, so options_[index_] has an entry to read and
  // both buttons end up disabled.
  options_ = options.empty() ? std::vector<int>{value} : std::move(options);
  onChanged_ = std::move(onChanged);
  // Looks in options_, not options, which has been moved from by now.
  index_ = listedStepperIndex(options_, value);
  value_->setText(QString::number(options_[index_]));
  // With three options, index 0 disables minus, index 1 leaves both enabled and index 2 disables
  // plus.
  minus_->setEnabled(index_ >= 1);
  plus_->setEnabled(index_ < static_cast<int>(options_.size()) - 1);
}

int ListStepper::shownValue() const { return options_.empty() ? 0 : options_[index_]; }

}  // namespace corvane
