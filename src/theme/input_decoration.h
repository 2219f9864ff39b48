#pragma once
// The decoration of the application's text fields (number fields, the number
// editor, the sign-in dialog), as values plus the style sheet that gives a
// QLineEdit that look. The label and the suffix are shown by the field's
// owner; their colours and sizes are here.
#include <optional>

#include <QColor>
#include <QMargins>
#include <QString>

namespace corvane {

struct InputDecoration {
  QString labelText;
  QString suffixText;
  bool isDense = false;
  std::optional<QMargins> contentPadding;  // none: the theme's 12 px on every side

  QColor labelColor;
  QColor suffixColor;
  double suffixSize = 11;
  QColor fill;
  QColor border;  // resting and enabled
  QColor focusedBorder;
  double radius = 2;

  static constexpr int kThemePadding = 12;
  QMargins effectivePadding() const {
    return contentPadding.value_or(QMargins(kThemePadding, kThemePadding, kThemePadding, kThemePadding));
  }
  // Style sheet rules for QLineEdit with this decoration.
  QString styleSheet() const;
};

}  // namespace corvane
