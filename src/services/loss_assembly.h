#pragma once
// The speed-dependent figures of a local analysis: iron, magnet, bearing and
// windage loss, shaft torque, input and output power, efficiency, DC-bus
// current, and the regional flux densities, from the field's loss spectra and
// the run's settings.
#include "logic/drag_loss_inputs.h"
#include "logic/field_loss.h"
#include "models/design_config.h"
#include "models/simulation_result.h"
#include "logic/fea_input_data.h"
#include "logic/run_input.h"

namespace corvane {

// The loss settings of a run, built once from its input: the stator and rotor
// grades' laws and densities, the magnets' conductivity, the Losses page's
// switches and multipliers, the bearing and windage inputs and the bus
// voltage. A grade without loss tables gives an empty law.
struct RequestLossSettings {
  CoreLossLaw statorLaw, rotorLaw;
  double statorDensityKgM3 = 0, rotorDensityKgM3 = 0;
  double magnetConductivitySM = 0;
  double stackingFactor = 1;
  double stackLengthM = 0;
  LossesSettings losses;  // the Losses page's switches, multipliers and bearing type
  double bearingTempC = 40;
  double dcBusVoltageV = 400;
  DragLossInputs drag;

  static RequestLossSettings of(const RunInput& input);
  // What the iron and magnet losses need at a speed; the laws are lent from
  // this record, which must outlive the result.
  FieldLossSettings fieldLossSettings(double speedRpm, int polePairs) const;
};

// Fills the summary's losses, powers, efficiency, DC-bus current, shaft
// torque and regional flux densities, and the shaft-torque waveform, at the
// speed of `input`. Reads the summary's avgTorqueNm and copperLossW and the
// waveforms' torqueNm, which must be set. Open circuit: no electrical input,
// so efficiency and DC-bus current are 0 while iron, magnet and drag losses
// are still computed. The same spectra at another speed give what a separate
// run at that speed gives.
void assembleLossFigures(SimulationSummary& summary, Waveforms& waveforms, const FieldLossSpectra& spectra,
                         const RequestLossSettings& settings, const FeaInputData& input, bool openCircuit);

}  // namespace corvane
