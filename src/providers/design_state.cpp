#include "providers/design_state.h"

#include "logic/design_calculations.h"
#include "logic/run_input.h"
#include "models/material_db.h"

namespace corvane {

DesignState::DesignState()
    : geometryProvider(windingConfigProvider),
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
           &coilConfigProvider}) {}

RunDesign DesignState::runDesign() const {
  return {geometryProvider.value(),         windingConfigProvider.value(), coilConfigProvider.value(),
          machineMaterialsProvider.value(), operatingProvider.value(),     meshProvider.value(),
          emSolveProvider.value(),          lossesProvider.value()};
}

}  // namespace corvane
