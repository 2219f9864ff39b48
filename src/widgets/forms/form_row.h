#pragma once
// The layout the labelled form rows share (NumberField, DropdownField,
// ReadoutField): the label over the free width, the control on the right.
class QHBoxLayout;
class QLabel;
class QWidget;

namespace corvane {

// The rows' label size, px.
inline constexpr double kRowLabelPx = 13.5;

// Lays `row` out as a form row with `label` on the left; the caller adds the
// control.
QHBoxLayout* formRow(QWidget* row, QLabel* label, int verticalInset);

}  // namespace corvane
