/*
 * Draws a tinted, rounded message box with an icon and wrapping text, and can reserve layout room
 * for it. tone() is the single source of the hue: the icon, the text, the fill and the border all
 * derive from it and differ only in how much page background is mixed in.
 */
#include "widgets/chrome/banner_message.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QPainter>

#include "theme/app_colors.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// `over` laid on `under` at `share`, fully opaque.
QColor mixed(const QColor& under, const QColor& over, double share) {
  // Linear per channel: 0.2 under 0.8 at a share of 0.5 gives 0.2 + 0.6 * 0.5 = 0.5.
  auto mix = [share](double a, double b) { return a + (b - a) * share; };
  return QColor::fromRgbF(static_cast<float>(mix(under.redF(), over.redF())),
                          static_cast<float>(mix(under.greenF(), over.greenF())),
                          static_cast<float>(mix(under.blueF(), over.blueF())));
}

}  // namespace

BannerMessage::BannerMessage(const QString& text, bool warning, bool compact, QWidget* parent)
    : QWidget(parent), warning_(warning), compact_(compact) {
  setObjectName(QStringLiteral("bannerMessage"));
  auto* row = new QHBoxLayout(this);
  if (compact_)
    row->setContentsMargins(10, 6, 10, 6);
  else
    row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(compact_ ? 8 : 10);
  auto* icon = new IconView(warning_ ? IconGlyph::warningRounded : IconGlyph::infoOutlined, compact_ ? 16 : 18,
                            [this] { return tone(); });
  // Aligned to the top so that the icon stays beside the first line when the text wraps.
  row->addWidget(icon, 0, Qt::AlignTop);
  label_ = textLabel(text, compact_ ? 12 : 13, 400, tone());
  label_->setObjectName(QStringLiteral("bannerText"));
  label_->setWordWrap(true);
  row->addWidget(label_, 1);
}

QColor BannerMessage::tone() const { return warning_ ? AppColors::danger() : AppColors::accent(); }

void BannerMessage::setText(const QString& text) { label_->setText(text); }

QString BannerMessage::text() const { return label_->text(); }

void BannerMessage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Opaque: the tint mixed into the page background, so that nothing behind
  // the banner ever shows through it.
  const QColor fill = mixed(AppColors::bg(), tone(), 0.12);
  const QColor border = mixed(AppColors::bg(), tone(), 0.5);
  const double r = compact_ ? 8 : 12;
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  // The half-pixel inset puts the 1-px pen on pixel centres, so the outline is crisp and lies
  // wholly inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

QWidget* bannerSpace(BannerMessage* banner, int gap) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("bannerSpace"));
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, gap);
  l->setSpacing(0);
  l->addWidget(banner);
  QSizePolicy policy = banner->sizePolicy();
  // Without this the layout would give up the banner's space as soon as it is hidden.
  policy.setRetainSizeWhenHidden(true);
  banner->setSizePolicy(policy);
  // The room of one line whatever the banner says now.
  const QString text = banner->text();
  // A single letter cannot wrap, so the size hint taken now is that of one line; the real text is
  // put back right after.
  banner->setText(QStringLiteral("M"));
  holder->setMinimumHeight(banner->sizeHint().height() + gap);
  banner->setText(text);
  return holder;
}

}  // namespace corvane
