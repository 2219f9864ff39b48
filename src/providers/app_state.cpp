#include "providers/app_state.h"

#include "logic/run_input.h"
#include "models/material_db.h"
#include "providers/api_base.h"

namespace corvane {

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
      runInputProvider(
          [this] {
            return std::make_shared<const RunInput>(
                RunInput::of({geometryProvider.value(), windingConfigProvider.value(), coilConfigProvider.value(),
                              machineMaterialsProvider.value(), operatingProvider.value(), meshProvider.value(),
                              emSolveProvider.value(), lossesProvider.value()}));
          },
          {&coilConfigProvider, &windingConfigProvider, &operatingProvider, &emSolveProvider, &lossesProvider,
           &machineMaterialsProvider, &geometryProvider, &meshProvider}),
      simulationRunnerProvider(std::move(runner)),
      simulationProvider({&simulationCancelProvider, [this] { return simulationRunnerProvider; },
                          [this] { return runInputProvider.value(); }, [this] { return resolvedApiBase; }}),
      themeModeProvider(prefs),
      resolvedApiBase(initApiBase(prefs)),
      cloud(*this, performance, credentials ? *credentials : sessionCredentials_, dialogs ? *dialogs : noDialogs_) {}

}  // namespace corvane
