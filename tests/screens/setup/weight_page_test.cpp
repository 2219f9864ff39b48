// The Setup screen's weight page: the material rows and their masses.
#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace weight_page_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

class WeightPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void weightRows() {
    Fixture f;
    f.page(SetupPage::weight);
    QCOMPARE(f.find<DropdownFieldBase>("materialStatorCore")->button()->shownText(), QStringLiteral("M-19 29 Ga (NO)"));
    QCOMPARE(f.find<DropdownFieldBase>("materialRotorCore")->button()->shownText(), QStringLiteral("M-19 29 Ga (NO)"));
    QCOMPARE(f.find<DropdownFieldBase>("materialMagnets")->button()->shownText(), QStringLiteral("NdFeB N42UH"));
    QCOMPARE(f.find<DropdownFieldBase>("materialWinding")->button()->shownText(), QStringLiteral("Copper"));
    auto massOf = [&](const char* name) { return f.find<QLabel>(name)->text().chopped(3).toDouble(); };
    const double copper = massOf("massWinding");
    const double total = f.find<ReadoutField>("totalMass")->value().chopped(3).toDouble();
    const double magnets = massOf("massMagnets");
    f.state.design.machineMaterialsProvider.set(
        f.state.design.machineMaterialsProvider.value().copyWith({.windingKey = "aluminum", .magnetKey = "N35"}));
    f.settle();
    QVERIFY(std::fabs(massOf("massWinding") - copper * 2700 / 8960) < 0.002);
    QVERIFY(std::fabs(f.find<ReadoutField>("totalMass")->value().chopped(3).toDouble() -
                      (total - copper + massOf("massWinding"))) < 0.002);
    QCOMPARE(massOf("massMagnets"), magnets);
    // An unknown key shows no entry; the masses use the fallback grade.
    f.state.design.machineMaterialsProvider.set(
        f.state.design.machineMaterialsProvider.value().copyWith({.statorSteelKey = "x"}));
    f.settle();
    QCOMPARE(f.find<DropdownFieldBase>("materialStatorCore")->button()->selectedIndex(), -1);
  }

  // A stack length of 0 leaves the winding (its end windings are counted per
  // unit of stack) and the total without a value: a dash, never "NaN".
  void massesWithoutAValue() {
    Fixture f;
    f.page(SetupPage::weight);
    for (double stack : {0.0, -0.0}) {
      f.state.design.geometryProvider.set(Geometry{}.copyWith({.stackLengthMm = stack}));
      f.settle();
      QCOMPARE(f.find<QLabel>("massWinding")->text(), QStringLiteral("\u2014"));
      QCOMPARE(f.find<ReadoutField>("totalMass")->value(), QStringLiteral("\u2014"));
      QCOMPARE(f.find<QLabel>("massMagnets")->text(), QStringLiteral("0.000 kg"));
    }
  }

  // A design that cannot be built has no masses: every row and the total
  // read as a dash, never a figure (a stator OD of 1e-12 mm computed a
  // stator core of -1.5 kg, a 7 mm liner a coil that does not fit).
  void invalidDesignMassesReadAsADash() {
    struct Case {
      const char* name;
      Geometry g;
      CoilConfig c;
    };
    for (const Case& c :
         {Case{"stator OD 1e-12 mm", Geometry{}.copyWith({.statorOuterDmm = 1e-12}), CoilConfig{}},
          Case{"bore above the outer diameter", Geometry{}.copyWith({.statorInnerDmm = 120.0}), CoilConfig{}},
          Case{"7 mm liner", Geometry{}, CoilConfig{}.copyWith({.linerMm = 7.0})}}) {
      Fixture f;
      f.page(SetupPage::weight);
      f.state.design.geometryProvider.set(c.g);
      f.state.design.coilConfigProvider.set(c.c);
      f.settle();
      for (const char* row : {"massStatorCore", "massRotorCore", "massMagnets", "massWinding"})
        QVERIFY2(f.find<QLabel>(row)->text() == QStringLiteral("\u2014"), c.name);
      QVERIFY2(f.find<ReadoutField>("totalMass")->value() == QStringLiteral("\u2014"), c.name);
    }
    // Left as images, wide and narrow, in both themes.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (QSize size : {QSize(1280, 800), QSize(780, 700)}) {
        Fixture f(size);
        f.state.session.themeModeProvider.set(mode);
        f.settle();
        f.home().setTabIndex(3);  // a brightness flip rebuilt the window
        f.page(SetupPage::weight);
        f.state.design.geometryProvider.set(Geometry{}.copyWith({.statorOuterDmm = 1e-12}));
        f.settle();
        const QString name = QStringLiteral("setup_weight_invalid_%1x%2_%3.png")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(mode == ThemeMode::dark ? "dark" : "light");
        QVERIFY(f.app.grab().save(QDir(artefactDir()).filePath(name)));
      }
    }
  }
};

CORVANE_TEST_CLASS(WeightPageTest)

}  // namespace
}  // namespace weight_page_test
#include "weight_page_test.moc"
