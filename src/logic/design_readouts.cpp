/*
 * Runs a chain of checks and returns the first failure's text, or nothing when all pass.
 */
#include "logic/design_readouts.h"

#include "models/field_limits.h"

namespace corvane {

std::optional<std::string> figuresWithheldReason(const Geometry& geometry, const WindingConfig& winding,
                                                 const CoilConfig& coilConfig, const MachineMaterials& materials,
                                                 const OperatingPoint& op, const CoilResult& coil) {
  // The order decides which message wins: geometry, winding temperature, coil limits, then the fit
  // results the caller supplies in `coil`.
  if (auto error = geometry.validationError()) return error;
  if (auto b = windingTempBreach(materials, op.windingTempC)) return b->text;
  if (auto b = firstCoilBreach(geometry, winding, coilConfig, op.idA, op.iqA)) return b->text;
  // Written so that a NaN fill withholds too.
  if (!coil.allFit || !(coil.copperFill <= 1.0) || !(coil.wireFill <= 1.0)) return "Coil does not fit the slot";
  return std::nullopt;
}

}  // namespace corvane
