/*
 * Builds box decorations by value from the colours of the palette in force, so one kept across a
 * palette switch still has the old colours.
 */
#include "theme/app_decor.h"

#include "theme/app_colors.h"

namespace corvane {

namespace {

// The callers differ only in fill and radius, so a change to the border here reaches each of them.
BoxDecoration boxed(QColor fill, double radius) {
  BoxDecoration d;
  d.fill = fill;
  d.border = BoxDecoration::Border::all;
  d.borderColor = AppColors::stroke();
  d.radius = radius;
  return d;
}

}  // namespace

BoxDecoration AppDecor::brandMark(double radius) { return boxed(AppColors::surfaceAlt(), radius); }

BoxDecoration AppDecor::panel() { return boxed(AppColors::surface(), 3); }

BoxDecoration AppDecor::navBarShell() {
  BoxDecoration d;
  d.fill = AppColors::surface();
  d.border = BoxDecoration::Border::top;
  d.borderColor = AppColors::stroke();
  return d;
}

BoxDecoration AppDecor::titleBar() {
  BoxDecoration d;
  d.fill = AppColors::bg();
  d.border = BoxDecoration::Border::bottom;
  d.borderColor = AppColors::stroke();
  return d;
}

BoxDecoration AppDecor::accentUnderline() {
  BoxDecoration d;
  // The accent at 55 % opacity turns into the stroke colour by 0.35 of the length, then fades out
  // completely at 1.0.
  d.gradient = {{0.0, withOpacity(AppColors::palette().accent, 0.55)},
                {0.35, AppColors::stroke()},
                {1.0, QColor(Qt::transparent)}};
  return d;
}

BoxDecoration AppDecor::badgeChip() { return boxed(AppColors::surfaceAlt(), 2); }

BoxDecoration AppDecor::segmentedTrack() { return boxed(AppColors::surfaceAlt(), 2); }

}  // namespace corvane
