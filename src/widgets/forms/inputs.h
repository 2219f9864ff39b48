#pragma once
// The form controls. None owns the value it shows: the screen passes the
// value read from a state cell and a callback, and sets the new value (setValue)
// when the cell changes. Only StepperRow (widgets/forms/param_slider.h) clamps.
//
//   auto* f = new NumberField("Airgap", "mm", g.airgapMm, [&](double v) { ... }, 2);
//   auto* d = new DropdownField<int>("Stator slots", g.slots, options, [&](int v) { ... });
//   auto* t = new SegmentedToggle<GeometryView>(options, view, [&](GeometryView v) { ... });
//   auto* c = new FilterToggleChip("Phase A", QColor(0xE0556B), true, [&] { ... });
//   auto* r = new ReadoutField("Stator inner Ø (calc.)", "60.00 mm");
//
// Keyboard: the number box, toggles, chips and dropdowns take Tab focus;
// Space or Enter open the number editor, choose a segment, tap a chip or open
// a dropdown; Up and Down step a dropdown, Left and Right move along a
// segmented toggle.
#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <QWidget>

#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/painters/icon_glyph.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

namespace corvane {

// The editor's grammar: blanks at both ends ignored, an optional leading
// minus, then digits with at most one decimal separator, with digits on at
// least one side of it. The separator is a point or a comma ("0,5" is 0.5),
// whatever the locale; there is no exponent and no digit grouping. Numbers too
// large for a double read as infinite, too small as zero.
std::optional<double> parseNumberText(const QString& text);

// Why the grammar refuses `text`, in one short line for the editor; empty
// when it parses.
QString numberTextRefusal(const QString& text);

// The line the editor shows when a typed or pasted character was dropped.
QString droppedCharactersNote();

// Keeps only 0-9, ".", "," and "-" of whatever is typed or pasted; calls
// `onDropped` (when set) whenever it dropped something.
class NumberCharsValidator : public QValidator {
 public:
  explicit NumberCharsValidator(QObject* parent = nullptr, std::function<void()> onDropped = {})
      : QValidator(parent), onDropped_(std::move(onDropped)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<void()> onDropped_;
};

// The number editor: a modal sheet rising from the bottom of the window, over
// a barrier. Enter or "Done" close it with the number when the text parses;
// otherwise the sheet stays open with the text as typed and says under the
// field why it was refused (the line's room is kept, so nothing below moves).
// Esc, a click on the barrier or a downward drag of the sheet close it with
// nothing. It deletes itself after calling onClosed.
class NumberEditorSheet : public QWidget {
  Q_OBJECT
 public:
  NumberEditorSheet(QWidget* window, const QString& label, const QString& unit, const QString& text);

  std::function<void(std::optional<double>)> onClosed;

  QLineEdit* editor() const { return edit_; }
  QPushButton* doneButton() const { return done_; }
  QWidget* sheet() const { return sheet_; }
  // The refusal line under the field; empty while there is nothing to say.
  QString note() const;
  void submit();
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void place();
  void close(std::optional<double> result);
  void setNote(const QString& text);

  QWidget* sheet_;
  QLineEdit* edit_;
  QLabel* note_;
  QLabel* suffix_;
  QPushButton* done_;
  bool closed_ = false;
  std::optional<QPointF> dragFrom_;
  double rise_ = 1;  // 0 .. 1 while the sheet slides up at its opening
};

class NumberField : public QWidget {
  Q_OBJECT
 public:
  NumberField(const QString& label, const QString& unit, double value, std::function<void(double)> onChanged,
              int decimals, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return value_; }
  int decimals() const { return decimals_; }
  const QString& label() const { return label_; }
  const QString& unit() const { return unit_; }
  // The text in the box: the value with `decimals` digits (halves away from
  // zero; "NaN", "Infinity", "-Infinity").
  QString shownText() const;
  static QString format(double value, int decimals);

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
  NumberEditorSheet* openSheet() const { return sheet_; }

 private:
  double defaultLargest() const { return decimals_ <= 0 ? 99999 : 9999; }

  QString label_, unit_;
  double value_;
  std::function<void(double)> onChanged_;
  int decimals_;
  QWidget* box_;
  QPointer<NumberEditorSheet> sheet_;
};

// Non-template part of DropdownField: the label and the button.
class DropdownFieldBase : public QWidget {
  Q_OBJECT
 public:
  DropdownFieldBase(const QString& label, std::vector<DropdownEntry> entries, int selected, QWidget* parent = nullptr);
  DropdownButton* button() const { return button_; }

 protected:
  DropdownButton* button_;
};

template <typename T>
struct DropdownOption {
  QString label;
  T value;
};

template <typename T>
class DropdownField : public DropdownFieldBase {
 public:
  DropdownField(const QString& label, T value, std::vector<DropdownOption<T>> options, std::function<void(T)> onChanged,
                QWidget* parent = nullptr)
      : DropdownFieldBase(label, entriesOf(options), indexOf(options, value), parent),
        options_(std::move(options)),
        onChanged_(std::move(onChanged)) {
    button_->setOnSelected([this](int i) {
      if (onChanged_ && i >= 0 && i < static_cast<int>(options_.size())) onChanged_(options_[i].value);
    });
  }
  // A value that none of the options holds shows no selected entry.
  void setValue(const T& value) { button_->setSelectedIndex(indexOf(options_, value)); }

 private:
  static std::vector<DropdownEntry> entriesOf(const std::vector<DropdownOption<T>>& options) {
    std::vector<DropdownEntry> e;
    for (const auto& o : options) e.push_back({o.label, true});
    return e;
  }
  static int indexOf(const std::vector<DropdownOption<T>>& options, const T& value) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
      if (options[i].value == value) return i;
    return -1;
  }
  std::vector<DropdownOption<T>> options_;
  std::function<void(T)> onChanged_;
};

class ReadoutField : public QWidget {
  Q_OBJECT
 public:
  ReadoutField(const QString& label, const QString& value, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const;
  QString label() const;

 private:
  QLabel* label_;
  QLabel* value_;
};

struct SegmentSpec {
  std::optional<IconGlyph> icon;
  QString label;
};

// Non-template part of SegmentedToggle: a track of equal segments.
class SegmentedToggleBase : public QWidget {
  Q_OBJECT
 public:
  SegmentedToggleBase(std::vector<SegmentSpec> segments, int selected, QWidget* parent = nullptr);

  int selectedIndex() const { return selected_; }
  int segmentCount() const { return static_cast<int>(segments_.size()); }
  QRect segmentRect(int index) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void setSelectedIndex(int index);
  virtual void activated(int index) = 0;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  int segmentAt(QPointF pos) const;

  std::vector<SegmentSpec> segments_;
  int selected_ = -1;
  int previous_ = -1;
  int focusRing_ = 0;
  int pressed_ = -1;
  double blend_ = 1;  // 0 .. 1 from the previous selection to the new one
  QVariantAnimation* animation_;
};

template <typename T>
struct SegmentOption {
  std::optional<IconGlyph> icon;
  QString label;
  T value;
};

template <typename T>
class SegmentedToggle : public SegmentedToggleBase {
 public:
  SegmentedToggle(std::vector<SegmentOption<T>> options, T value, std::function<void(T)> onChanged,
                  QWidget* parent = nullptr)
      : SegmentedToggleBase(specsOf(options), indexOf(options, value), parent),
        options_(std::move(options)),
        onChanged_(std::move(onChanged)) {}
  void setValue(const T& value) { setSelectedIndex(indexOf(options_, value)); }

 protected:
  void activated(int index) override {
    if (onChanged_ && index >= 0 && index < static_cast<int>(options_.size())) onChanged_(options_[index].value);
  }

 private:
  static std::vector<SegmentSpec> specsOf(const std::vector<SegmentOption<T>>& options) {
    std::vector<SegmentSpec> s;
    for (const auto& o : options) s.push_back({o.icon, o.label});
    return s;
  }
  static int indexOf(const std::vector<SegmentOption<T>>& options, const T& value) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
      if (options[i].value == value) return i;
    return -1;
  }
  std::vector<SegmentOption<T>> options_;
  std::function<void(T)> onChanged_;
};

// A series filter chip made in one call: a Chip with the dotFilter look that
// calls `onTap` when pressed.
class FilterToggleChip : public Chip {
  Q_OBJECT
 public:
  FilterToggleChip(const QString& label, const QColor& color, bool selected, std::function<void()> onTap,
                   QWidget* parent = nullptr);
};

}  // namespace corvane
