/*
 * Builds and paints a titled panel whose body can fold away. The header paints the icon box and
 * chevron and turns clicks and keys into toggle(), which either hands the decision to the owner's
 * callback or flips the card's own state. That flip and setOpen() both end in applyOpen(), which
 * reads isOpen() and brings body and chevron to match, so the state has to change before it is
 * called.
 */
#include "widgets/forms/section_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_theme.h"
#include "widgets/forms/text_label.h"

namespace corvane {

// Paints beneath the text labels that the card lays out inside it. As a friend of the card it
// reads chevronTurn_ and calls the private toggle().
class SectionCardHeader : public QWidget {
 public:
  SectionCardHeader(SectionCard* card, IconGlyph icon) : QWidget(card), card_(card), icon_(icon) {
    setObjectName(QStringLiteral("sectionCardHeader"));
    if (card->isCollapsible()) {
      setFocusPolicy(Qt::StrongFocus);
      setCursor(Qt::PointingHandCursor);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF iconBox(16, (height() - 34) / 2.0, 34, 34);
    AppDecor::brandMark().paint(p, iconBox);
    paintIconGlyph(p, icon_, iconBox.adjusted(8, 8, -8, -8), AppColors::accent());
    if (card_->isCollapsible()) {
      const QRectF c(width() - 12 - 24, (height() - 24) / 2.0, 24, 24);
      p.save();
      p.translate(c.center());
      // chevronTurn_ counts full turns, so 0.5 gives 180 * 2 * 0.5 = 180 degrees.
      p.rotate(180.0 * 2 * card_->chevronTurn_);
      paintIconGlyph(p, IconGlyph::chevronDown, QRectF(-12, -12, 24, 24), AppColors::textDim());
      p.restore();
      if (hasFocus()) {
        p.setPen(QPen(AppColors::accent(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // An accepted press brings the matching release to this header; on a fixed card the base class
    // lets the press go on to the parent.
    if (card_->isCollapsible())
      e->accept();
    else
      QWidget::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (card_->isCollapsible() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      card_->toggle();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (card_->isCollapsible() &&
        (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      card_->toggle();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  SectionCard* card_;
  IconGlyph icon_;
};

SectionCard::SectionCard(const QString& title, std::optional<QString> subtitle, IconGlyph icon, QWidget* child,
                         bool collapsible, QWidget* parent)
    : QWidget(parent), collapsible_(collapsible) {
  setObjectName(QStringLiteral("sectionCard"));
  // Maximum keeps the card from growing taller than its size hint, so spare height in a form stays
  // outside the panel.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, kBottomMargin);
  column->setSpacing(0);

  header_ = new SectionCardHeader(this, icon);
  auto* headerRow = new QHBoxLayout(header_);
  // The left margin of 62 clears the icon box painted at 16 with width 34. A collapsible card has
  // 12 + 32 = 44 on the right to clear the chevron.
  headerRow->setContentsMargins(16 + 34 + 12, 14, 12 + (collapsible ? 24 + 8 : 0), 14);
  headerRow->setSpacing(0);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  const AppTextTheme& tt = AppTheme::current().textTheme;
  if (!title.isEmpty()) {
    QLabel* t = textLabel(title, tt.titleMedium.size, tt.titleMedium.weight, tt.titleMedium.qcolor());
    t->setObjectName(QStringLiteral("sectionCardTitle"));
    t->setWordWrap(true);
    texts->addWidget(t);
  }
  if (subtitle) {
    // Without a title the subtitle takes the title's style and its place at the top.
    const TextStyle& st = title.isEmpty() ? tt.titleMedium : tt.bodyMedium;
    if (!title.isEmpty()) texts->addSpacing(2);
    QLabel* s = textLabel(*subtitle, st.size, st.weight, st.qcolor());
    s->setObjectName(QStringLiteral("sectionCardSubtitle"));
    s->setWordWrap(true);
    texts->addWidget(s);
  }
  headerRow->addLayout(texts, 1);
  header_->setMinimumHeight(14 + 34 + 14);
  column->addWidget(header_);

  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("sectionCardBody"));
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(16, 0, 16, 16);
  bodyLayout->setSpacing(0);
  if (child) bodyLayout->addWidget(child);
  column->addWidget(body_);

  chevron_ = new QVariantAnimation(this);
  chevron_->setDuration(180);
  connect(chevron_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    chevronTurn_ = v.toDouble();
    header_->update();
  });
  grow_ = new QVariantAnimation(this);
  grow_->setDuration(180);
  grow_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(grow_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { body_->setMaximumHeight(qMax(0, v.toInt())); });
  // Lifting the height limit lets an open body follow its content again. Stopping the animation
  // midway does not emit finished(), so an interrupted closing does not hide the body.
  connect(grow_, &QVariantAnimation::finished, this, [this] {
    body_->setMaximumHeight(QWIDGETSIZE_MAX);
    body_->setVisible(isOpen());
  });
  // Set to the final turn first, so that applyOpen() finds the chevron in place and does not
  // animate it during construction.
  chevronTurn_ = isOpen() ? 0.5 : 0;
  applyOpen(false);
}

bool SectionCard::isOpen() const {
  if (!collapsible_) return true;
  // The owner's state wins over the card's own; setOpen(std::nullopt) puts the card's own back in
  // effect.
  return open_.value_or(internalOpen_);
}

void SectionCard::setOpen(std::optional<bool> open) {
  const bool before = isOpen();
  open_ = open;
  // Animates only a real change on a visible card; otherwise the body goes straight to its end
  // state.
  applyOpen(isOpen() != before && isVisible());
}

void SectionCard::toggle() {
  if (!collapsible_) return;
  if (onToggle_) {
    onToggle_();  // the owner decides and sets `open`
    return;
  }
  internalOpen_ = !internalOpen_;
  applyOpen(isVisible());
}

void SectionCard::applyOpen(bool animate) {
  const bool open = isOpen();
  // The body grows from nothing or shrinks to nothing; it is hidden only
  // once closed.
  grow_->stop();
  if (!animate) {
    body_->setMaximumHeight(QWIDGETSIZE_MAX);
    body_->setVisible(open);
  } else if (open) {
    // The column has no side margins, so the card's width is also the body's width and gives the
    // right height for wrapped text.
    const int full = body_->hasHeightForWidth() ? body_->heightForWidth(width()) : body_->sizeHint().height();
    // The limit is set before show() so that the body does not appear at full height before the
    // first animation step.
    body_->setMaximumHeight(0);
    body_->show();
    grow_->setStartValue(0);
    grow_->setEndValue(qMax(0, full));
    grow_->start();
  } else {
    // Starts from the present height, so closing a half-open body carries on from where it is.
    grow_->setStartValue(body_->isVisible() ? body_->height() : 0);
    grow_->setEndValue(0);
    grow_->start();
  }
  const double target = open ? 0.5 : 0;
  if (chevronTurn_ != target) {
    chevron_->stop();
    chevron_->setStartValue(chevronTurn_);
    chevron_->setEndValue(target);
    chevron_->start();
  }
}

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Leaves the bottom margin unpainted, which makes the gap between stacked cards.
  AppDecor::panel().paint(p, QRectF(0, 0, width(), height() - kBottomMargin));
}

}  // namespace corvane
