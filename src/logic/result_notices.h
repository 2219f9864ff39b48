#pragma once
// What a finished analysis says when its design runs past its data or its
// drive: the notices the Results pages show above every page.
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The RMS current density a totally enclosed winding carries with natural
// convection alone, A/mm^2: a surface-magnet motor without a fan or a jacket
// holds its winding near its class limit at about 5 A/mm^2 (fan-cooled ones
// 6-10, liquid-cooled 10-20 and more).
inline constexpr double kNaturalCoolingCurrentDensity = 5.0;
// The share of the core loss above which "most of it" is extrapolated.
inline constexpr double kExtrapolatedCoreLossShare = 0.5;

enum class NoticeKind { voltageLimit, coreLossExtrapolated, currentDensity };

struct ResultNotice {
  NoticeKind kind;
  std::string text;
  friend bool operator==(const ResultNotice&, const ResultNotice&) = default;
};

// The figures the notices read, each as the Results pages show it.
struct NoticeFigures {
  bool openCircuit = false;
  double neededPeakLineV = 0;  // fundamental line-to-line terminal voltage the point needs, peak, V
  double usablePeakLineV = 0;  // the most the inverter makes of its bus, peak line to line, V
  double dcBusV = 0;           // the bus voltage solved with, V
  double coreLossW = 0;
  double coreLossAboveTableW = 0;            // the part extrapolated above the steel's last tabulated flux density
  double coreLossTableTopT = 0;              // that flux density, T
  double peakStatorT = 0;                    // peak |B| in the stator iron, T
  std::optional<double> currentDensityAmm2;  // RMS, over the phase conductor area
  double currentDensityLimitAmm2 = kNaturalCoolingCurrentDensity;
};

// The notices that apply, in the order voltage, core loss, current density.
// An open-circuit run draws no current and sets no terminal voltage: only
// the core-loss notice can apply to it. A figure that is not a number or not
// above 0 raises no notice.
std::vector<ResultNotice> resultNotices(const NoticeFigures& f);

}  // namespace corvane
