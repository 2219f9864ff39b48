#include "providers/app_state.h"

#include <algorithm>
#include <cmath>

#include "logic/waveform_logic.h"
#include "providers/api_base.h"
#include "logic/request_payload.h"
#include "models/material_db.h"
#include "models/numeric.h"

namespace corvane {

WindingLayout designWindingLayout(const Geometry& g, const WindingConfig& w) {
  const std::vector<int> feasible = feasibleParallelPaths(g.slots, g.polePairs, w.layers);
  int paths = feasible.empty() ? 1 : feasible.front();
  if (std::find(feasible.begin(), feasible.end(), w.parallelPaths) != feasible.end()) {
    paths = w.parallelPaths;
  } else {
    for (int f : feasible) {
      if (f <= w.parallelPaths) paths = f;  // ascending: the last one kept is the largest
    }
  }
  return computeWinding(g.slots, g.polePairs, w.coilPitch, w.layers, paths);
}

std::optional<double> designCurrentDensity(const OperatingPoint& op, const CoilConfig& coil,
                                           const WindingConfig& winding) {
  if (op.studyType == StudyType::openCircuit) return 0.0;
  const double current = peakPhaseCurrentA(op);
  const double d = coil.bareDiaMm();
  const double area = d * d * kPi / 4.0 * coil.subConductors * winding.parallelPaths;
  if (!(area > 0.0)) return std::nullopt;
  return (current / std::sqrt(2.0)) / area;
}

AppState::AppState(Preferences& prefs, std::shared_ptr<SimulationRunner> runner, CredentialStore* credentials,
                   FileDialogs* dialogs)
    : preferences(prefs),
      geometryProvider(windingConfigProvider),
      windingLayoutProvider(
          [this] { return designWindingLayout(geometryProvider.value(), windingConfigProvider.value()); },
          {&geometryProvider, &windingConfigProvider}),
      currentDensityProvider(
          [this] {
            return designCurrentDensity(operatingProvider.value(), coilConfigProvider.value(),
                                        windingConfigProvider.value());
          },
          {&operatingProvider, &coilConfigProvider, &windingConfigProvider}),
      coilResultProvider(
          [this] {
            return computeCoil(coilConfigProvider.value(), conductorByKey(machineMaterialsProvider.value().windingKey),
                               geometryProvider.value(), windingConfigProvider.value(),
                               emSolveProvider.value().endWindingLengthMultiplier,
                               operatingProvider.value().windingTempC);
          },
          {&geometryProvider, &windingConfigProvider, &coilConfigProvider, &machineMaterialsProvider,
           &operatingProvider, &emSolveProvider}),
      weightsProvider(
          [this] {
            return computeWeights(coilResultProvider.value(), geometryProvider.value(),
                                  machineMaterialsProvider.value(), windingConfigProvider.value(),
                                  coilConfigProvider.value().bareDiaMm(), emSolveProvider.value().stackingFactor);
          },
          {&geometryProvider, &windingConfigProvider, &coilResultProvider, &machineMaterialsProvider, &emSolveProvider,
           &coilConfigProvider}),
      requestPayloadProvider(
          [this] {
            return buildRequestPayload(geometryProvider.value(), windingConfigProvider.value(),
                                       coilConfigProvider.value(), machineMaterialsProvider.value(),
                                       operatingProvider.value(), meshProvider.value(), emSolveProvider.value(),
                                       lossesProvider.value());
          },
          {&coilConfigProvider, &windingConfigProvider, &operatingProvider, &emSolveProvider, &lossesProvider,
           &machineMaterialsProvider, &geometryProvider, &meshProvider}),
      simulationRunnerProvider(std::move(runner)),
      simulationProvider(
          {&simulationCancelProvider, [this] { return simulationRunnerProvider; },
           [this] { return withLocalDesign(requestPayloadProvider.value(), machineMaterialsProvider.value()); },
           [this] { return resolvedApiBase; }}),
      themeModeProvider(prefs),
      resolvedApiBase(initApiBase(prefs)),
      cloud(*this, performance, credentials ? *credentials : sessionCredentials_, dialogs ? *dialogs : noDialogs_) {}

}  // namespace corvane
