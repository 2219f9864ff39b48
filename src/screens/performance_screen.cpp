/*
 * Runs the Performance screen: its Drive page edits the sweep settings and starts or stops the
 * sweep, the second page plots the result, and the third exports it as CSV or PNG images. Controls
 * write to shared state cells rather than to their own widgets, and each page redraws in a refresh
 * method when a cell reports a change. PerformanceScreen listens to the run state, keeps one
 * shared read-only copy of the map points and hands it to the result and export pages. Cancelling
 * a sweep first goes through an overlay dialog. Exports hold a busy flag from the press until
 * their completion callback, so a second one cannot start meanwhile.
 */
#include "screens/performance_screen.h"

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
#include "services/project_service.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/section_card.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// Both overloads decode UTF-8, so non-ASCII text such as a degree sign in a unit survives the
// conversion.
QString qs(const std::string& s) { return QString::fromStdString(s); }
QString qs(const char* s) { return QString::fromUtf8(s); }

// A spacer made as a widget rather than as layout spacing, because a widget can be hidden together
// with the control it separates, as advanceGap_ and busyGap_ are. Mouse events pass through it to
// whatever lies beneath.
QWidget* gap(int px, QWidget* parent = nullptr) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(px);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

// Installs the layout on w, which owns it from then on. A widget takes one layout only, so call
// this once per widget. Spacing is zero, so the gaps between rows come from explicit addSpacing or
// gap calls.
QVBoxLayout* column(QWidget* w, QMargins margins = {}) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(margins);
  l->setSpacing(0);
  return l;
}

// A scrolling list whose content keeps the viewport's width.
QScrollArea* scrollingList(QWidget* content, QWidget* parent) {
  // The resizable flag makes the content follow the viewport's width, which is why the horizontal
  // bar can be off and word-wrapped labels get a definite width to wrap at. setWidget hands
  // ownership of content to the scroll area.
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

// A box whose height follows the flow of its chips at its width.
class ChipBox : public QWidget {
 public:
  // The flow layout is built with this box as its parent, so Qt deletes it with the box and flow_
  // needs no cleanup. The two sixes are passed on to FlowLayout.
  explicit ChipBox(QWidget* parent = nullptr) : QWidget(parent), flow_(new FlowLayout(this, 6, 6)) {}
  FlowLayout* flow() const { return flow_; }

 protected:
  // The height that the chips need is known only once the width is, so it is worked out here and
  // set as the minimum height, which makes the enclosing layout give the box enough room. The
  // comparison with the current minimum matters: setting it may cause another resize, and the
  // second pass then finds the same height and stops.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int h = flow_->heightForWidth(width());
    if (h > 0 && h != minimumHeight()) setMinimumHeight(h);
  }

 private:
  FlowLayout* flow_;
};

QString mapFieldText(PerformanceMapField f) {
  return qs(PerformanceMapFieldApi::label(f)) + QStringLiteral(" (") + qs(PerformanceMapFieldApi::unit(f)) +
         QLatin1Char(')');
}

// Built on the first call and shared afterwards. It keeps the order of kAllPerformanceMapFields,
// so choosing all outputs selects them in the same order as the chips are shown.
const PerformanceMapFieldList& allFields() {
  static const PerformanceMapFieldList all(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields));
  return all;
}

}  // namespace

// Turns a typed number into a whole step count from 1 to kMaxSweepRangeSteps. NaN is caught first
// because std::clamp would let it through and converting it to int is undefined. Clamping happens
// while the value is still a double, so a huge or infinite entry cannot overflow the cast. For
// example, 2.5 rounds away from zero to 3, and -4 becomes 1.
int sweepStepsFromInput(double value) {
  if (std::isnan(value)) return 1;
  const double clamped = std::clamp(std::round(value), 1.0, static_cast<double>(kMaxSweepRangeSteps));
  return static_cast<int>(clamped);
}

// Both ends of the range are sweep points, so n steps leave n - 1 intervals: 0 to 100 in 11 steps
// gives 100 / 10 = 10. One step or fewer returns early, which also keeps the divisor from being
// zero. An empty unit adds no trailing space.
QString stepSizeHint(const SweepRange& range, int decimals, const QString& unit) {
  if (range.steps <= 1) return QStringLiteral("Step size: single point");
  const double step = (range.max - range.min) / (range.steps - 1);
  const QString text = QStringLiteral("Step size: ") + qs(formatFixedShown(step, decimals));
  return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

// --- ActionButton ---------------------------------------------------------------------

ActionButton::ActionButton(Kind kind, const QString& text, std::optional<IconGlyph> icon, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), icon_(icon), spin_(new QTimer(this)) {
  // The spinner timer is only configured here; setSpinning starts it. Each tick turns the arc by
  // 12 degrees, so a full turn takes 30 ticks of 30 ms, about 0.9 seconds, and the modulo keeps
  // the phase below 360.
  setText(text);
  setFont(AppFonts::sans(14, 600));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  spin_->setInterval(30);
  connect(spin_, &QTimer::timeout, this, [this] {
    spinPhase_ = (spinPhase_ + 12) % 360;
    update();
  });
}

// The early return keeps repeated calls harmless, which matters because DrivePage calls this on
// every refresh. updateGeometry is needed as well as update, since the spinner takes 16 pixels
// where an icon takes 18 and a button without an icon takes none, so the size hint changes.
void ActionButton::setSpinning(bool spinning) {
  if (spinning_ == spinning) return;
  spinning_ = spinning;
  if (spinning) {
    spin_->start();
  } else {
    spin_->stop();
  }
  updateGeometry();
  update();
}

// Adds side padding, the icon or spinner with an 8 pixel gap, and the text. A filled button with
// an icon and 50 pixels of text asks for 40 + 26 + 50 = 116 pixels, and 114 while spinning.
// paintEvent uses the same 16, 18 and 8, so change them in both places.
QSize ActionButton::sizeHint() const {
  const QFontMetricsF fm(font());
  const bool hasIcon = spinning_ || icon_;
  const double w =
      (kind_ == Kind::text ? 24 : 40) + (hasIcon ? (spinning_ ? 16 : 18) + 8 : 0) + fm.horizontalAdvance(text());
  return {static_cast<int>(std::ceil(w)), 44};
}

// Lets a layout squeeze the button to half its preferred width before it refuses to shrink
// further; the height stays at 44.
QSize ActionButton::minimumSizeHint() const { return {static_cast<int>(sizeHint().width() * 0.5), 44}; }

void ActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Insetting by half a pixel puts the one-pixel border on pixel centres, so it is drawn sharp and
  // stays inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool on = isEnabled();
  QColor fg;
  switch (kind_) {
    case Kind::filled: {
      const QColor fill = on ? AppColors::accent() : withOpacity(AppColors::palette().text, 0.12);
      p.setPen(Qt::NoPen);
      p.setBrush(isDown() ? fill.darker(110) : fill);
      p.drawRoundedRect(r, 2, 2);
      fg = on ? QColor(Qt::white) : withOpacity(AppColors::palette().text, 0.38);
      break;
    }
    case Kind::outlined:
      p.setPen(QPen(hasFocus() ? AppColors::accent() : AppColors::stroke(), 1));
      p.setBrush(isDown() ? withOpacity(AppColors::palette().accent, 0.12) : Qt::transparent);
      p.drawRoundedRect(r, 2, 2);
      fg = on ? AppColors::accent() : withOpacity(AppColors::palette().text, 0.38);
      break;
    case Kind::text:
      if (isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(AppColors::palette().accent, 0.12));
        p.drawRoundedRect(r, 2, 2);
      }
      fg = on ? AppColors::accent() : withOpacity(AppColors::palette().text, 0.38);
      break;
  }
  // The filled kind has no border to recolour, so keyboard focus is shown by a separate ring drawn
  // just inside the fill. The outlined kind recolours its border and the text kind shows its
  // tinted background instead.
  if (kind_ == Kind::filled && hasFocus()) {
    p.setPen(QPen(AppColors::text(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
  }
  // The icon and text are centred as one group: total is their joint width and x is the running
  // left edge. With a width of 200, an 18 pixel icon and 50 pixels of text, total is 76, the icon
  // starts at 62 and the text at 88. A spinner replaces the icon while it is active.
  const QFontMetricsF fm(font());
  const double textW = fm.horizontalAdvance(text());
  const double iconW = spinning_ ? 16 : icon_ ? 18 : 0;
  const double total = textW + (iconW > 0 ? iconW + 8 : 0);
  double x = (width() - total) / 2;
  const double cy = height() / 2.0;
  if (spinning_) {
    // A white circular spinner, 16 x 16, stroke 2.
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise, so the negated phase
    // makes the spinner turn clockwise and 270 * 16 leaves a quarter of the circle open. The 14
    // pixel rectangle plus half of the 2 pixel pen on each side fills 16 pixels.
    p.drawArc(QRectF(x + 1, cy - 7, 14, 14), -spinPhase_ * 16, 270 * 16);
    x += 16 + 8;
  } else if (icon_) {
    paintIconGlyph(p, *icon_, QRectF(x, cy - 9, 18, 18), fg);
    x += 18 + 8;
  }
  p.setPen(fg);
  p.setFont(font());
  p.drawText(QRectF(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- LinearProgress -------------------------------------------------------------------

LinearProgress::LinearProgress(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  // The phase runs from 0 to 198 in steps of 2, so one trip across and back takes 100 ticks, about
  // 3 seconds. The timer runs only while there is no value and the bar is visible; setValue,
  // showEvent and hideEvent keep that rule together.
  setFixedHeight(4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timer_->setInterval(30);
  connect(timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 2) % 200;
    update();
  });
}

// A number gives a fixed bar, and nullopt gives the endless sweep. For a hidden bar the timer is
// left alone here, since showEvent starts it when the bar appears.
void LinearProgress::setValue(std::optional<double> value) {
  value_ = value;
  if (value_) {
    timer_->stop();
  } else if (isVisible()) {
    timer_->start();
  }
  update();
}

void LinearProgress::showEvent(QShowEvent*) {
  if (!value_) timer_->start();
}

void LinearProgress::hideEvent(QHideEvent*) { timer_->stop(); }

void LinearProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = rect();
  p.fillRect(r, AppColors::stroke());
  if (value_) {
    // A value that is not finite draws an empty bar, because std::clamp alone would pass NaN on to
    // the rectangle's width.
    const double v = std::isfinite(*value_) ? std::clamp(*value_, 0.0, 1.0) : 0.0;
    p.fillRect(QRectF(r.left(), r.top(), r.width() * v, r.height()), AppColors::accent());
  } else {
    // A 40 % bar sweeping across and back.
    const double t = phase_ < 100 ? phase_ / 100.0 : (200 - phase_) / 100.0;
    const double w = r.width() * 0.4;
    p.fillRect(QRectF(r.left() + (r.width() - w) * t, r.top(), w, r.height()), AppColors::accent());
  }
}

// --- CancelSweepDialog ----------------------------------------------------------------

CancelSweepDialog::CancelSweepDialog(QWidget* window, std::function<void(bool)> onAnswer)
    : QWidget(window), answer_(std::move(onAnswer)) {
  // The dialog is a child of the window that covers it entirely, not a separate top-level window,
  // and it does not block the caller: the result arrives later through onAnswer.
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
  // Watching the window lets the overlay follow its size. place runs after the box has been
  // filled, since it needs the box's size hint. show is needed because a child added to a window
  // that is already visible stays hidden, and raise puts it above its siblings. Taking the focus
  // makes Escape reach keyPressEvent.
  window->installEventFilter(this);
  place();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
}

// Every way out, both buttons, Escape and a press on the barrier, ends here, and answered_ makes
// sure the callback runs at most once. The dialog is hidden before the callback runs. deleteLater
// is required because this can run inside a click signal of one of the dialog's own buttons, and
// deleting the dialog at once would destroy that sender while it is still emitting.
void CancelSweepDialog::answer(bool yes) {
  if (answered_) return;
  answered_ = true;
  hide();
  if (answer_) answer_(yes);
  deleteLater();
}

void CancelSweepDialog::place() {
  QWidget* w = parentWidget();
  if (!w) return;
  setGeometry(w->rect());
  const QSize hint = box_->sizeHint();
  // The box is at least 320 wide but leaves 24 pixels on either side of the window, and the window
  // wins: in one 300 wide, the box gets 252. The inner max keeps the upper bound from going below
  // zero, as std::clamp needs its lower bound not to exceed the upper one.
  const int width = std::clamp(std::max(hint.width(), 320), 0, std::max(0, w->width() - 48));
  // heightForWidth returns -1 when the height does not depend on the width, and the size hint's
  // height is then used.
  const int height = box_->heightForWidth(width) > 0 ? box_->heightForWidth(width) : hint.height();
  box_->setGeometry((w->width() - width) / 2, (w->height() - height) / 2, width, height);
}

// The event is only observed: passing it to the base class lets the window still handle its own
// resize.
bool CancelSweepDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void CancelSweepDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(0x8A000000));
}

// A press on a part of the box that does not handle it, such as a label, travels up to this
// handler too, so the geometry test is what keeps it from closing the dialog.
void CancelSweepDialog::mousePressEvent(QMouseEvent* event) {
  // A click on the barrier, outside the dialog, counts as no.
  if (!box_->geometry().contains(event->position().toPoint())) answer(false);
}

void CancelSweepDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    answer(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- ExportFieldChip ------------------------------------------------------------------------

ExportFieldChip::ExportFieldChip(const QString& label, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
  setText(label);
  setFont(AppFonts::sans(11, 500));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

// The chip does not toggle itself when clicked. The click changes the list of chosen outputs, and
// ExportPage::refresh then calls this, so the check mark follows the stored choice.
void ExportFieldChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QSize ExportFieldChip::sizeHint() const {
  const QFontMetricsF fm(font());
  // The check mark's room is kept when the chip is not selected, so that the
  // chips do not move under the pointer as they are toggled.
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 24 + 18)), 30};
}

void ExportFieldChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hasFocus() ? AppColors::accent() : AppColors::stroke(), 1));
  p.setBrush(selected_ ? withOpacity(AppColors::palette().accent, 0.25) : AppColors::surfaceAlt());
  p.drawRoundedRect(r, 2, 2);
  // The text always starts at 12 + 18 = 30, whether or not the check mark is drawn, and the
  // remaining 12 of the width in sizeHint are the right-hand padding.
  double x = 12;
  if (selected_) {
    QPainterPath check;
    check.moveTo(x + 1, height() / 2.0);
    check.lineTo(x + 5, height() / 2.0 + 4);
    check.lineTo(x + 13, height() / 2.0 - 4.5);
    QPen pen(AppColors::accent(), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(check, pen);
  }
  x += 18;
  p.setPen(AppColors::text());
  p.setFont(font());
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- RangeFields ----------------------------------------------------------------------

RangeFields::RangeFields(const QString& label, const QString& unit, int decimals,
                         std::function<void(SweepRange)> onChanged, QWidget* parent)
    : QWidget(parent), unit_(unit), decimals_(decimals), onChanged_(std::move(onChanged)) {
  // Each field's callback builds a full range from the current range_ with one member replaced and
  // passes it to onChanged_, leaving range_ itself untouched. The new range takes effect here when
  // the owner calls setRange, so the fields and the stored settings have one source. range_ is
  // read at the time of the edit, so the other two members are current.
  auto* l = column(this);
  l->addWidget(textLabel(label, 11, 600, AppColors::textDim()));
  l->addSpacing(4);
  min_ = new NumberField(
      QStringLiteral("Min"), unit, range_.min, [this](double v) { onChanged_(range_.copyWith({.min = v})); }, decimals,
      this);
  max_ = new NumberField(
      QStringLiteral("Max"), unit, range_.max, [this](double v) { onChanged_(range_.copyWith({.max = v})); }, decimals,
      this);
  steps_ = new NumberField(
      QStringLiteral("Steps"), QString(), range_.steps,
      [this](double v) { onChanged_(range_.copyWith({.steps = sweepStepsFromInput(v)})); }, 0, this);
  hint_ = textLabel(QString(), 10, 400, AppColors::textDim());
  l->addWidget(min_);
  l->addWidget(max_);
  l->addWidget(steps_);
  l->addWidget(hint_);
  l->addSpacing(6);
  setRange(range_);
}

// range_ has to be stored because the next edit starts from it. The hint is worked out again here,
// so it follows a change of any of the three values.
void RangeFields::setRange(const SweepRange& range) {
  range_ = range;
  min_->setValue(range.min);
  max_->setValue(range.max);
  steps_->setValue(range.steps);
  hint_->setText(stepSizeHint(range, decimals_, unit_));
}

// --- DrivePage ------------------------------------------------------------------------

DrivePage::DrivePage(AppState& state, std::function<void()> onSolve, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), state_(state) {
  // Builds the whole form once; later changes only update it through refresh. Each control is
  // given its starting value from the configuration and a callback that passes its one changed
  // member to edit, so controls never overwrite each other's settings.
  auto* content = new QWidget;
  auto* list = column(content, {14, 10, 14, 24});
  list->setAlignment(Qt::AlignTop);
  const PerformanceConfig& c = state_.performance.performanceConfigProvider.value();

  // Inverter / PWM.
  {
    auto* body = new QWidget;
    auto* l = column(body);
    pwm_ = new DropdownField<PwmType>(QStringLiteral("PWM type"), c.pwmType,
                                      {{QStringLiteral("Space Vector (SVPWM)"), PwmType::spaceVector},
                                       {QStringLiteral("Sine Triangle (SPWM)"), PwmType::sineTriangle}},
                                      [this](PwmType t) { edit({.pwmType = t}); });
    maxVoltage_ = new ReadoutField(QStringLiteral("Max peak line voltage"), QString());
    note_ = textLabel(QString(), 10, 400, AppColors::textDim());
    note_->setWordWrap(true);
    dcBus_ = new ReadoutField(QStringLiteral("DC bus voltage"), QString());
    margin_ = new NumberField(
        QStringLiteral("DC bus voltage margin"), QStringLiteral("%"), c.dcBusMarginPct,
        [this](double v) { edit({.dcBusMarginPct = v}); }, 0);
    maxDc_ = new NumberField(
        QStringLiteral("Max DC current"), QStringLiteral("A"), c.maxDcCurrentA,
        [this](double v) { edit({.maxDcCurrentA = v}); }, 0);
    l->addWidget(pwm_);
    l->addSpacing(6);
    l->addWidget(maxVoltage_);
    l->addWidget(note_);
    l->addSpacing(6);
    l->addWidget(dcBus_);
    l->addWidget(margin_);
    l->addWidget(maxDc_);
    list->addWidget(new SectionCard(QStringLiteral("Inverter / PWM"),
                                    QStringLiteral("Limits maximum available line voltage"),
                                    IconGlyph::electricalServices, body));
  }
  list->addSpacing(10);
  // Operating quadrant.
  {
    auto* body = new QWidget;
    auto* l = column(body);
    quadrant_ = new SegmentedToggle<QuadrantMode>({{std::nullopt, QStringLiteral("Motor"), QuadrantMode::motor},
                                                   {std::nullopt, QStringLiteral("Generator"), QuadrantMode::generator},
                                                   {std::nullopt, QStringLiteral("Both"), QuadrantMode::both}},
                                                  c.quadrant, [this](QuadrantMode q) { edit({.quadrant = q}); });
    l->addWidget(quadrant_);
    list->addWidget(new SectionCard(QStringLiteral("Operating quadrant"), std::nullopt, IconGlyph::swapVert, body));
  }
  list->addSpacing(10);
  // Control strategy.
  {
    auto* body = new QWidget;
    auto* l = column(body);
    strategy_ = new DropdownField<ControlStrategy>(
        QStringLiteral("Strategy"), c.strategy,
        {{QStringLiteral("MTPA"), ControlStrategy::mtpa},
         {QStringLiteral("Constant phase advance"), ControlStrategy::constantPhaseAdvance},
         {QStringLiteral("Maximum efficiency"), ControlStrategy::maxEfficiency}},
        [this](ControlStrategy s) { edit({.strategy = s}); });
    advanceGap_ = gap(6);
    advance_ = new NumberField(
        QStringLiteral("Phase advance"), QStringLiteral("elec\u00b0"), c.constantPhaseAdvanceDeg,
        [this](double v) { edit({.constantPhaseAdvanceDeg = v}); }, 1);
    l->addWidget(strategy_);
    l->addWidget(advanceGap_);
    l->addWidget(advance_);
    list->addWidget(new SectionCard(QStringLiteral("Control strategy"), std::nullopt, IconGlyph::tune, body));
  }
  list->addSpacing(10);
  // Current sweep.
  {
    auto* body = new QWidget;
    auto* l = column(body);
    sweepMode_ = new SegmentedToggle<SweepCurrentMode>(
        {{std::nullopt, QStringLiteral("Peak / \u03b2"), SweepCurrentMode::peakPhaseAdvance},
         {std::nullopt, QStringLiteral("Id / Iq"), SweepCurrentMode::idIq}},
        c.sweepMode, [this](SweepCurrentMode m) { edit({.sweepMode = m}); });
    const QString deg = QStringLiteral("elec\u00b0");
    peak_ = new RangeFields(QStringLiteral("Peak current"), QStringLiteral("A"), 1,
                            [this](SweepRange r) { edit({.peakCurrentRange = r}); });
    beta_ = new RangeFields(QStringLiteral("Phase advance"), deg, 1,
                            [this](SweepRange r) { edit({.phaseAdvanceRange = r}); });
    id_ = new RangeFields(QStringLiteral("Id"), QStringLiteral("A"), 1, [this](SweepRange r) { edit({.idRange = r}); });
    iq_ = new RangeFields(QStringLiteral("Iq"), QStringLiteral("A"), 1, [this](SweepRange r) { edit({.iqRange = r}); });
    l->addWidget(sweepMode_);
    l->addSpacing(8);
    for (QWidget* w : {static_cast<QWidget*>(peak_), static_cast<QWidget*>(beta_), static_cast<QWidget*>(id_),
                       static_cast<QWidget*>(iq_)})
      l->addWidget(w);
    list->addWidget(new SectionCard(QStringLiteral("Current sweep"), std::nullopt, IconGlyph::linearScale, body));
  }
  list->addSpacing(10);
  // Speed sweep.
  {
    auto* body = new QWidget;
    auto* l = column(body);
    speed_ = new RangeFields(QStringLiteral("Rotor speed"), QStringLiteral("rpm"), 0,
                             [this](SweepRange r) { edit({.speedRange = r}); });
    l->addWidget(speed_);
    list->addWidget(new SectionCard(QStringLiteral("Speed sweep"), std::nullopt, IconGlyph::speed, body));
  }
  list->addSpacing(12);
  points_ = new ReadoutField(QStringLiteral("Sweep points (before pre-filter)"), QString());
  list->addWidget(points_);

  // The progress bar and counts share one parent so that refresh can show or hide them, with their
  // spacing, in a single call.
  runningBox_ = new QWidget;
  {
    auto* l = column(runningBox_);
    l->addSpacing(8);
    progress_ = new LinearProgress;
    progress_->setValue(0.0);
    l->addWidget(progress_);
    l->addSpacing(4);
    counts_ = textLabel(QString(), 11, 400, AppColors::textDim());
    l->addWidget(counts_);
  }
  list->addWidget(runningBox_);
  outcome_ = textLabel(QString(), 11, 400, AppColors::textDim());
  outcome_->setWordWrap(true);
  outcome_->setContentsMargins(0, 8, 0, 0);
  list->addWidget(outcome_);

  list->addSpacing(16);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  cancel_ = new ActionButton(ActionButton::Kind::outlined, QStringLiteral("Cancel"), IconGlyph::stopRounded);
  cancelGap_ = new QWidget;
  cancelGap_->setFixedWidth(8);
  solve_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Solve"), IconGlyph::playRounded);
  // The Ignored policy drops the buttons' own width hints, so the stretch factors alone divide the
  // row. With 308 pixels and the 8 pixel gap, Cancel gets 100 and Solve 200, and the longer text
  // while solving does not shift that split. When Cancel and the gap are hidden, Solve takes the
  // full row.
  cancel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  solve_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->addWidget(cancel_, 1);
  row->addWidget(cancelGap_);
  row->addWidget(solve_, 2);
  list->addLayout(row);
  list->addSpacing(24);
  list->addStretch(1);
  connect(solve_, &QAbstractButton::clicked, this, [onSolve] { onSolve(); });
  connect(cancel_, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });

  scroll_ = scrollingList(content, this);
  column(this)->addWidget(scroll_);

  // These are the cells that refresh reads, so a change made elsewhere, such as to the DC bus
  // voltage, the geometry or the winding, also updates this page. A new cell read in refresh has
  // to be added here, or the page will show old values. The direct call afterwards sets the first
  // texts and visibility.
  PerformanceState& perf = state_.performance;
  for (Cell* cell : std::initializer_list<Cell*>{&perf.performanceConfigProvider, &state_.operatingProvider,
                                                 &perf.performancePointCountProvider, &perf.performanceRunProvider,
                                                 &state_.geometryProvider, &state_.windingLayoutProvider})
    connect(cell, &Cell::changed, this, &DrivePage::refresh);
  refresh();
}

// Copies the current configuration with only the given members replaced and stores it in the cell.
// The controls are not touched here; they follow when the cell's change signal runs refresh.
void DrivePage::edit(const PerformanceConfigChanges& change) {
  PerformanceConfigNotifier& cell = state_.performance.performanceConfigProvider;
  cell.set(cell.value().copyWith(change));
}

// Writes the complete state into every control rather than tracking what changed, so it can be
// called after any change and in any order of changes.
void DrivePage::refresh() {
  const PerformanceConfig& c = state_.performance.performanceConfigProvider.value();
  const double vdc = state_.operatingProvider.value().dcBusVoltageV;
  pwm_->setValue(c.pwmType);
  maxVoltage_->setValue(qs(formatFixedShown(c.maxPeakLineVoltageV(vdc), 0)) + QStringLiteral(" V"));
  note_->setText(qs(PwmTypeApi::voltageNote(c.pwmType)));
  dcBus_->setValue(qs(formatFixedShown(vdc, 0)) + QStringLiteral(" V"));
  margin_->setValue(c.dcBusMarginPct);
  maxDc_->setValue(c.maxDcCurrentA);
  quadrant_->setValue(c.quadrant);
  strategy_->setValue(c.strategy);
  // Constant phase advance overrides the sweep mode: the mode toggle and the phase advance range
  // are hidden and the peak current range is shown, even if the stored mode is Id / Iq. Under the
  // other strategies the mode picks either peak current with phase advance, or Id with Iq. Hidden
  // fields still receive their values, so they are current when shown again.
  const bool constantAdvance = c.strategy == ControlStrategy::constantPhaseAdvance;
  advanceGap_->setVisible(constantAdvance);
  advance_->setVisible(constantAdvance);
  advance_->setValue(c.constantPhaseAdvanceDeg);
  sweepMode_->setVisible(!constantAdvance);
  sweepMode_->setValue(c.sweepMode);
  const bool peakMode = constantAdvance || c.sweepMode == SweepCurrentMode::peakPhaseAdvance;
  peak_->setVisible(peakMode);
  beta_->setVisible(peakMode && !constantAdvance);
  id_->setVisible(!peakMode);
  iq_->setVisible(!peakMode);
  peak_->setRange(c.peakCurrentRange);
  beta_->setRange(c.phaseAdvanceRange);
  id_->setRange(c.idRange);
  iq_->setRange(c.iqRange);
  speed_->setRange(c.speedRange);
  points_->setValue(QString::number(state_.performance.performancePointCountProvider.value()));

  const PerformanceRunState& run = state_.performance.performanceRunProvider.value();
  const bool running = run.phase == PerfRunPhase::running;
  runningBox_->setVisible(running);
  progress_->setValue(run.progress);
  counts_->setText(performanceProgressText(run));
  // The outcome line is for a run that ended without finishing: a cancelled one in the dim colour,
  // a failed one in the danger colour. A failure without a message, like the idle, running and
  // finished phases, leaves the line hidden.
  if (run.phase == PerfRunPhase::cancelled) {
    outcome_->setText(kSolveCancelledText);
    setLabelColor(outcome_, AppColors::textDim());
    outcome_->setVisible(true);
  } else if (run.phase == PerfRunPhase::error && run.error) {
    outcome_->setText(*run.error);
    setLabelColor(outcome_, AppColors::danger());
    outcome_->setVisible(true);
  } else {
    outcome_->setVisible(false);
  }
  cancel_->setVisible(running);
  cancelGap_->setVisible(running);
  solve_->setSpinning(running);
  solve_->setText(running ? QStringLiteral("Solving\u2026") : QStringLiteral("Solve"));
  // Solve needs a geometry without a validation error, a feasible winding layout and no sweep in
  // progress. Disabling it while running also keeps the spinner button from starting a second
  // sweep.
  const bool valid = !state_.geometryProvider.value().validationError().has_value();
  const bool feasible = state_.windingLayoutProvider.value().feasible;
  solve_->setEnabled(valid && feasible && !running);
}

// --- ResultPage -----------------------------------------------------------------------

ResultPage::ResultPage(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  // The dropdown writes the chosen output to its cell, and the change signal connected at the end
  // redraws with the stored points_. Switching the output therefore needs no new sweep and no call
  // from PerformanceScreen.
  auto* l = column(this);
  std::vector<DropdownOption<PerformanceMapField>> options;
  for (PerformanceMapField f : kAllPerformanceMapFields) options.push_back({mapFieldText(f), f});
  output_ = new DropdownField<PerformanceMapField>(
      QStringLiteral("Output"), state_.performance.performanceMapFieldProvider.value(), std::move(options),
      [this](PerformanceMapField f) { state_.performance.performanceMapFieldProvider.set(f); });
  auto* top = new QWidget;
  column(top, {16, 12, 16, 0})->addWidget(output_);
  l->addWidget(top);
  caption_ = textLabel(QString(), 11, 400, AppColors::textDim());
  caption_->setContentsMargins(16, 4, 16, 4);
  l->addWidget(caption_);
  auto* frame = new QWidget;
  auto* box = new DecoratedBox([] { return AppDecor::brandMark(12); });
  map_ = new ContourMap;
  map_->setClipRadius(12);
  column(box, {1, 1, 1, 1})->addWidget(map_);
  column(frame, {12, 4, 12, 12})->addWidget(box);
  l->addWidget(frame, 1);
  connect(&state_.performance.performanceMapFieldProvider, &Cell::changed, this, [this] { refresh(points_); });
}

// Runs for new points and for a new output alike. points_ is kept so that a change of output can
// redraw the same map. The caption appears for finished and cancelled runs only, while the map
// widget gets its data in every phase.
void ResultPage::refresh(const MapPointList& map) {
  points_ = map;
  const PerformanceMapField field = state_.performance.performanceMapFieldProvider.value();
  output_->setValue(field);
  const PerformanceRunState& run = state_.performance.performanceRunProvider.value();
  const bool shown = run.phase == PerfRunPhase::done || run.phase == PerfRunPhase::cancelled;
  caption_->setVisible(shown);
  caption_->setText(performanceMapCaption(run));
  map_->setData(map, field, qs(PerformanceMapFieldApi::unit(field)));
}

// --- ExportPage -----------------------------------------------------------------------

ExportPage::ExportPage(AppState& state, QWidget* parent)
    : QWidget(parent), state_(state), render_(&renderContourMapPng) {
  // column_ is the fixed outer layout, and content_ inside it is what rebuild replaces. Changes to
  // the chosen outputs come back through refresh with the map already held.
  auto* content = new QWidget;
  column_ = column(content, {14, 10, 14, 24});
  column_->setAlignment(Qt::AlignTop);
  column(this)->addWidget(scrollingList(content, this));
  connect(&state_.performance.performanceExportFieldsProvider, &Cell::changed, this, [this] { refresh(map_); });
  rebuild();
}

// Creates the page's content anew, because the card takes its subtitle when it is constructed.
// Deleting content_ destroys all its children, so chips_ must be cleared with it, and the button
// and bar pointers are assigned again below. It must not run while one of these buttons is
// emitting its click, which would delete the sender; refresh keeps to that by rebuilding only when
// the subtitle changes, and neither a chip click nor the start of an export changes it.
void ExportPage::rebuild() {
  if (content_) {
    column_->removeWidget(content_);
    delete content_;
    chips_.clear();
  }
  content_ = new QWidget;
  auto* l = column(content_);
  l->setAlignment(Qt::AlignTop);
  auto* body = new QWidget;
  auto* b = column(body);
  auto* choice = new QHBoxLayout;
  choice->setSpacing(4);
  all_ = new ActionButton(ActionButton::Kind::text, QStringLiteral("All"), std::nullopt);
  none_ = new ActionButton(ActionButton::Kind::text, QStringLiteral("None"), std::nullopt);
  choice->addWidget(all_);
  choice->addWidget(none_);
  choice->addStretch(1);
  b->addLayout(choice);
  auto* chipBox = new ChipBox;
  FlowLayout* flow = chipBox->flow();
  const PerformanceMapFieldList& chosen = state_.performance.performanceExportFieldsProvider.value();
  // Chips are added in the order of kAllPerformanceMapFields, and refresh relies on that when it
  // pairs chips_[k] with the k-th field.
  for (PerformanceMapField f : kAllPerformanceMapFields) {
    const bool on = std::find(chosen.begin(), chosen.end(), f) != chosen.end();
    auto* chip = new ExportFieldChip(qs(PerformanceMapFieldApi::label(f)), on, chipBox);
    flow->addWidget(chip);
    chips_.push_back(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, f] {
      // Works on a copy of the list and stores the result, so the change signal fires for the
      // cell's new value. A field chosen again goes to the end: from A, B, C, clicking A twice
      // gives B, C, A. The list is passed to the exports in that order.
      StateCell<PerformanceMapFieldList>& cell = state_.performance.performanceExportFieldsProvider;
      PerformanceMapFieldList next = cell.value();
      const auto it = std::find(next.begin(), next.end(), f);
      if (it == next.end()) {
        next.push_back(f);
      } else {
        next.erase(it);
      }
      cell.set(std::move(next));
    });
  }
  b->addWidget(chipBox);
  connect(all_, &QAbstractButton::clicked, this,
          [this] { state_.performance.performanceExportFieldsProvider.set(allFields()); });
  connect(none_, &QAbstractButton::clicked, this,
          [this] { state_.performance.performanceExportFieldsProvider.set({}); });
  l->addWidget(new SectionCard(QStringLiteral("Export outputs"), subtitle_, IconGlyph::download, body));
  l->addSpacing(12);
  csv_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Export CSV"), IconGlyph::tableChart);
  l->addWidget(csv_);
  l->addSpacing(8);
  images_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Export map images"), IconGlyph::image);
  l->addWidget(images_);
  busyGap_ = gap(12);
  l->addWidget(busyGap_);
  // No value is set, so the bar sweeps back and forth, as an export here reports no fraction done.
  busyBar_ = new LinearProgress;
  busyBar_->setValue(std::nullopt);
  l->addWidget(busyBar_);
  l->addStretch(1);
  column_->addWidget(content_);
  // The map and the fields as they are when the button is pressed.
  connect(csv_, &QAbstractButton::clicked, this,
          [this] { exportCsv(map_, state_.performance.performanceExportFieldsProvider.value()); });
  connect(images_, &QAbstractButton::clicked, this,
          [this] { exportMaps(map_, state_.performance.performanceExportFieldsProvider.value()); });
}

// The content is rebuilt only when the subtitle differs, that is, when the number of points
// changes or a map appears or vanishes. A new map of the same size needs just the new map_,
// because the export buttons read map_ when pressed. The chips, buttons and busy bar are set
// afterwards, since a rebuild has replaced them.
void ExportPage::refresh(const MapPointList& map) {
  map_ = map;
  const bool hasMap = map_ && !map_->empty();
  const QString subtitle = hasMap ? QStringLiteral("%1 map points").arg(static_cast<qulonglong>(map_->size()))
                                  : QStringLiteral("Run Solve on Drive first");
  if (subtitle != subtitle_ || !content_) {
    subtitle_ = subtitle;
    rebuild();
  }
  const PerformanceMapFieldList& chosen = state_.performance.performanceExportFieldsProvider.value();
  for (std::size_t k = 0; k < chips_.size(); ++k)
    chips_[k]->setSelected(std::find(chosen.begin(), chosen.end(), kAllPerformanceMapFields[k]) != chosen.end());
  // Exporting needs at least one map point, at least one chosen output and no export in progress.
  // A null map and an empty one count the same.
  const bool enabled = hasMap && !chosen.empty() && !busy_;
  csv_->setEnabled(enabled);
  images_->setEnabled(enabled);
  busyGap_->setVisible(busy_);
  busyBar_->setVisible(busy_);
}

// Goes through refresh so that the buttons and the bar follow the flag. Every path out of an
// export has to call this with false, or both buttons stay disabled.
void ExportPage::setBusy(bool busy) {
  busy_ = busy;
  refresh(map_);
}

// The points and fields are taken by value, so a sweep or a chip click during the export does not
// alter what is written. The points are a shared pointer, so only the pointer is copied.
void ExportPage::exportCsv(MapPointList points, PerformanceMapFieldList fields) {
  if (busy_ || !points) return;
  setBusy(true);
  // Both are captured for the callback, which may run after the page is gone: the QPointer then
  // reads null and the callback leaves without touching the page. A count of zero shows no message
  // but still ends the busy state.
  const SnackBarMessenger messenger = SnackBar::of(this);
  QPointer<ExportPage> self(this);
  try {
    const std::string text = exportPerformanceMapCsv(*points, fields);
    state_.cloud.projectServiceProvider.shareBytes(QStringLiteral("performance_map.csv"), csvBytes(text),
                                                   QStringLiteral("text/csv"), [self, messenger](Outcome<int> written) {
                                                     if (!self) return;
                                                     if (!written.ok()) {
                                                       messenger.show(written.errorText());
                                                     } else if (written.value() > 0) {
                                                       messenger.show(QStringLiteral("CSV exported"));
                                                     }
                                                     self->setBusy(false);
                                                   });
  } catch (const std::exception& e) {
    messenger.show(QString::fromUtf8(e.what()));
    setBusy(false);
  }
}

// Sets the busy flag once for the whole chain of renderNext calls. It is cleared either when an
// image fails to render or when the finished batch has been handled.
void ExportPage::exportMaps(MapPointList points, PerformanceMapFieldList fields) {
  if (busy_ || !points) return;
  setBusy(true);
  renderNext(std::move(points), std::move(fields), 0, {});
}

// Renders the image at index, then schedules itself with index + 1 and the items so far; once
// index reaches the number of fields, it shares them all in one go. With three fields, calls 0, 1
// and 2 each render one and call 3 shares. A render failure shows the message and drops the images
// already made, so a partial set is not written.
void ExportPage::renderNext(MapPointList points, PerformanceMapFieldList fields, std::size_t index,
                            std::vector<ExportItem> items) {
  const SnackBarMessenger messenger = SnackBar::of(this);
  if (index < fields.size()) {
    // One image per turn of the event loop, so the page keeps drawing.
    try {
      const PerformanceMapField f = fields[index];
      items.push_back({render_(f, points), QStringLiteral("image/png"),
                       QStringLiteral("map_") + qs(PerformanceMapFieldApi::key(f)) + QStringLiteral(".png")});
    } catch (const std::exception& e) {
      messenger.show(QString::fromUtf8(e.what()));
      setBusy(false);
      return;
    }
    QPointer<ExportPage> self(this);
    // The lambda owns its copies, as this call's locals are gone when it runs, and it is mutable
    // so that they can be moved on into the next step. Giving the page as the timer's context
    // means that the step is not run once the page is destroyed.
    QTimer::singleShot(0, this, [self, points, fields, index, items]() mutable {
      if (self) self->renderNext(std::move(points), std::move(fields), index + 1, std::move(items));
    });
    return;
  }
  QPointer<ExportPage> self(this);
  state_.cloud.projectServiceProvider.shareMultiple(std::move(items), [self, messenger](Outcome<int> written) {
    if (!self) return;
    if (!written.ok()) {
      messenger.show(written.errorText());
    } else if (written.value() > 0) {
      messenger.show(QStringLiteral("%1 map images exported").arg(written.value()));
    }
    self->setBusy(false);
  });
}

// --- PerformanceScreen ----------------------------------------------------------------

PerformanceScreen::PerformanceScreen(AppState& state, QWidget* parent)
    : QWidget(parent), state_(state), map_(std::make_shared<const std::vector<PerformanceMapPoint>>()) {
  // map_ starts as an empty list rather than null, and the run's points are then copied in, so a
  // screen opened after a sweep shows its result at once. lastPhase_ takes the present phase
  // before the signal is connected, so a run that is already done does not count as newly finished
  // and the Drive page stays in front.
  setObjectName(QStringLiteral("performanceScreen"));
  auto* l = column(this);
  toggle_ = new SegmentedToggle<PerformancePage>({{std::nullopt, QStringLiteral("Drive"), PerformancePage::drive},
                                                  {std::nullopt, QStringLiteral("Map"), PerformancePage::result},
                                                  {std::nullopt, QStringLiteral("Export"), PerformancePage::export_}},
                                                 page_, [this](PerformancePage p) { setPage(p); });
  auto* top = new QWidget;
  column(top, {16, 12, 16, 0})->addWidget(toggle_);
  l->addWidget(top);
  auto* stack = new QStackedWidget;
  pages_ = stack;
  drive_ = new DrivePage(
      state_, [this] { state_.performance.performanceRunProvider.solve(); }, [this] { confirmCancel(); });
  result_ = new ResultPage(state_);
  export_ = new ExportPage(state_);
  // setPage uses the enumerator's value as the stack index, so the pages must be added in the
  // order of PerformancePage.
  stack->addWidget(drive_);
  stack->addWidget(result_);
  stack->addWidget(export_);
  l->addWidget(stack, 1);

  const PerformanceRunState& run = state_.performance.performanceRunProvider.value();
  lastPhase_ = run.phase;
  map_ = std::make_shared<const std::vector<PerformanceMapPoint>>(run.map);
  result_->refresh(map_);
  export_->refresh(map_);
  connect(&state_.performance.performanceRunProvider, &Cell::changed, this, &PerformanceScreen::runStateChanged);
}

// Serves both the user's click on the toggle and the automatic switch after a sweep, which is why
// it also sets the toggle.
void PerformanceScreen::setPage(PerformancePage page) {
  page_ = page;
  toggle_->setValue(page);
  pages_->setCurrentIndex(static_cast<int>(page));
}

void PerformanceScreen::runStateChanged() {
  const PerformanceRunState& run = state_.performance.performanceRunProvider.value();
  // The points are copied only when they differ from the ones held, so a change that concerns just
  // progress or phase passes on the same shared list. The old list is never altered in place: an
  // export that still holds it keeps its data.
  if (!map_ || *map_ != run.map) map_ = std::make_shared<const std::vector<PerformanceMapPoint>>(run.map);
  const PerfRunPhase previous = lastPhase_;
  lastPhase_ = run.phase;
  result_->refresh(map_);
  export_->refresh(map_);
  // Moves to the map only on the step into done. Later signals in the same phase leave the page
  // alone, so a user who has gone on to Export is not pulled back, and a cancelled or failed run
  // does not switch pages.
  if (run.phase == PerfRunPhase::done && previous != PerfRunPhase::done) setPage(PerformancePage::result);
}

void PerformanceScreen::confirmCancel() {
  if (cancelDialog()) return;  // one question at a time
  // The dialog is a child of the window, not of this screen, so it covers everything and can
  // outlive the screen; the QPointer is what makes that case harmless.
  QPointer<PerformanceScreen> self(this);
  dialog_ = new CancelSweepDialog(window(), [self](bool yes) {
    // A dismissed dialog counts as no; a screen that has gone does nothing.
    if (yes && self) self->state_.performance.performanceRunProvider.cancel();
  });
}

}  // namespace corvane
