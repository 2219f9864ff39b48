#pragma once
// A chip: a small rounded button with a label and, optionally, a coloured dot
// or a check mark before it. Being a QAbstractButton it takes Tab focus, Space
// and Enter press it, and assistive tools read its label as its name and, when
// it is checkable, its selected state as "checked".
//
// The chip shows the state its owner gives it: a click emits clicked() and
// leaves the selection alone, and the owner calls setSelected once the value it
// shows has changed. Screens that update one way from their state cells thus
// never see a chip that disagrees with the cell.
//
//   auto* c = new Chip(QStringLiteral("Phase A"), ChipLook::dotFilter(QColor(0xE0556B)));
//   c->setSelected(true);
//   connect(c, &QAbstractButton::clicked, this, [this] { ... });
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

namespace corvane {

// How a chip is drawn. Colours are theme roles, read at each paint, so a chip
// follows a theme switch without a new look.
struct ChipLook {
  enum class Mark {
    none,   // the label alone, centred
    dot,    // a filled circle, in the selection colour when selected
    check,  // a check mark when selected; its room is kept when not
  };
  enum class Role {
    selection,  // the chip's own colour (`color`, or the accent)
    accent,
    text,
    textDim,
    stroke,
    surfaceAlt,
    clear,  // nothing drawn
  };

  std::optional<QColor> color;  // the selection colour; the theme's accent when absent
  Mark mark = Mark::none;
  double markSize = 10;  // px: the dot's diameter, the check mark's width
  double markGap = 7;    // px between the mark and the label

  double radius = 999;             // px; clamped to half the height, so large values give a pill
  QMargins padding{12, 7, 12, 7};  // px inside the 1 px border, around mark and label
  int height = 0;                  // px; 0: the label's line and the padding decide
  double fontPx = 12.5;            // of the theme's sans face
  int fontWeight = 600;
  double selectedFillOpacity = 0.18;  // of the selection colour

  Role selectedBorder = Role::selection;
  Role restBorder = Role::stroke;
  Role restFill = Role::surfaceAlt;
  Role selectedText = Role::selection;
  Role restText = Role::textDim;
  Role restMark = Role::textDim;

  // The series filters: a pill with a dot, label and outline in the series
  // colour when selected.
  static ChipLook dotFilter(const QColor& color);
  // The field viewer's quantity and overlay chips: small corners, the label
  // alone in the accent when selected.
  static ChipLook compact();
  // The 3-D view's part switches: a clear pill with a dot in the part's colour,
  // the label in the text colour when on.
  static ChipLook dotSwitch(const QColor& color);
  // A rounded choice among several: the label alone, accent when chosen.
  static ChipLook choice(double radius, QMargins padding, double fontPx);
  // An item of a pick list: nearly square corners, a check mark when selected,
  // the label always in the text colour.
  static ChipLook checkItem();
};

class Chip : public QAbstractButton {
  Q_OBJECT
 public:
  // A checkable chip; setCheckable(false) makes a plain action chip, which has
  // no selected state.
  explicit Chip(const QString& label, ChipLook look = {}, QWidget* parent = nullptr);

  QString label() const { return text(); }
  // Shown as the checked state; a chip that is not checkable stays unselected.
  void setSelected(bool selected) { setChecked(selected); }
  bool isSelected() const { return isChecked(); }

  const ChipLook& look() const { return look_; }
  void setLook(ChipLook look);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The owner sets the selection: a click leaves it as it is.
  void nextCheckState() override {}

 private:
  QColor roleColor(ChipLook::Role role) const;

  ChipLook look_;
};

}  // namespace corvane
