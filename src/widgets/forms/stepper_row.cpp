#include "widgets/forms/stepper_row.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// The stepper's square button.
class StepButton : public QWidget {
 public:
  StepButton(IconGlyph glyph, std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), glyph_(glyph), onTap_(std::move(onTap)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(34, 34);
  }
  QSize sizeHint() const override { return QSize(34, 34); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    BoxDecoration d = AppDecor::brandMark();
    if (hasFocus()) d.borderColor = AppColors::accent();
    d.paint(p, QRectF(rect()));
    paintIconGlyph(p, glyph_, QRectF((34 - 17) / 2.0, (34 - 17) / 2.0, 17, 17), AppColors::text());
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  IconGlyph glyph_;
  std::function<void()> onTap_;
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
  shown_ = textLabel(QString::number(value), 15, 700, AppColors::accent2());
  shown_->setObjectName(QStringLiteral("stepperValue"));
  shown_->setAlignment(Qt::AlignCenter);
  shown_->setFixedWidth(46);
  row->addWidget(minus_);
  row->addWidget(shown_);
  row->addWidget(plus_);
  setFocusProxy(minus_);
}

void StepperRow::setValue(int value) {
  value_ = value;
  shown_->setText(QString::number(value));
}

void StepperRow::stepBy(int direction) {
  // In 64 bits so that a value near the int limits cannot overflow.
  const long long next = static_cast<long long>(value_) + static_cast<long long>(direction) * step_;
  const long long lo = std::min(min_, max_), hi = std::max(min_, max_);
  const int clamped = static_cast<int>(std::clamp(next, lo, hi));
  if (onChanged_) onChanged_(clamped);
}

}  // namespace corvane
