/*
 * Shows a labelled number in a clickable box and edits it through a sheet over the window. The box
 * stores no number: it asks NumberField for the text at each paint and calls back when activated.
 * A tap or key leads to openEditor(), which hands the sheet the shown text and two callbacks, one
 * that judges a parsed number and one that takes the result. An accepted number goes to onChanged_
 * without being stored, so the display changes when the owner calls setValue(). The width of the
 * box is measured from the longest expected text.
 */
#include "widgets/forms/number_field.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QHBoxLayout>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMargins>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QWidget>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/forms/form_row.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

bool isActivationKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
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
  QSize sizeHint() const override {
    const QFontMetrics fm(valueFont());
    return QSize(width(), 2 * 9 + fm.height());
  }
  // Wide enough for `widest` beside the unit, never narrower than the
  // form's usual 96 px.
  void fitText(const QString& widest) {
    // Whatever the digits are: each one in turn stands for all of them.
    int w = kNarrowest;
    // Digits may differ in width in a proportional font. With "-9999.00" the texts measured run
    // from "-0000.00" to "-9999.99", and the widest one decides.
    for (char d = '0'; d <= '9'; ++d) {
      QString t = widest;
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
      inner.setRight(inner.right() - w - kUnitGap);
    }
    p.setFont(valueFont());
    p.setPen(AppColors::accent2());
    // Text that does not fit loses its front. text_() is asked anew here, so a new value needs
    // nothing but update().
    const QString t = p.fontMetrics().elidedText(text_(), Qt::ElideLeft, static_cast<int>(inner.width()));
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, t);
  }
  // Without accepting the press, the box would not be sent the release that counts as the tap.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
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
  InputDecoration decoration() const { return AppTheme::inputDecoration({}, unit_, true, QMargins(10, 9, 10, 9)); }
  double unitWidth() const {
    return unit_.isEmpty() ? 0 : QFontMetricsF(AppFonts::sans(decoration().suffixSize)).horizontalAdvance(unit_);
  }
  int widthFor(const QString& text) const {
    const QMargins pad = decoration().effectivePadding();
    double w = pad.left() + pad.right() + QFontMetricsF(valueFont()).horizontalAdvance(text);
    if (!unit_.isEmpty()) w += unitWidth() + kUnitGap;
    // Rounded up because paintEvent cuts the free width down to whole pixels, and a text measured
    // here must not be elided there.
    return static_cast<int>(std::ceil(w)) + 2;  // the outline
  }

  std::function<QString()> text_;
  QString unit_;
  std::function<void()> onTap_;
};

}  // namespace

NumberEditorSheet* NumberField::openSheet() const { return sheet_; }

QString NumberField::format(double value, int decimals) {
  // Decimals outside 0 to 100 are pulled to the nearer end.
  return QString::fromStdString(formatFixedShown(value, qBound(0, decimals, 100)));
}

QString NumberField::formatHeld(double value, int decimals) {
  const int least = qBound(0, decimals, 100);
  // Starts from six decimals, or more if the field asks for more, then drops zeros. 6.5 at 0
  // decimals: "6.500000" is cut to "6.5". 7 at 0 decimals is cut to "7." and loses the point as
  // well. 3.1 at 2 decimals keeps "3.10".
  std::string text = formatFixedShown(value, std::max(least, kMostShownDecimals));
  // "NaN", "Infinity" and the exponent form of huge values stay as they are.
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.find_first_not_of("-0123456789.") != std::string::npos)
    return QString::fromStdString(text);
  const std::size_t kept = point + 1 + static_cast<std::size_t>(least);
  std::size_t end = text.size();
  while (end > kept && text[end - 1] == '0') --end;
  if (end == point + 1) --end;  // no digits after the point: no point
  text.resize(end);
  return QString::fromStdString(text);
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
  box_ = new NumberBox([this] { return shownText(); }, unit, [this] { openEditor(); }, this);
  layout->addWidget(box_, 0, Qt::AlignVCenter);
  setFocusProxy(box_);
  // Needs box_ and decimals_, so it comes after both are set.
  setLargestValue(defaultLargest());
}

void NumberField::setLargestValue(double largest) {
  // The widest text of any value up to `largest`: as many whole digits, with
  // a minus sign.
  const double magnitude = std::isfinite(largest) ? std::fabs(largest) : defaultLargest();
  // The sign of `largest` does not matter, and a value that is not finite falls back to the
  // default. 250 at one decimal measures "-250.0".
  static_cast<NumberBox*>(box_)->fitText(QStringLiteral("-") + format(magnitude, decimals_));
}

bool NumberField::showsWholeText() const {
  const auto* box = static_cast<const NumberBox*>(box_);
  return QFontMetricsF(NumberBox::valueFont()).horizontalAdvance(shownText()) <= box->textRoom() + 0.01;
}

void NumberField::setValue(double value) {
  // Does not call onChanged_, so a screen can call this while handling a change without starting
  // another. An open editor keeps its text.
  value_ = value;
  box_->update();
}

QString NumberField::refusal(double value) const {
  // The limit comes first, so check_ gets to see admitted values only.
  if (!limit_.admits(value)) {
    // The value and its range, as the file reader says them.
    return QStringLiteral("Must be ") + QString::fromStdString(limit_.allowedText(unit_.toStdString())) +
           QStringLiteral(" (it is ") + QString::fromStdString(formatEcmaNumber(value)) + QLatin1Char(')');
  }
  return check_ ? check_(value) : QString();
}

QString NumberField::shownText() const { return formatHeld(value_, decimals_); }

NumberEditorSheet* NumberField::openEditor() {
  // A second tap gets the sheet that is already open.
  if (sheet_) return sheet_;
  QWidget* w = window();
  auto* sheet = new NumberEditorSheet(w, label_, unit_, shownText(), kind_);
  sheet_ = sheet;
  // The sheet's parent is the window, so it covers the whole of it and can outlive this field; the
  // callbacks therefore hold a QPointer and test it.
  QPointer<NumberField> self(this);
  sheet->refusal = [self](double v) { return self ? self->refusal(v) : QString(); };
  sheet->onClosed = [self](std::optional<double> v) {
    if (!self) return;
    // Until the event loop deletes the closed sheet, sheet_ would still point to it; cleared here,
    // openEditor() can open a new one from within onChanged_.
    self->sheet_ = nullptr;  // closed; it deletes itself later
    self->box_->setFocus(Qt::OtherFocusReason);
    // Dismissal brings no value and reports nothing. A value equal to the old one is reported like
    // a new one.
    if (v && self->onChanged_) self->onChanged_(*v);
  };
  return sheet;
}

}  // namespace corvane
