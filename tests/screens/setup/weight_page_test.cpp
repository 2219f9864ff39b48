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
};

CORVANE_TEST_CLASS(WeightPageTest)

}  // namespace
}  // namespace weight_page_test
#include "weight_page_test.moc"
