/*
 * Keeps the design's derived figures in step with its editable records. Each derived cell pairs a
 * function that reads other cells with a list of those same cells, so a new read in a function
 * needs its cell added to the list. Coil figures feed the weights, and both sit in a separate
 * object built last on top of the design cells. A geometry edit can also write the winding record,
 * in a second step after the geometry.
 */
#include "providers/design_state.h"

#include "logic/design_calculations.h"
#include "logic/run_input.h"
#include "models/material_db.h"
#include "providers/coil_mass_cells.h"

namespace corvane {

void GeometryNotifier::update(const Geometry& g) {
  // Copied before set() replaces the record, since the comparison below needs the old counts.
  const Geometry previous = value();
  set(g);
  // Edits that leave both counts alone, such as a length change, keep whatever coil pitch the
  // winding record holds.
  if (g.slots == previous.slots && g.polePairs == previous.polePairs) return;
  const WindingConfig& config = winding_.value();
  const int pitch = derivedCoilPitch(g.slots, g.polePairs, config.layers);
  if (pitch != config.coilPitch) winding_.set(config.copyWith({.coilPitch = pitch}));
}

// The weights read the coil result through this object, so the coil cell must be constructed
// first.
CoilMassCells::CoilMassCells(DesignState& design)
    : coilResultProvider(
          [&design] {
            return computeCoil(design.coilConfigProvider.value(),
                               conductorByKey(design.machineMaterialsProvider.value().windingKey),
                               design.geometryProvider.value(), design.windingConfigProvider.value(),
                               design.emSolveProvider.value().endWindingLengthMultiplier,
                               design.operatingProvider.value().windingTempC);
          },
          {&design.geometryProvider, &design.windingConfigProvider, &design.coilConfigProvider,
           &design.machineMaterialsProvider, &design.operatingProvider, &design.emSolveProvider}),
      weightsProvider(
          [this, &design] {
            return computeWeights(coilResultProvider.value(), design.geometryProvider.value(),
                                  design.machineMaterialsProvider.value(), design.windingConfigProvider.value(),
                                  design.coilConfigProvider.value().bareDiaMm(),
                                  design.emSolveProvider.value().stackingFactor);
          },
          {&design.geometryProvider, &design.windingConfigProvider, &coilResultProvider,
           &design.machineMaterialsProvider, &design.emSolveProvider, &design.coilConfigProvider}) {}

// Members initialise in the header's declaration order: the winding cell exists before the
// geometry cell binds to it, and coilMass_ comes last and is destroyed first.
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
      coilMass_(std::make_unique<CoilMassCells>(*this)) {}

// Defined here because unique_ptr needs the complete CoilMassCells to delete it, and the header
// only forward-declares it.
DesignState::~DesignState() = default;

RunDesign DesignState::runDesign() const {
  // Values are matched by position, so this order must follow RunDesign.
  return {geometryProvider.value(),         windingConfigProvider.value(), coilConfigProvider.value(),
          machineMaterialsProvider.value(), operatingProvider.value(),     meshProvider.value(),
          emSolveProvider.value(),          lossesProvider.value()};
}

}  // namespace corvane
