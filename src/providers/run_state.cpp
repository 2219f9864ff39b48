#include "providers/run_state.h"

#include "logic/request_payload.h"
#include "providers/design_state.h"

namespace corvane {

RunState::RunState(DesignState& design, Preferences& prefs, std::shared_ptr<SimulationRunner> runner,
                   std::function<QString()> apiBase)
    : requestPayloadProvider(
          [&design] {
            return buildRequestPayload(design.geometryProvider.value(), design.windingConfigProvider.value(),
                                       design.coilConfigProvider.value(), design.machineMaterialsProvider.value(),
                                       design.operatingProvider.value(), design.meshProvider.value(),
                                       design.emSolveProvider.value(), design.lossesProvider.value());
          },
          {&design.coilConfigProvider, &design.windingConfigProvider, &design.operatingProvider,
           &design.emSolveProvider, &design.lossesProvider, &design.machineMaterialsProvider, &design.geometryProvider,
           &design.meshProvider}),
      simulationRunner(std::move(runner)),
      simulationController({&simulationCancelProvider, [this] { return simulationRunner; },
                            [this, &design] {
                              return withLocalDesign(requestPayloadProvider.value(),
                                                     design.machineMaterialsProvider.value());
                            },
                            std::move(apiBase)}),
      performance(design, *this, prefs) {}

}  // namespace corvane
