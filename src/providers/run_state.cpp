/*
 * Wires the run cells to the design cells and to each other, so that a run fetches its input and
 * runner at the moment it starts.
 */
#include "providers/run_state.h"

#include "logic/run_input.h"
#include "providers/design_state.h"

namespace corvane {

// The listed cells are what makes the input stale: one that runDesign() reads but the list lacks
// would leave an old input in use.
RunState::RunState(DesignState& design, Preferences& prefs, std::shared_ptr<SimulationRunner> runner,
                   std::function<QString()> apiBase)
    : runInputProvider([&design] { return std::make_shared<const RunInput>(RunInput::of(design.runDesign())); },
                       {&design.coilConfigProvider, &design.windingConfigProvider, &design.operatingProvider,
                        &design.emSolveProvider, &design.lossesProvider, &design.machineMaterialsProvider,
                        &design.geometryProvider, &design.meshProvider}),
      simulationRunner(std::move(runner)),
      simulationController({&simulationCancelProvider, [this] { return simulationRunner; },
                            [this] { return runInputProvider.value(); }, std::move(apiBase)}),
      performance(design, *this, prefs) {}

}  // namespace corvane
