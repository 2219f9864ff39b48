/*
 * Checks the geometry first and the coil's fit second, and returns the first failure as a sentence
 * for the user.
 */
#include "logic/run_refusal.h"

#include <cmath>

#include "logic/coil_logic.h"
#include "logic/run_input.h"
#include "models/number_text.h"

namespace corvane {

std::optional<std::string> runRefusal(const RunInput& input) {
  if (const std::optional<std::string> error = input.geometry.validationError()) {
    return "The geometry cannot be built: " + *error + ". Correct it on the Geometry page to run an analysis.";
  }
  // The coil is computed with the conductor grade the input carries, with no lookup by key.
  const CoilResult coil = computeCoil(input.coil, input.conductor, input.geometry, input.winding,
                                      input.emSolve.endWindingLengthMultiplier, input.operatingPoint.windingTempC);
  if (!coil.allFit) {
    std::string text = "The conductors do not fit in the slot";
    // The fill is quoted only when it is a usable number: 1.2 reads as 120 %.
    if (std::isfinite(coil.wireFill) && coil.wireFill > 0) {
      text += " (wire fill " + formatFixedShown(coil.wireFill * 100, 0) + " %)";
    }
    return text + ". Fewer turns or strands, or a thinner wire, on the Coil page make it one that can be analysed.";
  }
  return std::nullopt;
}

}  // namespace corvane
