#pragma once
// The range each design value may take, kept once for the forms that edit the
// values and for the project files that bring them in. A form refuses a value
// outside its field's limit; an opened file is refused at its first value
// outside, so that no count, length or figure that a form could not hold
// reaches a screen, a calculation or an allocation.
//
// Combinations (an inner diameter above the outer one, teeth too wide for
// the slot pitch) are not limits: the design holds them and its validation
// says what is wrong, as it does for the same edit made in a form.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct Geometry;
struct WindingConfig;
struct CoilConfig;
struct OperatingPoint;
struct MeshOptions;
struct EmSolveSettings;
struct LossesSettings;
struct PerformanceConfig;
struct MachineMaterials;

// A closed range [min, max], or (min, max] when `aboveMin`. A value of the
// range other than 0 is at least `nonzeroMin` in size (a current is none or
// of a size that a power or a voltage may be divided by). Non-finite values
// never fall inside.
struct FieldLimit {
  double min = 0.0;
  double max = 0.0;
  bool aboveMin = false;
  double nonzeroMin = 0.0;

  constexpr bool admits(double v) const {
    // Written with comparisons only, so that NaN fails each of them.
    const bool inRange = (aboveMin ? v > min : v >= min) && v <= max;
    return inRange && (v == 0.0 || v >= nonzeroMin || v <= -nonzeroMin);
  }
  // "from 1 to 96", "above 0 and up to 100000 mm": the text after "must be".
  std::string allowedText(std::string_view unit = {}) const;
};

namespace field_limits {

// Lengths of the cross-section, the stack, the coil and the conductor, mm.
// A part that must exist is at least a micrometre: below that no mesh
// resolves it, and a conversion to metres or an area of it runs out of
// digits (a 5e-324 mm stack is 0 m).
inline constexpr double kMaxLengthMm = 1.0e5;
inline constexpr double kMinPartMm = 1.0e-3;
inline constexpr FieldLimit kLengthMm{kMinPartMm, kMaxLengthMm};
inline constexpr FieldLimit kLengthOrZeroMm{0.0, kMaxLengthMm, false};
// The stator outer diameter an outer rotor writes is derived (its inner
// diameter plus twice the tooth depth), so it may reach three lengths.
inline constexpr FieldLimit kStatorOuterMm{kMinPartMm, 3.0 * kMaxLengthMm};
inline constexpr FieldLimit kToothAngleDeg{0.0, 90.0};
inline constexpr FieldLimit kMagnetArcDeg{0.0, 180.0, true};  // electrical
inline constexpr FieldLimit kMagnetReduction{0.0, 1.0};       // the slider's range
inline constexpr FieldLimit kSkewStepDeg{-360.0, 360.0};      // electrical
// Every other number a form field takes that has no physical range below:
// finite and of a size any machine has.
inline constexpr FieldLimit kFigure{-1.0e9, 1.0e9};

// Temperatures, degC: from absolute zero up to what the part tolerates. A
// neodymium magnet loses its magnetisation for good at its Curie point (310
// to 400 degC by grade); no winding enamel holds above 300 degC (the hottest
// insulation class is 240); electrical steel stops being magnetic at about
// 740 degC; no bearing grease or lubricant runs above 300 degC.
inline constexpr double kAbsoluteZeroC = -273.15;
inline constexpr FieldLimit kMagnetTempC{kAbsoluteZeroC, 350.0};
inline constexpr FieldLimit kWindingTempC{kAbsoluteZeroC, 300.0};
inline constexpr FieldLimit kCoreTempC{kAbsoluteZeroC, 700.0};
inline constexpr FieldLimit kBearingTempC{kAbsoluteZeroC, 300.0};
// A winding is no colder than the temperature where its conductor's linear
// resistivity model rho20 (1 + alpha (T - 20)) reaches zero, 20 - 1/alpha
// (copper -238.93 degC, aluminium -228.14 degC): below it the model's
// resistance is negative. The floor is that temperature rounded up to the
// hundredth, so that every value it admits has a positive resistance.
double windingTempFloorC(double tempCoeffPerK);
// The winding temperature's range for a conductor of this coefficient.
FieldLimit windingTempLimit(double tempCoeffPerK);

// The ampere-turns one slot may carry per square millimetre of the slot's
// cross-section: 100 A/mm^2, beyond the current density of any conductor
// that carries it for more than a moment (directly cooled windings run at
// up to about 30 A/mm^2). The slot area is bounded from above by the
// annulus between the bore and the slot bottoms shared among the slots.
inline constexpr double kMaxSlotCurrentDensityAPerMm2 = 100.0;

// Speeds, rpm, of either sense: no rotor of this kind turns at a million rpm.
inline constexpr FieldLimit kSpeedRpm{-1.0e6, 1.0e6};
inline constexpr FieldLimit kGraphSpeedRpm{0.0, 1.0e6, true};
// Peak phase currents and DC currents, A; DC-bus voltages, V. Each is none
// (0) or of a size that a power, a voltage or a current may be divided by
// and stay finite: a microampere, a millivolt (a 5e-324 V bus made the bus
// current infinite).
inline constexpr FieldLimit kCurrentA{-1.0e5, 1.0e5, false, 1.0e-6};
inline constexpr FieldLimit kDcCurrentA{0.0, 1.0e5};
inline constexpr FieldLimit kVoltageV{0.0, 1.0e5, false, 1.0e-3};
// Current angles, electrical degrees: one turn either way.
inline constexpr FieldLimit kCurrentAngleDeg{-360.0, 360.0};
// Multipliers of a loss, a load or a torque, and of the end-winding length:
// a negative one makes energy from nothing, and a correction beyond ten
// times the model's own figure is no longer a correction.
inline constexpr FieldLimit kMultiplier{0.0, 10.0};
// The share of a lamination stack that is steel.
inline constexpr FieldLimit kStackingFactor{0.0, 1.0, true};
// A percentage share of a whole.
inline constexpr FieldLimit kSharePct{0.0, 100.0};

// The counts, as the dropdowns and steppers offer them.
inline constexpr FieldLimit kSlots{6, 96};
inline constexpr FieldLimit kPolePairs{1, 50};
inline constexpr FieldLimit kSkewSectors{1, 12};
// A coil spans at most the slot count and a phase has at most as many
// paths as slots; within these, the record's own slot count and winding
// decide (firstWindingBreach).
inline constexpr FieldLimit kCoilPitch{1, 96};
inline constexpr FieldLimit kParallelPaths{1, 96};
inline constexpr FieldLimit kPathIndex{0, 95};  // a visible path's number
inline constexpr FieldLimit kPhaseIndex{0, 2};
inline constexpr FieldLimit kTurnsPerCoil{1, 400};
inline constexpr FieldLimit kSubConductors{1, 20};
inline constexpr FieldLimit kAwg{14, 34};
inline constexpr FieldLimit kRadialLayers{16, 120};
inline constexpr FieldLimit kAirgapRadialLayers{2, 48};
inline constexpr FieldLimit kAngularDivisions{48, 480};
inline constexpr FieldLimit kRotorSteps{6, 120};
// A sweep range's values; the Performance page clamps what is typed to it.
inline constexpr FieldLimit kSweepSteps{1, 200};
// The points one sweep may plan (every range at 200 steps would make
// millions: weeks of solving). A sweep over more is refused before any list
// of its points is made.
inline constexpr long long kMaxSweepPoints = 100000;

}  // namespace field_limits

// The first value of a record outside its limit: the JSON key that holds it,
// the value and the limit.
struct LimitBreach {
  std::string key;
  double value = 0.0;
  FieldLimit limit;
  std::string unit;

  // `"<key>" must be <allowed> (it is <value>)`.
  std::string message() const;
};

// A value that is in its range but not one the rest of the design allows:
// a coil pitch above the slot count, a parallel path count the winding
// cannot lay, a material key the library does not hold.
struct DesignBreach {
  std::string key;
  std::string text;          // '"<key>" must be ... (it is ...)'
  const char* section = "";  // the project file's section that holds `key`, where the caller does not know it
};

// The first breach of each record, in its fields' order, or nothing.
std::optional<LimitBreach> firstBreach(const Geometry& g);
std::optional<LimitBreach> firstBreach(const WindingConfig& w);
std::optional<LimitBreach> firstBreach(const CoilConfig& c);
std::optional<LimitBreach> firstBreach(const OperatingPoint& op);
std::optional<LimitBreach> firstBreach(const MeshOptions& m);
std::optional<LimitBreach> firstBreach(const EmSolveSettings& em);
std::optional<LimitBreach> firstBreach(const LossesSettings& l);
std::optional<LimitBreach> firstBreach(const PerformanceConfig& p);

// The winding against the geometry's slots and poles: the pitch within the
// slot count, the parallel paths one of the counts the layout can lay.
std::optional<DesignBreach> firstWindingBreach(const Geometry& g, const WindingConfig& w);
// The winding temperature against its conductor's resistivity model
// (field_limits::windingTempLimit); the form refuses it. A change of
// conductor can bring a design below its new conductor's floor, so a
// project file refuses only a temperature below every conductor's floor
// (lowestWindingTempFloorC); between the floors the design's figures are
// withheld with this reason (design_readouts.h) and its file still opens.
std::optional<DesignBreach> windingTempBreach(const MachineMaterials& m, double windingTempC);
// The lowest winding temperature floor of the library's conductors, degC.
double lowestWindingTempFloorC();
// The floors of a coil in its slot: a liner and an insulation that leave
// room for the conductor, and the ampere-turns of one slot within what its
// cross-section can carry (`idA`, `iqA`: the operating point's). They hang
// on the geometry, which other pages edit, so a design may come to hold
// one the way it comes to hold an invalid geometry: its figures are
// withheld with this reason (design_readouts.h), the named field's form
// refuses it, and a file holding it still opens.
std::optional<DesignBreach> firstCoilBreach(const Geometry& g, const WindingConfig& w, const CoilConfig& c, double idA,
                                            double iqA);
// A breach as a form's field says it: the text from "must" on, capitalised
// ("Must leave room for the conductor: ... (it is 7)").
std::string formRefusalText(const DesignBreach& breach);
// The largest slot area (mm^2) the cross-section leaves: the annulus between
// the bore and the slot bottoms over the slot count; 0 when there is none.
double slotAreaBoundMm2(const Geometry& g);
// The first material key the library does not hold.
std::optional<DesignBreach> firstMaterialBreach(const MachineMaterials& m);
// "1, 2 or 4": the counts as a message lists them.
std::string countsText(const std::vector<int>& counts);

}  // namespace corvane
