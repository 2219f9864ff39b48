#pragma once
// The local solver path, Qt-free parts: the flat solver input built from a
// request payload on the UI thread, the binding of the halvik library, and the
// native call that turns one solver run into a SimulationResult (run inside
// the solver worker process).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "models/json.h"
#include "models/simulation_result.h"

namespace corvane {

// A failed local analysis; the message is what the user sees.
class FeaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kSolverRejectedMessage = "El solver rechaz\u00F3 la geometr\u00EDa (par\u00E1metros inv\u00E1lidos).";

// Everything the solver needs from a payload, as plain numbers: lengths in
// metres, angles in degrees, currents in amperes peak, speed in rpm. Built only
// by fromPayload, so that a malformed payload fails before any worker exists.
struct FeaInputData {
  double statorOuterDm = 0;
  double statorInnerDm = 0;
  double toothDepthM = 0;
  double slotOpeningM = 0;
  double airgapM = 0;
  double magnetHeightM = 0;
  double stackLengthM = 0;
  double speedRpm = 0;
  double currentA = 0;
  double temperatureC = 0;
  double steelMuR = 0;
  double remanenceT = 0;
  double recoilMuR = 0;
  double toothWidthM = 0;
  double toothTipDepthM = 0;
  double magnetArcDeg = 0;
  double magnetReduction = 0;
  double idA = 0;
  double iqA = 0;
  int polePairs = 0;
  int slots = 0;
  int turnsPerCoil = 0;
  int steelNonlinear = 0;
  int radialLayers = 0;
  int angularDivisions = 0;
  int airgapRadialLayers = 0;
  int rotorSteps = 0;
  int coilPitch = 0;
  int layers = 0;
  int magnetType = 0;
  int parallelPaths = 0;
  int outerRotor = 0;
  int skewSectors = 0;
  double rotorInnerDm = 0;
  double stackingFactor = 0;
  double coreLossMultiplier = 0;
  double rotorOuterDm = 0;
  double skewInterSectorAngleDeg = 0;

  friend bool operator==(const FeaInputData&, const FeaInputData&) = default;

  // Throws JsonTypeError when a section or a value without default is missing
  // or not a number. In phase-advance mode amplitude A and advance beta give
  // id = +A sin(beta), iq = A cos(beta): positive id weakens the magnet field,
  // the convention of the solver and of the performance sweep.
  static FeaInputData fromPayload(const Json& payload);
};

// The halvik exports the application uses, bound once per worker from the
// library in the application's own directory.
struct HalvikApi;

// Opens the solver library next to the running program (never from the
// current directory or a search path) and binds its exports. Throws
// FeaException with the platform's loading or lookup error text.
const HalvikApi& halvikApi();

// The platform file name of the solver library ("libhalvik.so", "halvik.dll").
std::string halvikFileName();

// Runs the solver on `input` and assembles the result with the analytical
// values computed from `payload`. Every native resource is released on every
// path. `onProgress` receives the solver's fraction after each rotor step.
SimulationResult runNative(const FeaInputData& input, const Json& payload,
                           const std::function<void(double)>& onProgress);

}  // namespace corvane
