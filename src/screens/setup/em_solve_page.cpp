/*
 * Edits the EM solve and mesh records through number fields and steppers. An edit takes the
 * current record, copies it with one value changed and sets it on the provider; refresh() goes the
 * other way and copies the records into the widgets. The note under the steppers is worked out
 * from the geometry and the rotor-step count together, so it is renewed on each refresh.
 */
#include "screens/setup/em_solve_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "logic/rotor_step_sampling.h"
#include "providers/design_state.h"
#include "screens/setup/divider.h"
#include "screens/setup/setup_form.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/forms/section_card.h"

namespace corvane {

using namespace setup_form;

EmSolvePage::EmSolvePage(DesignState& design) : RefreshingPage(design) {
  setObjectName(QStringLiteral("emSolvePage"));
  auto* body = new QWidget;
  auto* c = column(body);
  const EmSolveSettings& em = design_.emSolveProvider.value();
  // The callbacks here call emv() at the time of the edit rather than keep the values read above,
  // so changing one field does not bring back old values of the others.
  stacking_ = new NumberField(
      QStringLiteral("Stacking factor"), QString(), em.stackingFactor,
      [this](double v) { setEm(emv().copyWith({.stackingFactor = v})); }, 3);
  stacking_->setObjectName(QStringLiteral("stackingFactor"));
  stacking_->setLimit(field_limits::kStackingFactor);
  endTorque_ = new NumberField(
      QStringLiteral("3D end effects torque multiplier"), QString(), em.endEffectsTorqueMultiplier,
      [this](double v) { setEm(emv().copyWith({.endEffectsTorqueMultiplier = v})); }, 3);
  endTorque_->setObjectName(QStringLiteral("endEffectsTorqueMultiplier"));
  endTorque_->setLimit(field_limits::kMultiplier);
  endWinding_ = new NumberField(
      QStringLiteral("End winding length multiplier"), QString(), em.endWindingLengthMultiplier,
      [this](double v) { setEm(emv().copyWith({.endWindingLengthMultiplier = v})); }, 3);
  endWinding_->setObjectName(QStringLiteral("endWindingLengthMultiplier"));
  endWinding_->setLimit(field_limits::kMultiplier);
  c->addWidget(stacking_);
  c->addWidget(endTorque_);
  c->addWidget(endWinding_);
  c->addWidget(new Divider(24));
  c->addWidget(caption(QStringLiteral("Solver mesh")));
  c->addSpacing(4);
  const MeshOptions& m = design_.meshProvider.value();
  // The numbers after the current value are minimum, maximum and step: here 16 to 120 layers in
  // steps of 4.
  radial_ = stepper("Radial layers", m.radialLayers, 16, 120, 4, "radialLayers",
                    [this](int v) { setMesh(mesh().copyWith({.radialLayers = v})); });
  airgap_ = stepper("Airgap radial layers", m.airgapRadialLayers, 2, 48, 2, "airgapRadialLayers",
                    [this](int v) { setMesh(mesh().copyWith({.airgapRadialLayers = v})); });
  angular_ = stepper("Angular divisions", m.angularDivisions, 48, 480, 12, "angularDivisions",
                     [this](int v) { setMesh(mesh().copyWith({.angularDivisions = v})); });
  // The range 6 to 120 in steps of 2 is repeated in showStepsNote(). Change both together, or the
  // note could name a count this stepper cannot reach.
  steps_ = stepper("Rotor steps / period", m.rotorSteps, 6, 120, 2, "rotorSteps",
                   [this](int v) { setMesh(mesh().copyWith({.rotorSteps = v})); });
  for (QWidget* w : {radial_, airgap_, angular_, steps_}) c->addWidget(w);
  stepsNote_ = note(QString(), 12);
  stepsNote_->setObjectName(QStringLiteral("rotorStepsNote"));
  c->addWidget(stepsNote_);
  // The constructor does not call refresh(), so the note gets its first text or is hidden here. It
  // needs stepsNote_ to exist already.
  showStepsNote();
  auto* outer = column(this);
  outer->addWidget(card(QStringLiteral("EM solve settings"),
                        QStringLiteral("Stacking, end effects, mesh and winding length"), IconGlyph::settingsComponent,
                        body));
  // No field shows the geometry, but its slots and pole pairs decide the note, so a change there
  // must reach the page as well.
  watch({&design_.emSolveProvider, &design_.meshProvider, &design_.geometryProvider});
}

void EmSolvePage::refresh() {
  const EmSolveSettings& em = emv();
  stacking_->setValue(em.stackingFactor);
  endTorque_->setValue(em.endEffectsTorqueMultiplier);
  endWinding_->setValue(em.endWindingLengthMultiplier);
  const MeshOptions& m = mesh();
  // The four members are declared as plain widgets; the casts hold because stepper() makes each of
  // them as a StepperRow.
  static_cast<StepperRow*>(radial_)->setValue(m.radialLayers);
  static_cast<StepperRow*>(airgap_)->setValue(m.airgapRadialLayers);
  static_cast<StepperRow*>(angular_)->setValue(m.angularDivisions);
  static_cast<StepperRow*>(steps_)->setValue(m.rotorSteps);
  showStepsNote();
}

// A step count that visits too few phases of the cogging period reads a
// ripple and a cogging torque that are not the machine's; the page says so
// beside the stepper and names the nearest count that resolves it.
void EmSolvePage::showStepsNote() {
  const Geometry& g = design_.geometryProvider.value();
  const int steps = mesh().rotorSteps;
  const int phases = coggingPhases(g.slots, g.polePairs, steps);
  // Zero phases hides the note too, not just a count that reaches the threshold.
  if (phases == 0 || phases >= kResolvingCoggingPhases) {
    stepsNote_->setVisible(false);
    return;
  }
  QString text = QStringLiteral(
                     "%1 rotor steps visit %2 of the cogging period's phases: the torque ripple and "
                     "cogging they read undersample it.")
                     .arg(steps)
                     .arg(phases);
  // The search gets the stepper's own limits. When it returns no positive count, the warning
  // stands without a suggestion.
  if (const int n = resolvingSteps(g.slots, g.polePairs, steps, 6, 120, 2); n > 0)
    text += QStringLiteral(" %1 steps resolve it.").arg(n);
  stepsNote_->setText(text);
  stepsNote_->setVisible(true);
}

const EmSolveSettings& EmSolvePage::emv() const { return design_.emSolveProvider.value(); }

const MeshOptions& EmSolvePage::mesh() const { return design_.meshProvider.value(); }

// Replaces the whole record, so the argument should be a copy of emv() with the change in it; a
// record built from defaults would reset the other settings. setMesh() works the same way with
// mesh().
void EmSolvePage::setEm(const EmSolveSettings& e) { design_.emSolveProvider.set(e); }

void EmSolvePage::setMesh(const MeshOptions& m) { design_.meshProvider.set(m); }

QWidget* EmSolvePage::stepper(const char* label, int v, int min, int max, int step, const char* name,
                              std::function<void(int)> f) {
  auto* s = new StepperRow(QString::fromUtf8(label), v, min, max, step, std::move(f));
  s->setObjectName(QLatin1String(name));
  return s;
}

}  // namespace corvane
