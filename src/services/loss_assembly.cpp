#include "services/loss_assembly.h"

#include <cmath>

#include "logic/bearing_loss.h"
#include "logic/request_payload.h"
#include "logic/windage_loss.h"
#include "models/design_config.h"
#include "models/geometry.h"
#include "models/material_db.h"
#include "models/numeric.h"

namespace corvane {
namespace {

const Json* child(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  if (!it->is_object()) throw JsonTypeError(key, "a JSON object");
  return &*it;
}

std::string gradeName(const Json* materials, const char* entry, const std::string& fallback) {
  if (!materials) return fallback;
  const Json* grade = child(*materials, entry);
  if (!grade) return fallback;
  return json_read::textOrNothing(*grade, "name").value_or(fallback);
}

}  // namespace

RequestLossSettings RequestLossSettings::fromPayload(const Json& payload, const FeaInputData& input) {
  RequestLossSettings r;
  const Json* materials = child(payload, "materials");
  const std::string statorKey = gradeName(materials, "steel", "");
  // The rotor grade travels in the local section of the request; a request
  // without it solves the rotor on the stator's grade, and so loses it.
  const std::string localRotor = localRotorSteelKey(payload);
  const std::string rotorKey = localRotor.empty() ? statorKey : localRotor;
  const SteelGrade& stator = steelByKey(statorKey);
  const SteelGrade& rotor = steelByKey(rotorKey);
  r.statorLaw = fitCoreLossLaw(stator.lossCurves);
  r.rotorLaw = fitCoreLossLaw(rotor.lossCurves);
  r.statorDensityKgM3 = stator.densityKgM3;
  r.rotorDensityKgM3 = rotor.densityKgM3;
  if (materials) {
    if (const Json* magnet = child(*materials, "magnet"))
      r.magnetConductivitySM = json_read::optionalDouble(*magnet, "conductivity_s_m", 0.0);
  }
  r.stackingFactor = input.stackingFactor;
  r.stackLengthM = input.stackLengthM;

  const Json* lossesJson = child(payload, "losses");
  const LossesSettings l = lossesJson ? LossesSettings::fromJson(*lossesJson) : LossesSettings{};
  r.coreLossOn = l.enableCoreLoss;
  r.coreLossMultiplier = l.coreLossMultiplier;
  r.magnetLossOn = l.enableMagnetEddyLoss;
  r.magnetLossMultiplier = l.magnetLossMultiplier;
  r.windageOn = l.windageLossEnable;
  r.windageMultiplier = l.windageLossMultiplier;
  r.bearingFront = l.bearingLossFront;
  r.bearingRear = l.bearingLossRear;
  r.bearingLoadFront = l.bearingLoadMultiplierFront;
  r.bearingLoadRear = l.bearingLoadMultiplierRear;
  r.bearingType = l.bearingType;

  const Json* opJson = child(payload, "operating_point");
  const OperatingPoint op = opJson ? OperatingPoint::fromJson(*opJson) : OperatingPoint{};
  r.bearingTempC = op.bearingTempC;
  r.dcBusVoltageV = op.dcBusVoltageV;

  // The bearing and windage inputs the Losses page draws its curves with.
  const Json* geometryJson = child(payload, "geometry");
  const Geometry g = geometryJson ? Geometry::fromJson(*geometryJson) : Geometry{};
  r.boreMm = g.rotorInnerDmm;
  r.bearingOutsideMm = std::max(1.8 * g.rotorInnerDmm, 25.0);
  r.leverRadiusM = g.rShaft() * 0.001;
  r.rotorOdM = 2 * g.rRotorOuter() * 0.001;
  r.airgapM = g.airgapMm * 0.001;
  return r;
}

void assembleLossFigures(SimulationSummary& s, Waveforms& wf, const FieldLossSpectra& spectra,
                         const RequestLossSettings& r, const FeaInputData& input, bool openCircuit) {
  const double rpm = std::isfinite(input.speedRpm) ? input.speedRpm : 0.0;
  const double omega = 2.0 * kPi * rpm / 60.0;

  FieldLossSettings fs;
  fs.speedRpm = rpm;
  fs.polePairs = input.polePairs;
  fs.stackLengthM = r.stackLengthM;
  fs.stackingFactor = r.stackingFactor;
  fs.statorLaw = &r.statorLaw;
  fs.rotorLaw = &r.rotorLaw;
  fs.statorDensityKgM3 = r.statorDensityKgM3;
  fs.rotorDensityKgM3 = r.rotorDensityKgM3;
  fs.magnetConductivitySM = r.magnetConductivitySM;
  fs.coreLossOn = r.coreLossOn;
  fs.coreLossMultiplier = r.coreLossMultiplier;
  fs.magnetLossOn = r.magnetLossOn;
  fs.magnetLossMultiplier = r.magnetLossMultiplier;
  const FieldLosses field = evaluateFieldLosses(spectra, fs);

  // Drag at the operating speed and torque, by the Losses page's models.
  const double torque = std::isfinite(s.avgTorqueNm) ? std::fabs(s.avgTorqueNm) : 0.0;
  double bearing = 0.0;
  if (rpm > 0) {
    const std::vector<double> speed{rpm};
    auto one = [&](double load) {
      return bearingLossCurveW(r.bearingType, speed, r.boreMm, load, r.bearingOutsideMm, r.leverRadiusM, r.bearingTempC,
                               torque)[0];
    };
    if (r.bearingFront) bearing += one(r.bearingLoadFront);
    if (r.bearingRear) bearing += one(r.bearingLoadRear);
  }
  const double windage =
      r.windageOn ? windageLossW(r.airgapM, r.rotorOdM, rpm, r.stackLengthM, r.bearingTempC) * r.windageMultiplier
                  : 0.0;

  s.coreLossW = field.coreW();
  s.magnetLossW = field.magnetW;
  s.bearingLossW = bearing;
  s.windageLossW = windage;
  const double drag = s.coreLossW + s.magnetLossW + bearing + windage;
  s.totalLossW = drag + s.copperLossW;

  // Shaft torque: the drag torque opposes the rotation in both senses, so it
  // lowers a motor's torque and adds to what a generator's shaft must give.
  const double lossTorque = omega > 0 ? drag / omega : 0.0;
  s.avgMechTorqueNm = s.avgTorqueNm - lossTorque;
  wf.mechTorqueNm.resize(wf.torqueNm.size());
  for (std::size_t k = 0; k < wf.torqueNm.size(); ++k) wf.mechTorqueNm[k] = wf.torqueNm[k] - lossTorque;

  // Powers in the sense the results page describes: a motor's input is
  // electrical, a generator's mechanical.
  const bool motoring = !(s.avgTorqueNm < -1e-9);
  double electrical = 0.0;
  if (openCircuit) {
    s.inputPowerW = drag;  // the shaft turns the rotor against the drag
    s.outputPowerW = 0.0;
  } else if (motoring) {
    s.outputPowerW = s.avgMechTorqueNm * omega;
    s.inputPowerW = s.outputPowerW + s.totalLossW;
    electrical = s.inputPowerW;
  } else {
    s.inputPowerW = -s.avgMechTorqueNm * omega;
    s.outputPowerW = s.inputPowerW - s.totalLossW;
    electrical = s.outputPowerW;
  }
  s.efficiencyPct = (!openCircuit && s.inputPowerW > 0) ? 100.0 * s.outputPowerW / s.inputPowerW : 0.0;
  s.dcBusCurrentA = (!openCircuit && r.dcBusVoltageV > 0) ? electrical / r.dcBusVoltageV : 0.0;

  s.bPeakAirgapT = spectra.airgap.peakT;
  s.bMeanAirgapT = spectra.airgap.meanT;
  s.bPeakStatorT = spectra.statorIron.peakT;
  s.bMeanStatorT = spectra.statorIron.meanT;
  s.bPeakRotorT = spectra.rotorIron.peakT;
  s.bMeanRotorT = spectra.rotorIron.meanT;
  s.bPeakMagnetT = spectra.magnet.peakT;
  s.bMeanMagnetT = spectra.magnet.meanT;
}

}  // namespace corvane
