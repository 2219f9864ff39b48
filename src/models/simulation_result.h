#pragma once
// The result of one field simulation: scalar summary, per-step waveforms, the
// mesh of the simulated sector and the field of every rotor step. Two producers
// build it (the local solver binding, through the aggregate constructors, and
// the remote runner, through fromJson); every reader sees the same plain value.
//
// Units: mesh lengths in millimetres, angles in radians unless the name says
// degrees, flux density in tesla, flux linkage in weber, inductance in henry,
// current in ampere, voltage in volt, power and loss in watt, torque in N·m,
// time in seconds.
//
// The records are plain values with cheap moves (they only hold vectors) so a
// finished result can be moved into a std::shared_ptr<const SimulationResult>
// and shared read-only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/json.h"
#include "models/solved_input.h"
#include "solver/mesh/region_codes.h"  // RegionCode of the mesh's elements

namespace corvane {

// The 38 scalar results of one solution (and the local run's own figures below). A key that is absent or null in the
// JSON form reads as 0.0.
struct SimulationSummary {
  double avgTorqueNm = 0.0;
  double peakTorqueNm = 0.0;
  double avgMechTorqueNm = 0.0;
  double torqueRipplePct = 0.0;
  double inputPowerW = 0.0;
  double outputPowerW = 0.0;
  double efficiencyPct = 0.0;
  double dcBusCurrentA = 0.0;
  double fluxDAvgWb = 0.0;
  double fluxQAvgWb = 0.0;
  double phaseResistanceOhm = 0.0;
  double coreLossW = 0.0;
  double magnetLossW = 0.0;
  double bearingLossW = 0.0;
  double windageLossW = 0.0;
  double copperLossW = 0.0;
  double totalLossW = 0.0;
  double rmsBackEmfLineV = 0.0;
  double bPeakAirgapT = 0.0;
  double bMeanAirgapT = 0.0;
  double bPeakStatorT = 0.0;
  double bMeanStatorT = 0.0;
  double bPeakRotorT = 0.0;
  double bMeanRotorT = 0.0;
  double bPeakMagnetT = 0.0;
  double bMeanMagnetT = 0.0;
  double ldH = 0.0;  // incl. end-winding leakage
  double lqH = 0.0;  // incl. end-winding leakage
  double ldIncrementalH = 0.0;
  double lqIncrementalH = 0.0;
  double endWindingLeakageH = 0.0;
  double slotLeakageH = 0.0;
  double peakCurrentA = 0.0;
  double idA = 0.0;
  double iqA = 0.0;
  double iRmsA = 0.0;
  double peakFundEmfLineV = 0.0;
  double peakFundTerminalLineV = 0.0;  // 0 for an open-circuit study
  // Of the core loss, the part whose flux density lies above the grades'
  // last tabulated one (where the loss law extrapolates), and that flux
  // density (the stator grade's, else the rotor's). Local runs only; not
  // part of the JSON form (a result read from JSON has 0 for both).
  double coreLossAboveTableW = 0.0;
  double coreLossTableTopT = 0.0;
  // Field solves of a local run, and how many of them stopped at their
  // iteration limit with the last iterate as their result. Not part of the
  // JSON form: a result read from JSON has 0 for both.
  std::int32_t fieldSolves = 0;
  std::int32_t unconvergedFieldSolves = 0;

  friend bool operator==(const SimulationSummary&, const SimulationSummary&) = default;
  static SimulationSummary fromJson(const Json& json);
  // The same, naming the keys in errors after `pathPrefix` ("summary.").
  static SimulationSummary fromJson(const Json& json, const std::string& pathPrefix);
  // Whether the summary reads `key` (kept, or checked and read over).
  static bool readsKey(std::string_view key);
};

// Per-step waveforms over one electrical period, one value per rotor step.
// The local producer leaves mechTorqueNm empty; readers then use torqueNm.
struct Waveforms {
  std::vector<double> angleElecRad;
  std::vector<double> timeS;
  std::vector<double> torqueNm;
  std::vector<double> mechTorqueNm;
  std::vector<double> fluxAWb;
  std::vector<double> fluxBWb;
  std::vector<double> fluxCWb;
  std::vector<double> emfAV;
  std::vector<double> emfBV;
  std::vector<double> emfCV;

  friend bool operator==(const Waveforms&, const Waveforms&) = default;
  // Checks that every list has the length of angleElecRad (mechTorqueNm may
  // also be empty).
  static Waveforms fromJson(const Json& json);
};

// The mesh of the simulated sector.
struct MeshData {
  int nNodes = 0;
  int nElems = 0;
  std::vector<float> nodesXyMm;         // x0, y0, x1, y1, ... (2·nNodes)
  std::vector<std::int32_t> triangles;  // three node indices per element (3·nElems)
  std::vector<std::int32_t> regions;    // RegionCode per element (nElems)

  friend bool operator==(const MeshData&, const MeshData&) = default;
  // Checks the counts against the array lengths and every node index against
  // nNodes.
  static MeshData fromJson(const Json& json);
};

// The field of one rotor step.
struct FieldFrame {
  int step = 0;  // rotor step index, from 0
  double angleElecRad = 0.0;
  std::vector<float> bmagT;                    // |B| per element
  std::vector<float> az;                       // vector potential per node (Wb/m)
  std::optional<std::vector<float>> jeddyAM2;  // eddy-current density per element

  friend bool operator==(const FieldFrame&, const FieldFrame&) = default;
  // Reads one frame on its own; the array lengths are checked against the
  // mesh only when the frame is read as part of a SimulationResult.
  static FieldFrame fromJson(const Json& json);
};

struct SimulationResult {
  SimulationSummary summary;
  Waveforms waveforms;
  MeshData mesh;
  std::vector<FieldFrame> fieldFrames;  // one per rotor step, in step order
  // One list of frames per skew sector; absent for a single axial sector.
  std::optional<std::vector<std::vector<FieldFrame>>> sectorFieldFrames;
  // Airgap samples, electrical degrees ascending; present together with equal lengths.
  std::optional<std::vector<double>> airgapAngleDeg;
  std::optional<std::vector<double>> airgapBrT;
  std::optional<std::vector<double>> airgapBtT;
  double parkGammaRad = 0.0;  // electrical angle of the rotor d axis at the first step
  // The input the result was solved with, set by the runner that ran it; the
  // read-outs that need a design value of the run read it here (runInputOf,
  // logic/run_input.h), so that an edit after the run never changes what the
  // run shows. Null for a result read from outside on its own (a server
  // answer before its runner took it, a file). Not part of any wire form.
  std::shared_ptr<const SolvedInput> runInput;

  // The figures: two results are equal when everything but the input they
  // keep is.
  friend bool operator==(const SimulationResult& a, const SimulationResult& b);

  // Parses a result received from outside (a server answer), which is not
  // trusted: besides the types, every count, length and index is checked
  // against the arrays it describes, so a reader can index the arrays without
  // bounds checks of its own. The first violation throws JsonTypeError naming
  // the key path ("mesh.triangles", "field_frames[2].az"); no partial result.
  static SimulationResult fromJson(const Json& json);

  // Differential (airgap) inductances, H, computed from the summary on each call.
  double ldDiffH() const;
  double lqDiffH() const;
};

// The nearest 32-bit float of `v`: values beyond the float range become
// infinities of their sign, NaN stays NaN (the direct cast of an out-of-range
// double is undefined behaviour).
float toFloat32(double v);

}  // namespace corvane
