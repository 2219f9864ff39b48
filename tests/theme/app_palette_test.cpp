// The palette: dark before anything assigns one, and the colour getters read
// the palette in force.
#include <QTest>

#include "support/test_class.h"
#include "theme/app_colors.h"

namespace app_palette_test {
namespace {

using namespace corvane;

class AppPaletteTest : public QObject {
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
};

CORVANE_TEST_CLASS(AppPaletteTest)

}  // namespace
}  // namespace app_palette_test
#include "app_palette_test.moc"
