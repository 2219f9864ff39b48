#pragma once
// The palette in force, process-wide. Painters and screens read it at build or
// paint time and never keep a colour beyond that: after a switch the root
// rebuilds the page tree and the next paint reads the new colours.
#include <QColor>

#include "theme/app_palette.h"

namespace corvane {

class AppColors {
 public:
  AppColors() = delete;

  static QColor bg() { return QColor::fromRgba(palette_.bg); }
  static QColor surface() { return QColor::fromRgba(palette_.surface); }
  static QColor surfaceAlt() { return QColor::fromRgba(palette_.surfaceAlt); }
  static QColor stroke() { return QColor::fromRgba(palette_.stroke); }
  static QColor accent() { return QColor::fromRgba(palette_.accent); }
  static QColor accent2() { return QColor::fromRgba(palette_.accent2); }
  static QColor danger() { return QColor::fromRgba(palette_.danger); }
  static QColor text() { return QColor::fromRgba(palette_.text); }
  static QColor textDim() { return QColor::fromRgba(palette_.textDim); }

  static const AppPalette& palette() { return palette_; }
  // Only the application root assigns it, on each of its builds.
  static void setPalette(const AppPalette& p) { palette_ = p; }

 private:
  static inline AppPalette palette_ = AppPalette::dark();
};

}  // namespace corvane
