#pragma once
// Turns a solver result handle into the application's SimulationResult, in two
// parts. The field, the phase fluxes and the torque do not depend on the
// speed, which sets only the back-EMF's time scale (the solver re-derives the
// EMF for another speed, fea_set_speed), the time axis and the
// speed-dependent losses. So what the field gives is read once
// (assembleField) and combined with a speed as often as needed
// (assembleAtSpeed); a single run is the composition of the two
// (assembleResult). The same field part at any speed gives, bit for bit,
// what a run solved at that speed gives.
#include <optional>
#include <vector>

#include "logic/airgap_sampling.h"
#include "logic/field_loss.h"
#include "models/simulation_result.h"
#include "services/analysis_request.h"

namespace corvane {

struct HalvikApi;

// Whether the field part reads out what the field viewer draws (the mesh in
// millimetres, every step's frames, the airgap samples) or only what the
// figures need.
enum class FieldDisplay {
  keep,  // a whole result
  drop,  // summary and waveforms only (a sweep's points)
};

// What the field viewer draws: the mesh in millimetres, the fields as 32-bit
// floats, one frame per rotor step and skew sector, the airgap samples of
// the first step.
struct FieldDisplayData {
  MeshData mesh;
  std::vector<FieldFrame> frames;
  std::optional<std::vector<std::vector<FieldFrame>>> sectorFrames;
  AirgapSamples gap;
};

// The speed-free part of a result, as the solver gave it.
struct FieldAssembly {
  std::size_t steps = 0;
  std::int32_t sectors = 0;  // skew sectors, as the solver counts them
  // The whole-period series; the phase flux without the end winding's share.
  std::vector<double> angleElecRad, torqueNm, fluxA, fluxB, fluxC;
  double solverParkGammaRad = 0;
  double avgTorqueNm = 0;
  double rippleRatio = 0;
  double ldIncH = 0, lqIncH = 0;
  std::int32_t unconvergedSolves = 0;
  // The loss spectra of every step's field (field_loss.h).
  FieldLossSpectra spectra;
  FieldDisplayData display;  // empty with FieldDisplay::drop
};

// Reads the speed-free part: the counts, the series, the mesh (every node
// index checked), every step's field of every skew sector (each getter's
// status checked), the solver's figures, and reduces the fields to their
// loss spectra. Reads of the request only what the field depends on (its
// solver input and the irons' B-H tables). Throws FeaException when a getter
// fails or the library reports a broken count or mesh. Never frees the
// handle.
FieldAssembly assembleField(const HalvikApi& api, void* handle, const AnalysisRequest& request, FieldDisplay display);

// The result at the request's speed from the field part of the same handle:
// the summary, the waveforms and the Park angle, no field display. Reads the
// back-EMF from the handle, which must hold it at the request's speed (solved
// at it, or set to it by fea_set_speed); the analytical values of the request
// the field solution does not contain, the open-circuit rules and the
// end-effects torque multiplier come from the request, and the losses,
// powers, efficiency and regional flux densities from the spectra at its
// speed (loss_assembly.h).
SimulationResult assembleAtSpeed(const HalvikApi& api, void* handle, const FieldAssembly& field,
                                 const AnalysisRequest& request);

// Puts the field display into a result (moved or copied in by the caller).
void attachFieldDisplay(SimulationResult& result, FieldDisplayData display);

// The whole result of a single run: the field part with its display, at the
// request's speed.
SimulationResult assembleResult(const HalvikApi& api, void* handle, const AnalysisRequest& request);

}  // namespace corvane
