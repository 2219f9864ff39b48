// The Setup screen's EM solve page: its defaults and the mesh steppers.
#include "support/setup_fixture.h"

using namespace corvane;
using namespace corvane::setup_test;

class EmSolvePageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void emSolveDefaultsAndSteppers() {
    Fixture f;
    f.page(SetupPage::emSolve);
    QCOMPARE(f.find<NumberField>("stackingFactor")->shownText(), QStringLiteral("0.970"));
    QCOMPARE(f.find<NumberField>("endEffectsTorqueMultiplier")->shownText(), QStringLiteral("1.000"));
    QCOMPARE(f.find<StepperRow>("radialLayers")->value(), 32);
    QCOMPARE(f.find<StepperRow>("angularDivisions")->value(), 168);
    struct Case {
      const char* stepper;
      MeshOptions start;
      bool plus;
      int MeshOptions::*field;
      int expected;
    };
    const MeshOptions d;
    const Case cases[] = {
        {.stepper = "angularDivisions",
         .start = d,
         .plus = true,
         .field = &MeshOptions::angularDivisions,
         .expected = 180},
        {.stepper = "angularDivisions",
         .start = d,
         .plus = false,
         .field = &MeshOptions::angularDivisions,
         .expected = 156},
        {.stepper = "rotorSteps", .start = d, .plus = true, .field = &MeshOptions::rotorSteps, .expected = 42},
        {.stepper = "rotorSteps", .start = d, .plus = false, .field = &MeshOptions::rotorSteps, .expected = 38},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 30}),
         .plus = true,
         .field = &MeshOptions::radialLayers,
         .expected = 34},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 30}),
         .plus = false,
         .field = &MeshOptions::radialLayers,
         .expected = 26},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 16}),
         .plus = false,
         .field = &MeshOptions::radialLayers,
         .expected = 16},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 120}),
         .plus = true,
         .field = &MeshOptions::radialLayers,
         .expected = 120},
        {.stepper = "angularDivisions",
         .start = d.copyWith({.angularDivisions = 500}),
         .plus = true,
         .field = &MeshOptions::angularDivisions,
         .expected = 480},
        {.stepper = "angularDivisions",
         .start = d.copyWith({.angularDivisions = 500}),
         .plus = false,
         .field = &MeshOptions::angularDivisions,
         .expected = 480},
    };
    for (const Case& c : cases) {
      f.state.design.meshProvider.set(c.start);
      f.settle();
      auto* s = f.find<StepperRow>(c.stepper);
      click(c.plus ? s->plusButton() : s->minusButton());
      QCOMPARE(f.state.design.meshProvider.value().*(c.field), c.expected);
    }
  }
};

QTEST_MAIN(EmSolvePageTest)
#include "em_solve_page_test.moc"
