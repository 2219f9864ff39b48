/*
 * Paints the brand block from rectangles computed out of the widget's width and the extended flag.
 * sizeHint() and ruleRect() add up the same column of constants, so a change of spacing has to be
 * made in both.
 */
#include "widgets/chrome/rail_brand.h"

#include <cmath>

#include <QPainter>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/painters/icon_glyph.h"

namespace corvane {

namespace {

QFont wordFont() { return AppFonts::sans(10, 700, 1.2); }
constexpr int kWordGap = 8;
constexpr int kRuleGap = 10;

}  // namespace

RailBrand::RailBrand(bool extended, QWidget* parent) : QWidget(parent), extended_(extended) {
  // Clicks pass through to the widget underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RailBrand::setExtended(bool extended) {
  if (extended == extended_) return;
  extended_ = extended;
  // The size hint depends on the flag too, so a repaint alone would leave the old height in a
  // layout.
  updateGeometry();
  update();
}

double RailBrand::wordHeight() const { return QFontMetricsF(wordFont()).height(); }

QSize RailBrand::sizeHint() const {
  // Compact this is 14 + 40 + 10 + 1 + 10 = 75; extended adds the gap of 8 and the line height,
  // which may be fractional, hence the rounding up.
  const double h = kTop + kBox + (extended_ ? kWordGap + wordHeight() : 0.0) + kRuleGap + 1 + kBottom;
  return {extended_ ? 2 * kSideExtended + kBox : kBox, static_cast<int>(std::ceil(h))};
}

QRectF RailBrand::boxRect(int width) const { return {(width - kBox) / 2.0, double(kTop), double(kBox), double(kBox)}; }

QRectF RailBrand::wordRect(int width) const {
  if (!extended_) return {};
  return {double(kSideExtended), kTop + kBox + kWordGap, double(width - 2 * kSideExtended), wordHeight()};
}

QRectF RailBrand::ruleRect(int width) const {
  const double y = kTop + kBox + (extended_ ? kWordGap + wordHeight() : 0.0) + kRuleGap;
  const double w = extended_ ? width - 2.0 * kSideExtended : double(kCompactRule);
  // In a compact block 76 wide the rule starts at x = 22. Rounding y keeps the 1 px line on one
  // row of pixels when the word height is fractional.
  return {(width - w) / 2.0, std::round(y), w, 1.0};
}

void RailBrand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box = boxRect(width());
  AppDecor::brandMark().paint(p, box);
  const QRectF icon(box.center().x() - kIcon / 2.0, box.center().y() - kIcon / 2.0, kIcon, kIcon);
  paintIconGlyph(p, IconGlyph::precisionManufacturing, icon, AppColors::accent());
  if (extended_) {
    p.setFont(wordFont());
    p.setPen(AppColors::textDim());
    p.drawText(wordRect(width()), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("CORVANE"));
  }
  p.fillRect(ruleRect(width()), AppColors::stroke());
}

}  // namespace corvane
