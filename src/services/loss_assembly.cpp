/*
 * Splits the loss calculation into a part fixed for a run and a part that depends on speed. The
 * settings record is built first and fits the steel grades' core loss laws. The assembly then
 * evaluates the field's spectra with those laws at the input's speed, adds bearing and windage
 * drag, and derives torque, powers and bus current from the sum. Later figures build on earlier
 * ones, so the losses must be in place before the shaft torque and the power balance.
 */
#include "services/loss_assembly.h"

#include <algorithm>
#include <cmath>

#include "logic/bearing_loss.h"
#include "logic/machine_rules.h"
#include "logic/power_flow.h"
#include "logic/windage_loss.h"
#include "models/design_config.h"
#include "models/geometry.h"
#include "models/numeric.h"

namespace corvane {
RequestLossSettings RequestLossSettings::of(const RunInput& input) {
  RequestLossSettings r;
  r.statorLaw = fitCoreLossLaw(input.statorSteel.lossCurves);
  r.rotorLaw = fitCoreLossLaw(input.rotorSteel.lossCurves);
  r.statorDensityKgM3 = input.statorSteel.densityKgM3;
  r.rotorDensityKgM3 = input.rotorSteel.densityKgM3;
  r.magnetConductivitySM = input.magnet.conductivitySM;
  r.stackingFactor = input.fea.stackingFactor;
  r.stackLengthM = input.fea.stackLengthM;
  r.losses = input.losses;
  r.bearingTempC = input.operatingPoint.bearingTempC;
  r.dcBusVoltageV = input.operatingPoint.dcBusVoltageV;
  r.drag = DragLossInputs::of(input.geometry);
  return r;
}

FieldLossSettings RequestLossSettings::fieldLossSettings(double speedRpm, int polePairs) const {
  return {.speedRpm = speedRpm,
          .polePairs = polePairs,
          .stackLengthM = stackLengthM,
          .stackingFactor = stackingFactor,
          .statorLaw = &statorLaw,
          .rotorLaw = &rotorLaw,
          .statorDensityKgM3 = statorDensityKgM3,
          .rotorDensityKgM3 = rotorDensityKgM3,
          .magnetConductivitySM = magnetConductivitySM,
          .coreLossOn = losses.enableCoreLoss,
          .coreLossMultiplier = losses.coreLossMultiplier,
          .magnetLossOn = losses.enableMagnetEddyLoss,
          .magnetLossMultiplier = losses.magnetLossMultiplier};
}

// The torque and copper loss it reads from the summary are never written here, so a second call
// with the same objects replaces the earlier figures instead of adding to them.
void assembleLossFigures(SimulationSummary& s, Waveforms& wf, const FieldLossSpectra& spectra,
                         const RequestLossSettings& r, const FeaInputData& input, bool openCircuit) {
  // A speed that is not finite counts as standstill, which skips the bearing loss and the drag
  // torque below.
  const double rpm = std::isfinite(input.speedRpm) ? input.speedRpm : 0.0;
  const double omega = angularSpeedRadS(rpm);

  const FieldLosses field = evaluateFieldLosses(spectra, r.fieldLossSettings(rpm, input.polePairs));

  // Drag at the operating speed and torque, by the Losses page's models.
  const double torque = std::isfinite(s.avgTorqueNm) ? std::fabs(s.avgTorqueNm) : 0.0;
  double bearing = 0.0;
  if (rpm > 0) {
    const std::vector<double> speed{rpm};
    // The bearing model works on a list of speeds, so a list of one goes in and its single entry
    // comes out.
    auto one = [&](double load) {
      return bearingLossCurveW(r.losses.bearingType, speed, r.drag.boreMm, load, r.drag.bearingOutsideMm,
                               r.drag.leverRadiusM, r.bearingTempC, torque)[0];
    };
    // The multiplier enters the model as the load on that bearing, whereas the windage multiplier
    // scales finished watts.
    if (r.losses.bearingLossFront) bearing += one(r.losses.bearingLoadMultiplierFront);
    if (r.losses.bearingLossRear) bearing += one(r.losses.bearingLoadMultiplierRear);
  }
  const double windage = r.losses.windageLossEnable
                             ? windageLossW(r.drag.airgapM, r.drag.rotorOdM, rpm, r.drag.stackLengthM, r.bearingTempC) *
                                   r.losses.windageLossMultiplier
                             : 0.0;

  s.coreLossW = field.coreW();
  s.magnetLossW = field.magnetW;
  s.bearingLossW = bearing;
  s.windageLossW = windage;
  // Copper loss stays out of the drag because it does not brake the shaft: 90 W of drag and 110 W
  // of copper loss total 200 W, but only the 90 W become loss torque.
  const double drag = s.coreLossW + s.magnetLossW + bearing + windage;
  s.totalLossW = drag + s.copperLossW;

  // Shaft torque: the drag torque opposes the rotation in both senses, so it
  // lowers a motor's torque and adds to what a generator's shaft must give.
  const double lossTorque = omega > 0 ? drag / omega : 0.0;
  // With 90 W of drag at 300 rad/s the loss torque is 0.3 Nm, so 10 Nm becomes 9.7 and -10 Nm
  // becomes -10.3.
  s.avgMechTorqueNm = s.avgTorqueNm - lossTorque;
  wf.mechTorqueNm.resize(wf.torqueNm.size());
  // Every sample shifts by the same average loss torque, so the ripple keeps its size.
  for (std::size_t k = 0; k < wf.torqueNm.size(); ++k) wf.mechTorqueNm[k] = wf.torqueNm[k] - lossTorque;

  // Powers in the sense the power flows: a motor's input is electrical, a
  // generator's mechanical; where the losses exceed the EM power nothing
  // comes out and the efficiency is 0.
  const PowerBalance balance = balancePowers(s.avgTorqueNm * omega, drag, s.copperLossW, openCircuit);
  s.inputPowerW = balance.inputW;
  s.outputPowerW = balance.outputW;
  s.efficiencyPct = balance.efficiencyPct;
  // For example, 800 W at 400 V gives 2 A; a bus voltage of zero gives 0 instead of a division by
  // zero.
  s.dcBusCurrentA = (!openCircuit && r.dcBusVoltageV > 0) ? balance.electricalW / r.dcBusVoltageV : 0.0;

  s.coreLossAboveTableW = field.coreAboveTableW;
  // The stator's table limit wins when both grades have a law; the rotor's is used only when the
  // stator's is empty.
  s.coreLossTableTopT = !r.statorLaw.empty() ? r.statorLaw.tableTopT() : r.rotorLaw.tableTopT();

  auto region = [](double& peak, double& mean, const RegionFlux& flux) {
    peak = flux.peakT;
    mean = flux.meanT;
  };
  // Flux densities are copied from the spectra unchanged, so they do not vary with the speed given
  // here.
  region(s.bPeakAirgapT, s.bMeanAirgapT, spectra.airgap);
  region(s.bPeakStatorT, s.bMeanStatorT, spectra.statorIron);
  region(s.bPeakRotorT, s.bMeanRotorT, spectra.rotorIron);
  region(s.bPeakMagnetT, s.bMeanMagnetT, spectra.magnet);
}

}  // namespace corvane
