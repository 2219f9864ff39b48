/*
 * Turns a palette into a complete theme value, and a theme value into the two forms that stock Qt
 * widgets take, a QPalette and a style sheet. light() and dark() pass their fixed palettes through
 * build(), and current() chooses between the two by looking at the palette in force. qtPalette()
 * and styleSheet() read the palette stored in the theme, so they work for either appearance at any
 * time. inputDecoration() reads AppColors instead, so its colours depend on when it is called.
 */
#include "theme/app_theme.h"

#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

QColor rgb(QRgb c) { return QColor::fromRgba(c); }

// All four channels are written as integers from 0 to 255, alpha included: 0xFF3D7AB8 becomes
// rgba(61,122,184,255).
QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString css(QRgb c) { return css(rgb(c)); }

// Letter spacing and line height keep the TextStyle defaults, 0 and the font's own height.
TextStyle plexStyle(double size, int weight, QRgb color) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = color;
  return s;
}

}  // namespace

// Brightness and palette arrive separately and nothing here checks that they match, so callers
// must pass a matching pair. The component colours set below come from p, apart from the floating
// button's white foreground.
AppThemeData AppTheme::build(Brightness brightness, const AppPalette& p) {
  AppThemeData t;
  t.brightness = brightness;
  t.palette = p;
  t.colorScheme = AppColorScheme::forPalette(brightness, p);
  t.textTheme = AppTextTheme::forPalette(p);

  t.appBar.background = rgb(p.bg);
  t.appBar.iconSize = 20;
  t.appBar.iconColor = rgb(p.textDim);
  t.appBar.titleSpacing = 16;
  t.appBar.toolbarHeight = 34;
  t.appBar.title = plexStyle(11.5, 400, p.textDim);

  t.navRail.background = rgb(p.surface);
  t.navRail.unselectedLabel = plexStyle(12, 400, p.textDim);
  t.navRail.selectedLabel = plexStyle(12, 600, p.accent);
  t.navRail.iconSize = 22;
  t.navRail.unselectedIcon = rgb(p.textDim);
  t.navRail.selectedIcon = rgb(p.accent);
  // The accent of both palettes is opaque, so 0.18 gives an alpha of about 46 out of 255 and the
  // rail's surface shows through. The bottom bar uses the same tint.
  t.navRail.indicator = withOpacity(p.accent, 0.18);
  t.navRail.indicatorRadius = 2;

  t.bottomNav.height = 58;
  t.bottomNav.background = rgb(p.surface);
  t.bottomNav.indicator = withOpacity(p.accent, 0.18);
  t.bottomNav.indicatorRadius = 2;
  t.bottomNav.selectedLabel = plexStyle(10, 600, p.accent);
  t.bottomNav.unselectedLabel = plexStyle(10, 500, p.textDim);
  t.bottomNav.iconSize = 22;
  t.bottomNav.selectedIcon = rgb(p.accent);
  t.bottomNav.unselectedIcon = rgb(p.textDim);

  // White in both appearances, because it lies on the accent and not on a surface that changes
  // between light and dark.
  t.floatingButton.foreground = QColor(0xFF, 0xFF, 0xFF);
  t.floatingButton.background = rgb(p.accent);
  t.floatingButton.border = rgb(p.stroke);
  t.floatingButton.radius = 2;
  t.floatingButton.extendedPadding = QMargins(20, 0, 20, 0);

  t.snackBar.background = rgb(p.surfaceAlt);
  t.snackBar.content = plexStyle(13, 400, p.text);
  t.snackBar.border = rgb(p.stroke);
  t.snackBar.radius = 2;

  t.dialog.background = rgb(p.surface);
  t.dialog.border = rgb(p.stroke);
  t.dialog.radius = 2;
  t.dialog.title = plexStyle(16, 600, p.text);

  t.bottomSheet.background = rgb(p.surface);
  t.bottomSheet.topRadius = 3;
  return t;
}

AppThemeData AppTheme::light() { return build(Brightness::light, AppPalette::light()); }

AppThemeData AppTheme::dark() { return build(Brightness::dark, AppPalette::dark()); }

// The comparison covers all ten colours by value. A palette that differs from the light one in a
// single colour therefore yields the dark theme.
AppThemeData AppTheme::current() { return AppColors::palette() == AppPalette::light() ? light() : dark(); }

// The colours are taken at the moment of the call. A decoration kept across a change of palette
// still has the old ones and has to be built again.
InputDecoration AppTheme::inputDecoration(const QString& labelText, const QString& suffixText, bool isDense,
                                          std::optional<QMargins> contentPadding) {
  InputDecoration d;
  d.labelText = labelText;
  d.suffixText = suffixText;
  d.isDense = isDense;
  // When this is empty, effectivePadding() supplies 12 px on every side.
  d.contentPadding = contentPadding;
  d.labelColor = AppColors::textDim();
  d.suffixColor = AppColors::textDim();
  d.suffixSize = 11;
  d.fill = AppColors::surfaceAlt();
  d.border = AppColors::stroke();
  d.focusedBorder = AppColors::accent();
  d.radius = 2;
  return d;
}

// Each role is set for all three colour groups, so no group is left with a toolkit default for
// these roles. The disabled group differs in its text roles, which are dimmed, and in its
// highlight.
QPalette AppThemeData::qtPalette() const {
  const AppPalette& p = palette;
  QPalette q;
  const QColor white(0xFF, 0xFF, 0xFF);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = g == QPalette::Disabled;
    q.setColor(g, QPalette::Window, rgb(p.bg));
    q.setColor(g, QPalette::WindowText, rgb(off ? p.textDim : p.text));
    q.setColor(g, QPalette::Base, rgb(p.surfaceAlt));
    q.setColor(g, QPalette::AlternateBase, rgb(p.surface));
    q.setColor(g, QPalette::ToolTipBase, rgb(p.surfaceAlt));
    q.setColor(g, QPalette::ToolTipText, rgb(p.text));
    q.setColor(g, QPalette::PlaceholderText, rgb(p.textDim));
    q.setColor(g, QPalette::Text, rgb(off ? p.textDim : p.text));
    q.setColor(g, QPalette::Button, rgb(p.surface));
    q.setColor(g, QPalette::ButtonText, rgb(off ? p.textDim : p.text));
    q.setColor(g, QPalette::BrightText, white);
    q.setColor(g, QPalette::Light, rgb(p.surfaceAlt));
    // Midlight, Mid and Dark share the stroke colour, so edges shaded from these roles come out in
    // one flat tone.
    q.setColor(g, QPalette::Midlight, rgb(p.stroke));
    q.setColor(g, QPalette::Mid, rgb(p.stroke));
    q.setColor(g, QPalette::Dark, rgb(p.stroke));
    q.setColor(g, QPalette::Shadow, QColor(0, 0, 0));
    // A disabled selection falls back to the stroke colour, so that only enabled widgets show the
    // accent here.
    q.setColor(g, QPalette::Highlight, off ? rgb(p.stroke) : rgb(p.accent));
    q.setColor(g, QPalette::HighlightedText, white);
    q.setColor(g, QPalette::Link, rgb(p.accent));
    q.setColor(g, QPalette::LinkVisited, rgb(p.accent2));
  }
  return q;
}

// Each block fills its numbered places in a single arg() call, and a number may occur more than
// once in a block. The slider sizes depend on each other: hovering adds a 6 px border round the 14
// px thumb, which makes it 26 px across, so the radius goes from 7 to 13 and the margins grow by 6
// px to keep the thumb centred. Change these values together.
QString AppThemeData::styleSheet() const {
  const AppPalette& p = palette;
  // The overlays are made from the text colour, so the same opacity lightens the dark appearance
  // and darkens the light one.
  const QColor hover = withOpacity(p.text, 0.08);
  const QColor disabledFill = withOpacity(p.text, 0.12);
  const QColor disabledText = withOpacity(p.text, 0.38);
  // Built from this theme's palette and not with inputDecoration(), which would take the palette
  // in force. Radius and padding keep their defaults; the label and suffix colours stay unset
  // because the field's style sheet does not use them.
  const InputDecoration field = [&] {
    InputDecoration d;
    d.fill = rgb(p.surfaceAlt);
    d.border = rgb(p.stroke);
    d.focusedBorder = rgb(p.accent);
    return d;
  }();
  // Menu items reach their 30 px as 22 px minimum height plus 4 px of padding above and below. The
  // popup rule overrides the background of the plain QMenu rule because its property selector is
  // more specific; border and item rules still apply to popups.
  QString s;
  // Menu bar: flat on the page background, no insets, square.
  s += QStringLiteral(
           "QMenuBar { background: %1; color: %2; border: none; padding: 0px; margin: 0px; }"
           "QMenuBar::item { background: transparent; padding: 4px 12px; border-radius: 0px; }"
           "QMenuBar::item:selected { background: %3; }")
           .arg(css(p.bg), css(p.text), css(hover));
  // Drop-down and submenu panels; items 30 px high, 12/4 insets, square.
  s += QStringLiteral(
           "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 2px; padding: 0px; }"
           "QMenu::item { padding: 4px 12px; min-height: 22px; border-radius: 0px; }"
           "QMenu::item:selected { background: %4; }"
           "QMenu::item:disabled { color: %5; }"
           "QMenu::separator { height: 1px; background: %3; margin: 0px; }")
           .arg(css(p.surface), css(p.text), css(p.stroke), css(hover), css(disabledText));
  // Popup menus sit on the alternate surface with 13 px text.
  s += QStringLiteral("QMenu[corvaneRole=\"popup\"] { background: %1; font-size: 13px; }").arg(css(p.surfaceAlt));
  s += field.styleSheet();
  // A second QLineEdit rule beside the one from the decoration. The two set different properties,
  // so both take effect.
  s += QStringLiteral("QLineEdit { color: %1; selection-background-color: %2; }").arg(css(p.text), css(p.accent));
  // Filled buttons.
  s += QStringLiteral(
           "QPushButton { background: %1; color: #FFFFFFFF; border: none; border-radius: 2px;"
           " padding: 12px 20px; font-weight: 600; }"
           "QPushButton:hover { background: %2; }"
           "QPushButton:disabled { background: %3; color: %4; }")
           .arg(css(p.accent), css(rgb(p.accent).lighter(110)), css(disabledFill), css(disabledText));
  // Sliders: 3-px track, accent thumb.
  s += QStringLiteral(
           "QSlider::groove:horizontal { height: 3px; background: %1; border: none; }"
           "QSlider::sub-page:horizontal { background: %2; }"
           "QSlider::add-page:horizontal { background: %1; }"
           "QSlider::handle:horizontal { background: %2; width: 14px; height: 14px;"
           " margin: -6px 0px; border-radius: 7px; }"
           "QSlider::handle:horizontal:hover { border: 6px solid %3; margin: -12px -6px; border-radius: 13px; }")
           .arg(css(p.stroke), css(p.accent), css(withOpacity(p.accent, 0.13)));
  // Dividers.
  s += QStringLiteral(
           "QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { background: %1; border: none;"
           " min-height: 1px; min-width: 1px; }")
           .arg(css(p.stroke));
  // Dialogs and tool tips.
  s += QStringLiteral(
           "QDialog { background: %1; }"
           "QToolTip { background: %2; color: %3; border: 1px solid %4; border-radius: 2px; padding: 4px 8px; }")
           .arg(css(p.surface), css(p.surfaceAlt), css(p.text), css(p.stroke));
  return s;
}

}  // namespace corvane
