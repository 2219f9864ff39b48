/*
 * Draws the form's controls and runs the editing of a number. A NumberField shows its value in a
 * NumberBox, which asks for the text at each paint; a tap or an activation key opens a
 * NumberEditorSheet over the window. The sheet's validator strips characters as they are typed,
 * submit() parses the text, and the result travels through onClosed to the field's onChanged_. The
 * field shows a new value once setValue is called. In SegmentedToggleBase, clicks and keys end in
 * activated(), while setSelectedIndex moves the selection with a short cross-fade.
 */
#include "widgets/forms/inputs.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

constexpr double kRowLabelPx = 13.5;

bool isActivationKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A form row: the label over the free width, the control on the right.
QHBoxLayout* formRow(QWidget* row, QLabel* label, int verticalInset) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, verticalInset, 0, verticalInset);
  layout->setSpacing(8);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The stretch of 1 gives the label the free width; controls added later with stretch 0 keep
  // their own size.
  layout->addWidget(label, 1);
  return layout;
}

// The tappable value box of a NumberField.
class NumberBox : public QWidget {
 public:
  NumberBox(std::function<QString()> text, QString unit, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), unit_(std::move(unit)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("numberBox"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(kNarrowest);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // The width is the one fitText last fixed; the height is one text line with 9 px above and
  // below.
  QSize sizeHint() const override {
    const QFontMetrics fm(valueFont());
    return QSize(width(), 2 * 9 + fm.height());
  }
  // Wide enough for `widest` beside the unit, never narrower than the
  // form's usual 96 px.
  void fitText(const QString& widest) {
    // Whatever the digits are: each one in turn stands for all of them.
    int w = kNarrowest;
    for (char d = '0'; d <= '9'; ++d) {
      QString t = widest;
      // Digits can differ in width, so the text is measured ten times: "-250.0" is tried as
      // "-000.0" up to "-999.9", and the widest result counts. Sign and separator stay as they
      // are.
      for (QChar& c : t)
        if (c.isDigit()) c = QLatin1Char(d);
      w = qMax(w, widthFor(t));
    }
    setFixedWidth(w);
  }
  // The room the value text has inside the box as it is now.
  double textRoom() const {
    const QMargins pad = decoration().effectivePadding();
    double room = width() - pad.left() - pad.right();
    if (!unit_.isEmpty()) room -= unitWidth() + kUnitGap;
    return room;
  }
  static QFont valueFont() { return AppFonts::sans(13.5, 600); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const InputDecoration deco = decoration();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? deco.focusedBorder : deco.border, 1));
    p.setBrush(deco.fill);
    p.drawRoundedRect(box, deco.radius, deco.radius);
    const QMargins pad = deco.effectivePadding();
    QRectF inner = QRectF(rect()).adjusted(pad.left(), 0, -pad.right(), 0);
    if (!unit_.isEmpty()) {
      const QFont sf = AppFonts::sans(deco.suffixSize);
      p.setFont(sf);
      p.setPen(deco.suffixColor);
      const double w = QFontMetricsF(sf).horizontalAdvance(unit_);
      p.drawText(QRectF(inner.right() - w, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignRight, unit_);
      // The unit is drawn first and its width and gap are cut from the right, so the number ends
      // just before it.
      inner.setRight(inner.right() - w - kUnitGap);
    }
    p.setFont(valueFont());
    p.setPen(AppColors::accent2());
    // Eliding on the left keeps the last digits in place beside the unit when the text is too
    // long.
    const QString t = p.fontMetrics().elidedText(text_(), Qt::ElideLeft, static_cast<int>(inner.width()));
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, t);
  }
  // Accepting the press keeps it from going on to the parent and makes this box receive the
  // release, where the tap is decided.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Releasing outside the box cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (isActivationKey(e) && onTap_) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  static constexpr int kNarrowest = 96;
  static constexpr int kUnitGap = 4;
  // Built anew at each use, so paint and measurements follow the theme in force.
  InputDecoration decoration() const { return AppTheme::inputDecoration({}, unit_, true, QMargins(10, 9, 10, 9)); }
  double unitWidth() const {
    return unit_.isEmpty() ? 0 : QFontMetricsF(AppFonts::sans(decoration().suffixSize)).horizontalAdvance(unit_);
  }
  int widthFor(const QString& text) const {
    const QMargins pad = decoration().effectivePadding();
    double w = pad.left() + pad.right() + QFontMetricsF(valueFont()).horizontalAdvance(text);
    if (!unit_.isEmpty()) w += unitWidth() + kUnitGap;
    // Rounded up before adding the outline's 2 px, since rounding down could leave the text a
    // fraction short and elide it.
    return static_cast<int>(std::ceil(w)) + 2;  // the outline
  }

  std::function<QString()> text_;
  QString unit_;
  std::function<void()> onTap_;
};

}  // namespace

namespace {

// What is wrong with a number text, in the order the editor reports it.
enum class NumberTextFault { none, empty, otherCharacter, misplacedMinus, twoSeparators, noDigits };

// The sign, digits and first fault of a number text. When a fault is set, the other members may be
// only partly filled and should not be read.
struct ScannedNumber {
  NumberTextFault fault = NumberTextFault::none;
  bool negative = false;
  // True when a digit other than 0 stands before the separator; parseNumberText uses it to tell a
  // number too large from one too small.
  bool nonZeroInt = false;
  std::string body;  // digits with "." as the separator, no sign
};

// Reads the text once and sorts out its form without computing a value. Both parseNumberText and
// numberTextRefusal rely on it, so what is refused and the reason given come from the same rules.
// " -3,5 " gives negative and the body "3.5"; "1e5" and "NaN" stop at their first letter.
ScannedNumber scanNumber(const QString& text) {
  ScannedNumber out;
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    out.fault = NumberTextFault::empty;
    return out;
  }
  qsizetype i = 0;
  out.negative = t.at(0) == QLatin1Char('-');
  if (out.negative) ++i;
  std::size_t digits = 0, separators = 0;
  bool minusInside = false;
  for (qsizetype k = i; k < t.size(); ++k) {
    const QChar c = t.at(k);
    // Compared against 0 to 9 rather than with isDigit(), which also accepts other scripts' digits
    // that from_chars cannot read.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      ++digits;
      if (separators == 0 && c != QLatin1Char('0')) out.nonZeroInt = true;
      out.body.push_back(static_cast<char>(c.unicode()));
    } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      ++separators;
      out.body.push_back('.');
    } else if (c == QLatin1Char('-')) {
      // Only noted, not returned at once, so a stray character further on still takes precedence:
      // "1-2x" reports the x, "1-2" the minus.
      minusInside = true;
    } else {
      out.fault = NumberTextFault::otherCharacter;  // a blank inside, a letter, a plus sign
      return out;
    }
  }
  if (minusInside)
    out.fault = NumberTextFault::misplacedMinus;
  else if (separators > 1)
    out.fault = NumberTextFault::twoSeparators;
  else if (digits == 0)
    out.fault = NumberTextFault::noDigits;
  return out;
}

}  // namespace

// Gives no value for a text scanNumber refuses, and otherwise a double that may be infinite: a
// whole part too large for a double yields infinity with the text's sign. Callers that need a
// finite number must check for that.
std::optional<double> parseNumberText(const QString& text) {
  ScannedNumber n = scanNumber(text);
  if (n.fault != NumberTextFault::none) return std::nullopt;
  // from_chars wants digits before a point and reads the C locale's form only.
  std::string& body = n.body;
  // The body holds at least one digit here, so front() and back() are valid. ",5" has become ".5"
  // and now turns into "0.5"; "5." turns into "5".
  if (body.front() == '.') body.insert(body.begin(), '0');
  if (body.back() == '.') body.pop_back();
  double v = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::fixed);
  // from_chars reports overflow and underflow with the same code and leaves v unchanged. A nonzero
  // whole part can only mean too large; without one the number is too close to zero and becomes 0.
  if (ec == std::errc::result_out_of_range) {
    v = n.nonZeroInt ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  // The sign was kept out of the body, so it is applied last, to infinity as well.
  return n.negative ? -v : v;
}

// Returns an empty string when the scan finds no fault, otherwise the sentence the editor shows
// under the field.
QString numberTextRefusal(const QString& text) {
  switch (scanNumber(text).fault) {
    case NumberTextFault::none:
      return {};
    case NumberTextFault::empty:
    case NumberTextFault::noDigits:
      return QStringLiteral("Type a number.");
    case NumberTextFault::otherCharacter:
      return droppedCharactersNote();
    case NumberTextFault::misplacedMinus:
      return QStringLiteral("A minus sign goes only at the start.");
    case NumberTextFault::twoSeparators:
      return QStringLiteral("A number has one decimal point at most.");
  }
  return {};
}

QString droppedCharactersNote() {
  return QStringLiteral("Only digits, one decimal point or comma and a leading minus.");
}

// Rewrites the input instead of rejecting it, so a pasted "12 mm" leaves "12". It judges
// characters only: "1-2" passes here and is refused on submit.
QValidator::State NumberCharsValidator::validate(QString& input, int& pos) const {
  QString kept;
  kept.reserve(input.size());
  int newPos = pos;
  for (int k = 0; k < input.size(); ++k) {
    const QChar c = input.at(k);
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char(',') ||
        c == QLatin1Char('-')) {
      kept.append(c);
    } else if (k < pos) {
      // Each character dropped before the cursor pulls it back by one: "1a2" with the cursor at 2
      // becomes "12" with the cursor at 1.
      --newPos;
    }
  }
  const bool dropped = kept.size() != input.size();
  input = kept;
  pos = qBound(0, newPos, static_cast<int>(input.size()));
  if (dropped && onDropped_) onDropped_();
  // Always Acceptable, because QLineEdit withholds returnPressed for any other state, and submit()
  // must run on a bad text to show why it is refused.
  return Acceptable;
}

// --- NumberEditorSheet --------------------------------------------------------

NumberEditorSheet::NumberEditorSheet(QWidget* window, const QString& label, const QString& unit, const QString& text)
    : QWidget(window) {
  setObjectName(QStringLiteral("numberEditorSheet"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);

  sheet_ = new QWidget(this);
  sheet_->setObjectName(QStringLiteral("numberEditorPanel"));
  // The panel and its handle pass their mouse events through eventFilter, which is where the
  // downward drag is recognised.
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
  // A child of the line edit outside any layout, so place() has to position it by hand.
  suffix_ = textLabel(unit, deco.suffixSize, 400, deco.suffixColor, edit_);
  suffix_->setObjectName(QStringLiteral("numberEditorSuffix"));
  suffix_->setVisible(!unit.isEmpty());
  edit_->installEventFilter(this);
  // The opening text goes in before the filter: "NaN" and "Infinity" show,
  // and typing over them keeps only the number characters.
  edit_->setText(text);
  // The validator runs inside the key's handling, before the edit is
  // reported; the note about a dropped character follows once it is done, so
  // that the edit's own clearing of the note does not wipe it.
  QPointer<NumberEditorSheet> self(this);
  edit_->setValidator(new NumberCharsValidator(edit_, [self] {
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self] {
          if (self) self->setNote(droppedCharactersNote());
        },
        Qt::QueuedConnection);
  }));
  // With all of it selected, the first key typed replaces the opening text.
  edit_->selectAll();
  connect(edit_, &QLineEdit::returnPressed, this, &NumberEditorSheet::submit);
  // textEdited fires for the user's edits and not for setText, so a note about the old text goes
  // away as soon as it is changed.
  connect(edit_, &QLineEdit::textEdited, this, [this] { setNote({}); });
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

  // Lets the sheet follow the window's size for as long as it is open.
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
    update();
  });
  // Placed once with rise_ at 0 before show(), so the panel starts below the bottom edge instead
  // of flashing at its final place.
  rise_ = 0;
  rise->start(QAbstractAnimation::DeleteWhenStopped);
  place();
  show();
  raise();
  edit_->setFocus(Qt::OtherFocusReason);
}

// Works out all the geometry from the window's size and rise_, so it can be called at any time: on
// each animation step and whenever the window or the line edit is resized.
void NumberEditorSheet::place() {
  QWidget* w = parentWidget();
  if (!w) return;
  setGeometry(w->rect());
  // Bottom sheets are at most 640 px wide, centred.
  const int width = qMin(w->width(), 640);
  // The size hint steps in when the layout reports no height for this width.
  const int height = sheet_->layout()->totalHeightForWidth(width) > 0 ? sheet_->layout()->totalHeightForWidth(width)
                                                                      : sheet_->sizeHint().height();
  // In an 800 px window a 200 px panel has its top at 800 when rise_ is 0, at 700 when it is 0.5
  // and at 600 when it is 1.
  const int y = w->height() - static_cast<int>(std::lround(height * rise_));
  sheet_->setGeometry((w->width() - width) / 2, y, width, height);
  // isHidden() tells whether the suffix itself was hidden for want of a unit. isVisible() would be
  // false for every suffix on the first call, which comes before show().
  if (!suffix_->isHidden()) {
    const QMargins pad = AppTheme::inputDecoration().effectivePadding();
    const QSize s = suffix_->sizeHint();
    suffix_->setGeometry(edit_->width() - pad.right() - s.width(), (edit_->height() - s.height()) / 2, s.width(),
                         s.height());
    // Keeps the typed digits clear of the suffix, with 6 px between them.
    edit_->setTextMargins(0, 0, s.width() + 6, 0);
  }
}

// Paints the barrier, the panel's background and the handle here, beneath the child widgets; the
// panel and the handle are plain widgets that serve for layout and mouse input.
void NumberEditorSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(rect(), QColor(0, 0, 0, 138));  // the barrier
  const BottomSheetTheme theme = AppTheme::current().bottomSheet;
  const QRectF r(sheet_->geometry());
  QPainterPath path;
  const double rad = theme.topRadius;
  // Runs from the bottom left over the top to the bottom right; only the top corners are rounded,
  // as the bottom rests on the window's edge.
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
  QWidget::mousePressEvent(event);
}

// Takes Escape while "Done" has the focus; eventFilter catches it for the line edit.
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
    // The layout settles the line edit's width after the panel is placed, so the suffix is
    // positioned again once that width is known.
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
      // Global coordinates make the distance independent of which widget, panel or handle, reports
      // the event.
      dragFrom_ = me->globalPosition();
      return true;
    }
    if (event->type() == QEvent::MouseMove && dragFrom_) {
      // Starting at y = 500, the drag dismisses the sheet from 549 on; 548 is still within the
      // limit.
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

bool NumberEditorSheet::focusNextPrevChild(bool next) {
  // Modal: Tab goes between the field and "Done" only.
  (void)next;
  if (edit_->hasFocus()) {
    done_->setFocus(Qt::TabFocusReason);
  } else {
    edit_->setFocus(Qt::TabFocusReason);
  }
  // Returning true tells Qt the focus change is done, so it does not move on to widgets behind the
  // barrier. With two stops, forward and backward come to the same thing.
  return true;
}

QString NumberEditorSheet::note() const { return note_->text(); }

void NumberEditorSheet::setNote(const QString& text) { note_->setText(text); }

// Reached by Enter in the field and by "Done". Only a text that parses closes the sheet.
void NumberEditorSheet::submit() {
  if (closed_) return;
  const std::optional<double> v = parseNumberText(edit_->text());
  if (!v) {
    setNote(numberTextRefusal(edit_->text()));  // stays open with the text as typed
    return;
  }
  close(v);
}

void NumberEditorSheet::dismiss() {
  if (closed_) return;
  close(std::nullopt);
}

// The single way out for submit() and dismiss(): a number means it was entered, no value means the
// sheet was dismissed. Both callers check closed_ first, so the result is reported once, even if
// more input arrives before the deletion.
void NumberEditorSheet::close(std::optional<double> result) {
  closed_ = true;
  hide();
  auto callback = std::move(onClosed);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
  onClosed = nullptr;
  // Deferred because this can run inside a signal of the line edit or the button, both children
  // that an immediate delete would destroy in the middle of their own call.
  deleteLater();
  // Comes last and uses no member of the sheet, so the callback is free to move the focus or open
  // another sheet.
  if (callback) callback(result);
}

// --- NumberField -----------------------------------------------------------------

QString NumberField::format(double value, int decimals) {
  // A count of decimals outside 0 to 100 is pulled to the nearer end: -1 formats as 0.
  return QString::fromStdString(formatFixedShown(value, qBound(0, decimals, 100)));
}

NumberField::NumberField(const QString& label, const QString& unit, double value, std::function<void(double)> onChanged,
                         int decimals, QWidget* parent)
    : QWidget(parent),
      label_(label),
      unit_(unit),
      value_(value),
      onChanged_(std::move(onChanged)),
      decimals_(decimals) {
  setObjectName(QStringLiteral("numberField"));
  auto* layout = formRow(this, textLabel(label, kRowLabelPx, 400, AppColors::text()), 6);
  // The box holds no number of its own; it asks shownText() at each paint, so setValue needs only
  // a repaint.
  box_ = new NumberBox([this] { return shownText(); }, unit, [this] { openEditor(); }, this);
  layout->addWidget(box_, 0, Qt::AlignVCenter);
  setFocusProxy(box_);
  setLargestValue(defaultLargest());
}

void NumberField::setLargestValue(double largest) {
  // The widest text of any value up to `largest`: as many whole digits, with
  // a minus sign.
  const double magnitude = std::isfinite(largest) ? std::fabs(largest) : defaultLargest();
  static_cast<NumberBox*>(box_)->fitText(QStringLiteral("-") + format(magnitude, decimals_));
}

bool NumberField::showsWholeText() const {
  const auto* box = static_cast<const NumberBox*>(box_);
  // The small allowance keeps floating-point rounding from reporting a text that fits exactly as
  // cut off.
  return QFontMetricsF(NumberBox::valueFont()).horizontalAdvance(shownText()) <= box->textRoom() + 0.01;
}

// Does not call onChanged_, so an owner may call it from that callback. An editor already open
// keeps the text it was opened with.
void NumberField::setValue(double value) {
  value_ = value;
  box_->update();
}

QString NumberField::shownText() const { return format(value_, decimals_); }

// Returns the sheet already open, if there is one, so a second tap does not stack another on top.
NumberEditorSheet* NumberField::openEditor() {
  if (sheet_) return sheet_;
  // The sheet is a child of the whole window, not of the field, so that its barrier covers
  // everything. It can therefore outlive the field, which is why the callback below holds a
  // guarded pointer.
  QWidget* w = window();
  auto* sheet = new NumberEditorSheet(w, label_, unit_, shownText());
  sheet_ = sheet;
  QPointer<NumberField> self(this);
  sheet->onClosed = [self](std::optional<double> v) {
    if (!self) return;
    // Cleared before onChanged_ runs, so that callback can open the editor again and get a new
    // sheet.
    self->sheet_ = nullptr;  // closed; it deletes itself later
    self->box_->setFocus(Qt::OtherFocusReason);
    // Last, because the owner's reaction may destroy this field; a dismissed sheet brings no value
    // and changes nothing.
    if (v && self->onChanged_) self->onChanged_(*v);
  };
  return sheet;
}

// --- DropdownFieldBase, ReadoutField ---------------------------------------------

DropdownFieldBase::DropdownFieldBase(const QString& label, std::vector<DropdownEntry> entries, int selected,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dropdownField"));
  auto* layout = formRow(this, textLabel(label, kRowLabelPx, 400, AppColors::text()), 6);
  DropdownStyle style;
  style.decoration = [] { return AppDecor::brandMark(); };
  style.horizontalPadding = 12;
  style.textPx = 13;
  button_ = new DropdownButton(std::move(entries), selected, {}, style, this);
  layout->addWidget(button_, 0, Qt::AlignVCenter);
  setFocusProxy(button_);
}

// The value is a label too, added without stretch, so it keeps its own width on the right while
// the caption wraps in the rest.
ReadoutField::ReadoutField(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readoutField"));
  label_ = textLabel(label, 13, 400, AppColors::textDim());
  auto* layout = formRow(this, label_, 7);
  value_ = textLabel(value, 14, 700, AppColors::text());
  value_->setObjectName(QStringLiteral("readoutValue"));
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value_, 0, Qt::AlignVCenter);
}

void ReadoutField::setValue(const QString& value) { value_->setText(value); }

QString ReadoutField::value() const { return value_->text(); }

QString ReadoutField::label() const { return label_->text(); }

// --- SegmentedToggleBase ---------------------------------------------------------

namespace {
constexpr int kTrackInset = 4;
constexpr int kSegmentVInset = 9;
constexpr double kSegmentLabelPx = 12.5;
constexpr double kSegmentIcon = 15;
}  // namespace

SegmentedToggleBase::SegmentedToggleBase(std::vector<SegmentSpec> segments, int selected, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
  setObjectName(QStringLiteral("segmentedToggle"));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  selected_ = selected >= 0 && selected < segmentCount() ? selected : -1;
  // With nothing selected the ring starts on the first segment, so the keyboard always has a place
  // to act from.
  focusRing_ = qMax(0, selected_);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(150);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    blend_ = v.toDouble();
    update();
  });
}

// Shows a selection set by the owner and does not call activated(). An index out of range clears
// the selection; the old segment then fades out, none fades in, and the focus ring stays where it
// was.
void SegmentedToggleBase::setSelectedIndex(int index) {
  const int next = index >= 0 && index < segmentCount() ? index : -1;
  // Setting the same index again must not restart the fade, or repeated updates from the owner
  // would make the segment flicker.
  if (next == selected_) return;
  // Saved before selected_ is overwritten, since painting needs the old segment to fade it out.
  previous_ = selected_;
  selected_ = next;
  if (selected_ >= 0) focusRing_ = selected_;
  blend_ = 0;
  animation_->stop();
  animation_->start();
  update();
}

QRect SegmentedToggleBase::segmentRect(int index) const {
  // At least 1, so an empty toggle does not divide by zero.
  const int n = qMax(1, segmentCount());
  const QRect inner = rect().adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
  // Both edges come from the full width, so rounding leaves no gap or overlap: 100 px in three
  // segments gives 0 to 33, 33 to 66 and 66 to 100.
  const int x0 = inner.left() + inner.width() * index / n;
  const int x1 = inner.left() + inner.width() * (index + 1) / n;
  return QRect(x0, inner.top(), x1 - x0, inner.height());
}

QSize SegmentedToggleBase::sizeHint() const {
  const QFontMetrics fm(AppFonts::sans(kSegmentLabelPx, 600));
  int widest = 0;
  // Every segment gets the width of the widest one. A 50 px label with an icon needs 50 + 15 + 6 +
  // 24 = 95 px, so three such segments ask for 8 + 285 = 293 px.
  for (const SegmentSpec& s : segments_)
    widest = qMax(widest, fm.horizontalAdvance(s.label) + (s.icon ? static_cast<int>(kSegmentIcon) + 6 : 0) + 24);
  const int h = 2 * kTrackInset + 2 * kSegmentVInset + qMax(fm.height(), static_cast<int>(kSegmentIcon));
  return QSize(2 * kTrackInset + widest * qMax(1, segmentCount()), h);
}

QSize SegmentedToggleBase::minimumSizeHint() const { return QSize(40 * qMax(1, segmentCount()), sizeHint().height()); }

void SegmentedToggleBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  AppDecor::segmentedTrack().paint(p, QRectF(rect()));
  const QFont font = AppFonts::sans(kSegmentLabelPx, 600);
  p.setFont(font);
  const QFontMetricsF fm(font);
  for (int i = 0; i < segmentCount(); ++i) {
    const QRectF r(segmentRect(i));
    // How selected this segment looks, 0 .. 1, while the look animates.
    double on = 0;
    if (i == selected_)
      on = blend_;
    else if (i == previous_)
      on = 1 - blend_;
    if (on > 0) {
      QColor fill = AppColors::accent();
      fill.setAlphaF(static_cast<float>(on));
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(r, 9, 9);
    }
    const QColor dim = AppColors::textDim();
    const QColor white(255, 255, 255);
    // Moves each colour channel from dim to white by the same share as the fill, so label, icon
    // and fill change together.
    const QColor fg = QColor::fromRgbF(dim.redF() + (white.redF() - dim.redF()) * on,
                                       dim.greenF() + (white.greenF() - dim.greenF()) * on,
                                       dim.blueF() + (white.blueF() - dim.blueF()) * on);
    const SegmentSpec& s = segments_[i];
    const double textW = fm.horizontalAdvance(s.label);
    const double total = textW + (s.icon ? kSegmentIcon + 6 : 0);
    // Icon, gap and label are centred as one group.
    double x = r.center().x() - total / 2;
    if (s.icon) {
      paintIconGlyph(p, *s.icon, QRectF(x, r.center().y() - kSegmentIcon / 2, kSegmentIcon, kSegmentIcon), fg);
      x += kSegmentIcon + 6;
    }
    p.setPen(fg);
    p.drawText(QRectF(x, r.top(), textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, s.label);
    if (hasFocus() && i == focusRing_) {
      // White stands out on the accent fill of the selected segment, the accent on the bare track
      // of the others.
      p.setPen(QPen(i == selected_ ? white : AppColors::accent(), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
  }
}

// Gives -1 for the inset around the segments, so a click on the track's edge hits none.
int SegmentedToggleBase::segmentAt(QPointF pos) const {
  for (int i = 0; i < segmentCount(); ++i)
    if (segmentRect(i).contains(pos.toPoint())) return i;
  return -1;
}

void SegmentedToggleBase::mousePressEvent(QMouseEvent* event) {
  // Remembers where the press began; the release acts only on that same segment, so sliding off
  // cancels the click.
  pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
  event->accept();
}

void SegmentedToggleBase::mouseReleaseEvent(QMouseEvent* event) {
  const int i = segmentAt(event->position());
  if (event->button() == Qt::LeftButton && i >= 0 && i == pressed_) {
    focusRing_ = i;
    activated(i);  // also when it is the selected one
  }
  pressed_ = -1;
}

void SegmentedToggleBase::keyPressEvent(QKeyEvent* event) {
  const int n = segmentCount();
  // An empty toggle leaves here, before the remainders below would divide by zero.
  if (n == 0) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left:
      // Adding n first keeps the left operand from going negative: with three segments, Left from
      // 0 gives (0 + 3 - 1) % 3 = 2. The arrows move only the ring; Space or Enter activates it.
      focusRing_ = (focusRing_ + n - 1) % n;
      update();
      return;
    case Qt::Key_Right:
      focusRing_ = (focusRing_ + 1) % n;
      update();
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      activated(focusRing_);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void SegmentedToggleBase::focusInEvent(QFocusEvent* event) {
  // Focus that arrives by keyboard starts at the selected segment. A mouse click is left out,
  // since its release puts the ring on the clicked one.
  if (selected_ >= 0 && event->reason() != Qt::MouseFocusReason) focusRing_ = selected_;
  QWidget::focusInEvent(event);
}

// --- FilterToggleChip ------------------------------------------------------------

FilterToggleChip::FilterToggleChip(const QString& label, const QColor& color, bool selected,
                                   std::function<void()> onTap, QWidget* parent)
    : Chip(label, ChipLook::dotFilter(color), parent) {
  setObjectName(QStringLiteral("filterToggleChip"));
  setSelected(selected);
  if (onTap) connect(this, &QAbstractButton::clicked, this, std::move(onTap));
}

}  // namespace corvane
