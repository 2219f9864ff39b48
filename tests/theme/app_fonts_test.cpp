// The typefaces load from the folder beside the program, and a folder without
// them says so.
#include <QFontInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"

namespace app_fonts_test {
namespace {

using namespace corvane;

// Loads from an empty folder, from one that does not exist and from the default one, then asks Qt
// which family it really matched.
class AppFontsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void fontsLoadFromTheFolderBesideTheProgram() {
    QTemporaryDir empty;
    const FontLoadReport none = AppFonts::load(empty.path());
    QCOMPARE(none.filesLoaded, 0);
    QVERIFY(!none.complete());
    const FontLoadReport missing = AppFonts::load(empty.filePath(QStringLiteral("no-such-folder")));
    QVERIFY(!missing.complete());

    const FontLoadReport report = AppFonts::load(AppFonts::defaultFolder());
    // Without a single file the rest is skipped; with some of them loaded the test goes on to
    // complete().
    if (report.filesLoaded == 0) QSKIP("IBM Plex fonts not installed (scripts/setup.sh)");
    QVERIFY(report.complete());
    QLabel label(QStringLiteral("Stator"));
    label.setFont(AppFonts::sans(13, 600));
    // QFontInfo names the face Qt matched, whereas QFont::family() returns the name asked for even
    // when another face stands in.
    QCOMPARE(QFontInfo(label.font()).family(), AppFonts::sansFamily());
    QCOMPARE(QFontInfo(AppFonts::mono(9.5, 500)).family(), AppFonts::monoFamily());
    QVERIFY(QFontInfo(AppFonts::sans(12, 400)).fixedPitch() == false);
    QVERIFY(QFontInfo(AppFonts::mono(12, 400)).fixedPitch());
  }
};

CORVANE_TEST_CLASS(AppFontsTest)

}  // namespace
}  // namespace app_fonts_test
#include "app_fonts_test.moc"
