/*
 * Puts a caption, a chip and a painted bar area together without a layout object. The setters and
 * tapAt change the stored state and then run rebuild, which restyles the labels, gives the area a
 * new painter and places the children again. Presses on the area arrive through the event filter
 * and end in tapAt, which turns the position into an order. heightForWidth and resizeEvent work
 * out the header height by the same rule, so a change to one has to be made in the other.
 */
#include "widgets/charts/harmonic_bar_chart.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

// The space between the caption row and the bars.
constexpr int kGap = 6;

}  // namespace

// The children have to exist before the closing rebuild, which uses all three and gives the area
// its first painter.
HarmonicBarChart::HarmonicBarChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("harmonicBarChart"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  titleLabel_ = new QLabel(this);
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setWordWrap(true);
  chip_ = new QLabel(this);
  chip_->setObjectName(QStringLiteral("harmonicChip"));
  chip_->setTextFormat(Qt::PlainText);
  area_ = new PainterHost(nullptr, QSize(), this);
  area_->setObjectName(QStringLiteral("harmonicBarArea"));
  area_->installEventFilter(this);
  area_->setCursor(Qt::PointingHandCursor);
  rebuild();
}

void HarmonicBarChart::setData(std::map<int, double> data) {
  data_ = std::move(data);
  rebuild();
}
void HarmonicBarChart::setColor(QColor color) {
  color_ = color;
  rebuild();
}
void HarmonicBarChart::setTitle(const QString& title) {
  title_ = title;
  rebuild();
}
void HarmonicBarChart::setYMax(std::optional<double> yMax) {
  yMax_ = yMax;
  rebuild();
}
void HarmonicBarChart::setDecimals(int decimals) {
  decimals_ = decimals;
  rebuild();
}
void HarmonicBarChart::setPlacement(BarPlacement placement) {
  placement_ = placement;
  rebuild();
}
// Divisors below 1 become 1, which keeps zero and negative values away from the label division.
void HarmonicBarChart::setOrderDivisor(int divisor) {
  orderDivisor_ = std::max(divisor, 1);
  rebuild();
}
void HarmonicBarChart::setMaxAreaHeight(std::optional<int> height) {
  maxAreaHeight_ = height;
  rebuild();
}

// With kAspect 1.7 a width of 340 gives 200; a maximum of 150 lowers that to 150, and a negative
// maximum counts as 0.
int HarmonicBarChart::areaHeightFor(int width) const {
  const int byAspect = static_cast<int>(std::lround(width / kAspect));
  return maxAreaHeight_ ? std::min(byAspect, std::max(*maxAreaHeight_, 0)) : byAspect;
}

// The selection can outlive its order when the data changes; an order that is no longer listed
// reads as amplitude 0.
QString HarmonicBarChart::chipText() const {
  if (!selected_) return {};
  const auto it = data_.find(*selected_);
  const double amplitude = it == data_.end() ? 0.0 : std::fabs(it->second);
  return QStringLiteral("h=%1: %2")
      .arg(harmonicOrderLabel(*selected_, orderDivisor_))
      .arg(QString::fromStdString(formatFixedShown(amplitude, decimals_)));
}

// The area starts at x = 0 and spans the full width, so its own x fits width() here. A second tap
// on the selected order clears it, and a tap that finds no order changes nothing.
void HarmonicBarChart::tapAt(double x) {
  const std::optional<int> candidate = harmonicOrderAt(data_, x, width(), placement_);
  if (!candidate) return;
  if (selected_ == candidate) {
    selected_.reset();
  } else {
    selected_ = candidate;
  }
  rebuild();
}

void HarmonicBarChart::rebuild() {
  titleLabel_->setText(title_);
  titleLabel_->setFont(AppFonts::sans(11.5));
  QPalette tp = titleLabel_->palette();
  tp.setColor(QPalette::WindowText, AppColors::textDim());
  titleLabel_->setPalette(tp);

  // Visibility is set before the placement at the end, because resizeEvent reserves room for the
  // chip only while it is visible.
  chip_->setVisible(selected_.has_value());
  chip_->setText(chipText());
  chip_->setFont(AppFonts::sans(12, 700));
  QColor chipFill = color_;
  chipFill.setAlphaF(0.18f);
  chip_->setStyleSheet(QStringLiteral("QLabel#harmonicChip { color: %1; background: %2; border-radius: 8px;"
                                      " padding: 3px 8px 3px 8px; }")
                           .arg(color_.name(QColor::HexArgb), chipFill.name(QColor::HexArgb)));
  area_->setPainter(std::make_shared<HarmonicBarPainter>(data_, color_, yMax_, selected_, placement_, orderDivisor_));
  updateGeometry();
  // A new title or chip moves the children even when the widget keeps its size, so the placement
  // is run by hand. resizeEvent ignores its argument, hence the null.
  if (isVisible() || testAttribute(Qt::WA_WState_Created)) resizeEvent(nullptr);
}

int HarmonicBarChart::heightForWidth(int width) const {
  const int header = std::max(
      titleLabel_->heightForWidth(std::max(1, width - (chip_->isVisible() ? chip_->sizeHint().width() + 8 : 0))),
      chip_->isVisible() ? chip_->sizeHint().height() : 0);
  return header + kGap + areaHeightFor(width);
}

QSize HarmonicBarChart::sizeHint() const { return QSize(340, heightForWidth(340)); }

void HarmonicBarChart::resizeEvent(QResizeEvent*) {
  const int w = width();
  const QSize chipSize = chip_->isVisible() ? chip_->sizeHint() : QSize(0, 0);
  // The title gives up the chip's width plus an 8 px gap: 340 px beside a 60 px chip leaves 272 px
  // to wrap in.
  const int titleWidth = std::max(1, w - (chipSize.width() > 0 ? chipSize.width() + 8 : 0));
  const int titleHeight = titleLabel_->heightForWidth(titleWidth);
  const int header = std::max(titleHeight, chipSize.height());
  titleLabel_->setGeometry(0, (header - titleHeight) / 2, titleWidth, titleHeight);
  if (chip_->isVisible()) chip_->setGeometry(w - chipSize.width(), 0, chipSize.width(), chipSize.height());
  const int areaHeight = std::max(0, height() - header - kGap);
  // Height beyond what the aspect or the maximum allows stays empty below the bars.
  area_->setGeometry(0, header + kGap, w, std::min(areaHeight, areaHeightFor(w)));
}

bool HarmonicBarChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::MouseButtonPress) {
    tapAt(static_cast<QMouseEvent*>(event)->position().x());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
