/*
 * Turns the figures of a finished run into warning texts. The three tests are independent, so one
 * run can collect none, some or all of them. Each test rules out unusable figures before it
 * compares, and compares the unrounded values; rounding happens only in the text.
 */
#include "logic/result_notices.h"

#include <algorithm>
#include <cmath>

#include "models/number_text.h"

namespace corvane {

namespace {

// NaN fails the first comparison and infinity the second, so neither can reach a notice's text.
bool positive(double v) { return v > 0 && std::isfinite(v); }

std::string fixed(double v, int decimals) { return formatFixedShown(v, decimals); }

}  // namespace

std::vector<ResultNotice> resultNotices(const NoticeFigures& f) {
  std::vector<ResultNotice> out;
  // The comparison is strict: a point that needs exactly what the inverter makes raises nothing.
  if (!f.openCircuit && positive(f.neededPeakLineV) && positive(f.usablePeakLineV) &&
      f.neededPeakLineV > f.usablePeakLineV) {
    out.push_back({NoticeKind::voltageLimit,
                   "The operating point needs " + fixed(f.neededPeakLineV, 0) +
                       " V line to line (fundamental, peak) where the inverter makes at most " +
                       fixed(f.usablePeakLineV, 0) + " V of its " + fixed(f.dcBusV, 0) +
                       " V bus: it cannot be reached without field weakening or a higher bus voltage."});
  }
  // Of 10 W core loss, 5 W above the table raises nothing, while 6 W does and reads 60 %.
  if (positive(f.coreLossW) && positive(f.coreLossTableTopT) && std::isfinite(f.coreLossAboveTableW) &&
      f.coreLossAboveTableW > kExtrapolatedCoreLossShare * f.coreLossW) {
    // Capped so that a part larger than the total never shows more than 100 %. The test above has
    // ruled out a zero divisor.
    const double share = std::min(100.0, 100.0 * f.coreLossAboveTableW / f.coreLossW);
    std::string text = fixed(share, 0) + " % of the core loss is extrapolated above the steel's table (" +
                       fixed(f.coreLossTableTopT, 1) + " T";
    // The bracket opened above is closed in the push_back below, whether or not the stator peak is
    // added.
    if (positive(f.peakStatorT)) text += ", stator peak " + fixed(f.peakStatorT, 1) + " T";
    out.push_back({NoticeKind::coreLossExtrapolated, text + "): the core loss is an estimate past the data."});
  }
  // The optional is tested before it is dereferenced; an empty one raises no notice.
  if (!f.openCircuit && f.currentDensityAmm2 && positive(*f.currentDensityAmm2) &&
      positive(f.currentDensityLimitAmm2) && *f.currentDensityAmm2 > f.currentDensityLimitAmm2) {
    out.push_back({NoticeKind::currentDensity,
                   "The current density of " + fixed(*f.currentDensityAmm2, 1) + " A/mm\u00B2 (RMS) is above the " +
                       fixed(f.currentDensityLimitAmm2, 1) +
                       " A/mm\u00B2 the chosen cooling carries: the winding would overheat in continuous duty."});
  }
  return out;
}

}  // namespace corvane
