// The Setup screen's EM solve page: its defaults and the mesh steppers.
#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace em_solve_page_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

// The tests drive the page from both ends. The first presses stepper buttons and reads the mesh
// options back from the design, and the second writes the design and reads the note that the page
// shows in reply. settle() stands between a provider write and the next look at a widget, so that
// the page has caught up with the new value.
class EmSolvePageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this slot once before the tests, so the fonts are loaded before a Fixture builds
  // its window.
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
      // A pointer to member lets one loop read back whichever mesh option the case's button
      // changes.
      int MeshOptions::*field;
      int expected;
    };
    const MeshOptions d;
    // The expected values fix each stepper's step: 12 for angular divisions (168 to 180 or 156), 2
    // for rotor steps, 4 for radial layers. Starting at 30 layers shows that a step is added to
    // the current value and not snapped to a multiple of 4. The limit applies after the step: from
    // 500 divisions, both 512 and 488 end at 480.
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
      // Each case writes the whole set of options, so nothing carries over from the case before.
      f.state.design.meshProvider.set(c.start);
      f.settle();
      auto* s = f.find<StepperRow>(c.stepper);
      click(c.plus ? s->plusButton() : s->minusButton());
      QCOMPARE(f.state.design.meshProvider.value().*(c.field), c.expected);
    }
  }

  // The note under the rotor steps: hidden at a count that resolves the
  // cogging period, shown with the phases and the nearest resolving count
  // at one that does not, and following the slots and poles of the design.
  void rotorStepsNoteFollowsTheCoggingPeriod() {
    Fixture f;
    f.page(SetupPage::emSolve);
    auto* note = f.find<QLabel>("rotorStepsNote");
    QVERIFY(note->isHidden());  // 24 slots, 4 poles, 40 steps: 10 phases
    struct Case {
      int slots, polePairs, steps;
      const char* shown;  // null: hidden
    };
    // Phases are the steps divided by their common factor with the cogging cycles a period. With
    // 24 slots and 2 pole pairs there are 12 cycles: 48 steps share a factor of 12 and visit 4
    // phases, 30 share 6 and visit 5, 40 share 4 and visit 10. The note for 30 names 34 (17
    // phases) and passes over 32, which visits 8.
    const Case cases[] = {
        {24, 2, 48,
         "48 rotor steps visit 4 of the cogging period's phases: the torque ripple and cogging they read "
         "undersample it. 50 steps resolve it."},
        {24, 2, 30,
         "30 rotor steps visit 5 of the cogging period's phases: the torque ripple and cogging they read "
         "undersample it. 34 steps resolve it."},
        {24, 2, 40, nullptr},
        // 8 poles: 6 cogging cycles a period, so 36 steps visit 6 phases
        // and 40 steps 20.
        {24, 4, 36,
         "36 rotor steps visit 6 of the cogging period's phases: the torque ripple and cogging they read "
         "undersample it. 38 steps resolve it."},
        {24, 4, 40, nullptr},
    };
    // The label is found once, before the loop, so the page must update that same label and not
    // replace it. The hidden rows follow shown ones, which checks that the note goes away again.
    for (const Case& c : cases) {
      f.state.design.geometryProvider.set(
          f.state.design.geometryProvider.value().copyWith({.slots = c.slots, .polePairs = c.polePairs}));
      f.state.design.meshProvider.set(f.state.design.meshProvider.value().copyWith({.rotorSteps = c.steps}));
      f.settle();
      if (c.shown == nullptr) {
        QVERIFY2(note->isHidden(), qPrintable(note->text()));
      } else {
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), QString::fromUtf8(c.shown));
      }
    }
  }
};

CORVANE_TEST_CLASS(EmSolvePageTest)

}  // namespace
}  // namespace em_solve_page_test
#include "em_solve_page_test.moc"
