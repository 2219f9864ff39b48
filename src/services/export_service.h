#pragma once
// The writers of the exported documents: the results CSV (summary, waveforms,
// airgap flux density), the performance-map CSV and the winding-pattern CSV.
// They are pure functions of the records; the callers choose the file name
// and hand the bytes to ProjectService. Other tools read these files, so
// their bytes are fixed: UTF-8 without a byte-order mark, "," between fields,
// no quoting, a line feed after every line, reals in the shortest round-trip
// text (3000.0, 1.5e-7, NaN), integers plain.
//
// The field image of a result is drawn by renderFeaPng (widgets/field_image).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "logic/performance_logic.h"
#include "logic/winding_logic.h"
#include "models/performance_config.h"
#include "models/result_figure.h"
#include "models/simulation_result.h"

namespace corvane {

// A record too short for the document it is written into; the message names
// the list ("waveforms.torque_nm has 2 entries, 3 needed").
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The UTF-8 bytes of `text` (already UTF-8), no byte-order mark.
QByteArray csvBytes(std::string_view text);

// Summary, waveforms and, when the result has both the angle and the radial
// lists, the airgap flux density. The summary's twelve fixed rows come first,
// in their fixed order (torque_ripple_pct stays the EM torque's ripple, as
// files read elsewhere expect), then every figure of `shown` whose key is not
// yet in the summary, in the order given (the numerical page's figures). Throws
// ExportError when the torque, flux or EMF lists are shorter than the angle
// list, or the radial airgap list shorter than the airgap angles.
std::string exportResultsCsv(const SimulationResult& result, const std::vector<ResultFigure>& shown = {});

// A header of speed, torque and one column per field in the order given, then
// one line per point in list order. A map that is not the whole sweep says so
// first, in a comment line "# " + `note` ("# Cancelled after 32 of 1,575
// points"); the columns stay the same. Without a note there is no comment.
std::string exportPerformanceMapCsv(const std::vector<PerformanceMapPoint>& points,
                                    const std::vector<PerformanceMapField>& fields, std::string_view note = {});

// Three comment lines, one line per slot and the winding factors above
// 0.000001 with six decimals. Throws ExportError when the per-slot lists hold
// fewer entries than the layout has slots.
std::string exportWindingPattern(const WindingLayout& layout);

}  // namespace corvane
