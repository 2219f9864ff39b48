#pragma once
// A labelled number: the label on the left, the value in a box on the right
// that opens the number editor when tapped, Space or Enter. It does not own
// the value: the screen passes the value read from a state cell and a
// callback, and sets the new value (setValue) when the cell changes.
//
//   auto* f = new NumberField("Airgap", "mm", g.airgapMm, [&](double v) { ... }, 2);
#include <functional>
#include <utility>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/field_limits.h"
#include "widgets/forms/number_kind.h"

namespace corvane {

class NumberEditorSheet;

class NumberField : public QWidget {
  Q_OBJECT
 public:
  NumberField(const QString& label, const QString& unit, double value, std::function<void(double)> onChanged,
              int decimals, QWidget* parent = nullptr);

  void setValue(double value);
  // Whole numbers only (a count): the editor refuses a fraction. Real by default.
  void setKind(NumberKind kind) { kind_ = kind; }
  NumberKind kind() const { return kind_; }
  // The values the editor takes (field_limits::kFigure unless set); outside,
  // it stays open and says what is allowed.
  void setLimit(const FieldLimit& limit) { limit_ = limit; }
  const FieldLimit& limit() const { return limit_; }
  // A further test of a value inside the limit (what it makes of the rest of
  // the record): the refusal text, or empty to take the value.
  void setCheck(std::function<QString(double)> check) { check_ = std::move(check); }
  // Why the editor refuses `value`, or an empty text.
  QString refusal(double value) const;
  double value() const { return value_; }
  int decimals() const { return decimals_; }
  const QString& label() const { return label_; }
  const QString& unit() const { return unit_; }
  // The text in the box: the value as held, with at least `decimals` digits
  // after the point and as many more as the value has, up to
  // kMostShownDecimals (formatHeld). A typed 6.5 in a field of whole degrees
  // reads "6.5", never "7".
  QString shownText() const;
  // The value with exactly `decimals` digits (halves away from zero; "NaN",
  // "Infinity", "-Infinity").
  static QString format(double value, int decimals);
  // The value at `decimals` digits or more: rounded at kMostShownDecimals
  // (or `decimals`, if more), then trailing zeros beyond `decimals` dropped.
  static QString formatHeld(double value, int decimals);
  static constexpr int kMostShownDecimals = 6;

  // The box is wide enough for every value up to `largest` in magnitude, of
  // either sign, at `decimals` with the unit. By default it holds five whole
  // digits without decimals (speeds in rpm) and four with them (diameters in
  // mm, currents in A).
  void setLargestValue(double largest);
  // True when the shown text fits the box whole (nothing elided).
  bool showsWholeText() const;

  QWidget* valueBox() const { return box_; }
  // Opens the editor (as a tap on the box does); the sheet while it is open.
  NumberEditorSheet* openEditor();
  NumberEditorSheet* openSheet() const;

 private:
  double defaultLargest() const { return decimals_ <= 0 ? 99999 : 9999; }

  QString label_, unit_;
  double value_;
  std::function<void(double)> onChanged_;
  FieldLimit limit_ = field_limits::kFigure;
  std::function<QString(double)> check_;
  int decimals_;
  NumberKind kind_ = NumberKind::real;
  QWidget* box_;
  QPointer<NumberEditorSheet> sheet_;
};

}  // namespace corvane
