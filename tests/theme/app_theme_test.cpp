// The theme: the palette in force before and after a switch, the getters'
// mapping, the decorations, the generated scheme with its five replaced
// roles, the text roles, the input decoration, the Qt palette and style
// sheet and the font loading.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"

using namespace corvane;

namespace {

QString cssOf(QRgb c) {
  const QColor q = QColor::fromRgba(c);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alpha());
}

struct LightPalette {
  LightPalette() { AppColors::setPalette(AppPalette::light()); }
  ~LightPalette() { AppColors::setPalette(AppPalette::dark()); }
};

}  // namespace

class AppThemeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Must stay the first case: nothing has assigned the palette yet.
  void darkBeforeTheRootBuilds() {
    QCOMPARE(AppColors::palette(), AppPalette::dark());
    QCOMPARE(AppColors::bg(), QColor::fromRgba(0xFF070809));
  }

  void gettersReadThePaletteInForce() {
    for (const AppPalette& p : {AppPalette::light(), AppPalette::dark()}) {
      AppColors::setPalette(p);
      const QRgb got[] = {AppColors::bg().rgba(),     AppColors::surface().rgba(), AppColors::surfaceAlt().rgba(),
                          AppColors::stroke().rgba(), AppColors::accent().rgba(),  AppColors::accent2().rgba(),
                          AppColors::danger().rgba(), AppColors::text().rgba(),    AppColors::textDim().rgba()};
      const QRgb want[] = {p.bg, p.surface, p.surfaceAlt, p.stroke, p.accent, p.accent2, p.danger, p.text, p.textDim};
      for (int i = 0; i < 9; ++i) QCOMPARE(got[i], want[i]);
    }
    QCOMPARE(AppPalette::light().accent, QRgb(0xFF2F6CA8));
    QCOMPARE(AppPalette::dark().bgDeep, QRgb(0xFF050608));
  }

  void decorations() {
    struct Case {
      const char* name;
      BoxDecoration d;
      QRgb fill;
      BoxDecoration::Border border;
      double radius;
    };
    LightPalette light;
    const AppPalette p = AppPalette::light();
    const Case cases[] = {
        {.name = "brandMark()",
         .d = AppDecor::brandMark(),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 2},
        {.name = "brandMark(12)",
         .d = AppDecor::brandMark(12),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 12},
        {.name = "panel", .d = AppDecor::panel(), .fill = p.surface, .border = BoxDecoration::Border::all, .radius = 3},
        {.name = "navBarShell",
         .d = AppDecor::navBarShell(),
         .fill = p.surface,
         .border = BoxDecoration::Border::top,
         .radius = 0},
        {.name = "titleBar",
         .d = AppDecor::titleBar(),
         .fill = p.bg,
         .border = BoxDecoration::Border::bottom,
         .radius = 0},
        {.name = "badgeChip",
         .d = AppDecor::badgeChip(),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 2},
        {.name = "segmentedTrack",
         .d = AppDecor::segmentedTrack(),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 2},
    };
    for (const Case& c : cases) {
      QVERIFY2(c.d.fill.rgba() == c.fill, c.name);
      QVERIFY2(c.d.border == c.border, c.name);
      QVERIFY2(c.d.radius == c.radius, c.name);
      QVERIFY2(c.d.borderColor.rgba() == p.stroke, c.name);
    }
    const BoxDecoration u = AppDecor::accentUnderline();
    QCOMPARE(u.border, BoxDecoration::Border::none);
    QCOMPARE(u.gradient.size(), 3);
    QCOMPARE(u.gradient[0].first, 0.0);
    QCOMPARE(u.gradient[0].second, withOpacity(p.accent, 0.55));
    QCOMPARE(u.gradient[1].first, 0.35);
    QCOMPARE(u.gradient[1].second.rgba(), p.stroke);
    QCOMPARE(u.gradient[2].first, 1.0);
    QCOMPARE(u.gradient[2].second.alpha(), 0);
  }

  void decorationPaintsBorderInsideTheBox() {
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter painter(&img);
    BoxDecoration d;
    d.fill = Qt::white;
    d.border = BoxDecoration::Border::bottom;
    d.borderColor = Qt::red;
    d.paint(painter, QRectF(0, 0, 20, 10));
    painter.end();
    QCOMPARE(img.pixelColor(10, 9), QColor(Qt::red));
    QCOMPARE(img.pixelColor(10, 8), QColor(Qt::white));
    QCOMPARE(img.pixelColor(10, 0), QColor(Qt::white));
  }

  void schemeTakesFiveRolesFromThePalette() {
    for (const AppThemeData& t : {AppTheme::light(), AppTheme::dark()}) {
      const AppColorScheme generated = AppColorScheme::seeded(t.brightness);
      QCOMPARE(t.colorScheme.surface, t.palette.surface);
      QCOMPARE(t.colorScheme.primary, t.palette.accent);
      QCOMPARE(t.colorScheme.secondary, t.palette.accent2);
      QCOMPARE(t.colorScheme.error, t.palette.danger);
      QCOMPARE(t.colorScheme.onSurface, t.palette.text);
      QCOMPARE(t.colorScheme.tertiary, generated.tertiary);
      QCOMPARE(t.colorScheme.outline, generated.outline);
      QCOMPARE(t.colorScheme.primaryContainer, generated.primaryContainer);
    }
    QCOMPARE(AppTheme::light().brightness, Brightness::light);
    QCOMPARE(AppTheme::dark().brightness, Brightness::dark);
    // Tonal roles go dark-on-light and light-on-dark.
    QVERIFY(QColor::fromRgba(AppColorScheme::seeded(Brightness::light).onPrimaryContainer).lightness() <
            QColor::fromRgba(AppColorScheme::seeded(Brightness::dark).onPrimaryContainer).lightness());
  }

  void themeReadsOnlyItsPalette() {
    // Built for light while dark is in force: light colours throughout.
    QCOMPARE(AppColors::palette(), AppPalette::dark());
    const AppThemeData t = AppTheme::light();
    QCOMPARE(t.navRail.background.rgba(), AppPalette::light().surface);
    QCOMPARE(t.bottomNav.indicator, withOpacity(AppPalette::light().accent, 0.18));
    QCOMPARE(t.qtPalette().color(QPalette::Window).rgba(), AppPalette::light().bg);
    QVERIFY(t.styleSheet().contains(cssOf(AppPalette::light().surface)));
    QVERIFY(!t.styleSheet().contains(cssOf(AppPalette::dark().surface)));
  }

  void textRoles() {
    const AppThemeData t = AppTheme::dark();
    const AppPalette& p = t.palette;
    struct Case {
      const char* name;
      TextStyle s;
      double size;
      int weight;
      double spacing;
      QRgb color;
    };
    const Case cases[] = {
        {.name = "headlineSmall",
         .s = t.textTheme.headlineSmall,
         .size = 24,
         .weight = 600,
         .spacing = -0.4,
         .color = p.text},
        {.name = "titleMedium",
         .s = t.textTheme.titleMedium,
         .size = 14,
         .weight = 600,
         .spacing = 0.15,
         .color = p.text},
        {.name = "bodyMedium",
         .s = t.textTheme.bodyMedium,
         .size = 12,
         .weight = 400,
         .spacing = 0.25,
         .color = p.textDim},
        {.name = "labelLarge", .s = t.textTheme.labelLarge, .size = 14, .weight = 600, .spacing = 0.1, .color = p.text},
        {.name = "bodyLarge", .s = t.textTheme.bodyLarge, .size = 16, .weight = 400, .spacing = 0.5, .color = p.text},
        {.name = "displayLarge",
         .s = t.textTheme.displayLarge,
         .size = 57,
         .weight = 400,
         .spacing = -0.25,
         .color = p.text},
    };
    for (const Case& c : cases) {
      QVERIFY2(c.s.size == c.size, c.name);
      QVERIFY2(c.s.weight == c.weight, c.name);
      QVERIFY2(c.s.letterSpacing == c.spacing, c.name);
      QVERIFY2(c.s.color == c.color, c.name);
      QVERIFY2(c.s.font().family() == AppFonts::sansFamily(), c.name);
    }
    QCOMPARE(t.textTheme.bodyMedium.height, 1.4);
  }

  void inputDecoration() {
    LightPalette light;
    const InputDecoration plain = AppTheme::inputDecoration(QStringLiteral("Turns"), QStringLiteral("mm"));
    QCOMPARE(plain.labelText, QStringLiteral("Turns"));
    QCOMPARE(plain.suffixText, QStringLiteral("mm"));
    QVERIFY(!plain.isDense);
    QVERIFY(!plain.contentPadding.has_value());
    QCOMPARE(plain.effectivePadding(), QMargins(12, 12, 12, 12));
    QCOMPARE(plain.fill.rgba(), AppPalette::light().surfaceAlt);
    QCOMPARE(plain.border.rgba(), AppPalette::light().stroke);
    QCOMPARE(plain.focusedBorder.rgba(), AppPalette::light().accent);
    QCOMPARE(plain.suffixColor.rgba(), AppPalette::light().textDim);
    QCOMPARE(plain.suffixSize, 11.0);
    QCOMPARE(plain.radius, 2.0);
    QVERIFY(plain.styleSheet().contains(QStringLiteral("padding: 11px 11px 11px 11px")));

    const InputDecoration dense = AppTheme::inputDecoration({}, {}, true, QMargins(8, 6, 8, 6));
    QVERIFY(dense.isDense);
    QCOMPARE(dense.effectivePadding(), QMargins(8, 6, 8, 6));
    QVERIFY(dense.styleSheet().contains(QStringLiteral("padding: 5px 7px 5px 7px")));
    QVERIFY(dense.styleSheet().contains(QStringLiteral("QLineEdit:focus { border-color: ") +
                                        cssOf(AppPalette::light().accent)));
  }

  void bgDeepReachesNothing() {
    for (const AppThemeData& t : {AppTheme::light(), AppTheme::dark()}) {
      QVERIFY(!t.styleSheet().contains(cssOf(t.palette.bgDeep)));
      const QPalette q = t.qtPalette();
      for (int role = 0; role < QPalette::NColorRoles; ++role) {
        QVERIFY(q.color(QPalette::Active, static_cast<QPalette::ColorRole>(role)).rgba() != t.palette.bgDeep);
      }
    }
  }

  void fontsLoadFromTheFolderBesideTheProgram() {
    QTemporaryDir empty;
    const FontLoadReport none = AppFonts::load(empty.path());
    QCOMPARE(none.filesLoaded, 0);
    QVERIFY(!none.complete());
    const FontLoadReport missing = AppFonts::load(empty.filePath(QStringLiteral("no-such-folder")));
    QVERIFY(!missing.complete());

    const FontLoadReport report = AppFonts::load(AppFonts::defaultFolder());
    if (report.filesLoaded == 0) QSKIP("IBM Plex fonts not installed (scripts/setup.sh)");
    QVERIFY(report.complete());
    QLabel label(QStringLiteral("Stator"));
    label.setFont(AppFonts::sans(13, 600));
    QCOMPARE(QFontInfo(label.font()).family(), AppFonts::sansFamily());
    QCOMPARE(QFontInfo(AppFonts::mono(9.5, 500)).family(), AppFonts::monoFamily());
    QVERIFY(QFontInfo(AppFonts::sans(12, 400)).fixedPitch() == false);
    QVERIFY(QFontInfo(AppFonts::mono(12, 400)).fixedPitch());
  }
};

QTEST_MAIN(AppThemeTest)
#include "app_theme_test.moc"
