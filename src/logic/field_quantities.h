#pragma once
// The quantities the field viewer shows over the mesh of a solved result, one
// 32-bit value per element and frame: |B| and its polar components from the
// potential gradient, |H| and the relative permeability through the irons'
// effective B-H curves (the ones the solve used), and the eddy-current density (the solver's, or an estimate from
// the potentials of the neighbouring frames). Also the frame list of a skew
// sector, frame choice by electrical angle, the fit of the mesh into a view
// and the element under a point.
//
// Nothing here trusts the arrays of a result: a frame with a short list, an
// element with a node index outside the node list or a zero-area element
// gives 0 (or is skipped by the hit test), never a read past an end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/material_db.h"
#include "models/simulation_result.h"

namespace corvane {

enum class FieldQuantity { b, h, mur, eddyJ };
enum class BFieldComponent { magnitude, radial, tangential };

inline constexpr FieldQuantity kFieldQuantities[] = {FieldQuantity::b, FieldQuantity::h, FieldQuantity::mur,
                                                     FieldQuantity::eddyJ};

struct FieldQuantityText {
  const char* menu;  // "|B|"
  const char* unit;  // " T": carries its own leading blank, or empty
  int decimals;      // of the probe read-out
};
FieldQuantityText fieldQuantityText(FieldQuantity quantity);

// Electrical degrees of a frame, 0 <= d < 360.
double frameElecDeg(const FieldFrame& frame);

// The frame whose electrical angle lies nearest to `deg` around the circle;
// the lower index on a tie; 0 for an empty list.
int indexForElecDeg(const std::vector<FieldFrame>& frames, double deg);

// `index` clamped to 0 .. count - 1; 0 when there is nothing to clamp into.
int clampFrameIndex(int index, int count);

// True when the result carries frames for two or more skew sectors.
bool hasSkewSectors(const SimulationResult& result);
int skewSectorCount(const SimulationResult& result);  // 0 without skew sectors

// The frames of skew sector `sectorIndex` when the result has skew sectors and
// the index is valid; otherwise the per-step frames.
const std::vector<FieldFrame>& fieldFrameList(const SimulationResult& result, int sectorIndex);

// Elements that the arrays describe completely (triangles and regions long
// enough); an element whose node index is out of range is still counted but
// its nodes() lookup fails.
int meshElementCount(const MeshData& mesh);
int meshNodeCount(const MeshData& mesh);
// The three node indices of element e, or false when one lies outside the nodes.
bool elementNodes(const MeshData& mesh, int e, int (&nodes)[3]);

// Bounding box of the nodes in millimetres; all 0 for a mesh without nodes.
struct MeshBounds {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};
MeshBounds meshBounds(const MeshData& mesh);

// The mesh centred in a view of width x height pixels, y up, 4 px spare on
// each side of the tighter axis. A span below 1e-6 mm counts as 1e-6.
struct MeshFit {
  double cx = 0, cy = 0, g = 1, width = 0, height = 0;
  static MeshFit of(const MeshBounds& bounds, double width, double height);
  double sx(double x) const { return width / 2 + (x - cx) * g; }
  double sy(double y) const { return height / 2 - (y - cy) * g; }
  double mmX(double px) const { return cx + (px - width / 2) / g; }
  double mmY(double py) const { return cy - (py - height / 2) / g; }
};

// The first element (index order) that contains (mx, my) within 2 % of its
// barycentric range outside each edge; elements with |det| < 1e-12 mm^2 are
// skipped. Nothing when no element contains the point.
std::optional<int> hitElement(const MeshData& mesh, double mx, double my);

// What the radial and tangential components need of each element, computed
// once per mesh: the cosine and sine of its centroid's polar angle, its node
// indices and the gradient coefficients (γ0..2, β0..2 and the doubled area D,
// in metres; D = 0 marks an element that is skipped).
struct ElementAngles {
  std::vector<double> cosTheta, sinTheta;
  std::vector<std::int32_t> nodes;  // 3 per element
  std::vector<double> coef;         // 7 per element
  static ElementAngles of(const MeshData& mesh);
};

// Signed radial or tangential flux density (T) per element from the potential
// gradient; elements with a doubled area |D| < 1e-24 m^2 give 0.
std::vector<float> polarComponentValues(const MeshData& mesh, const FieldFrame& frame, BFieldComponent component,
                                        const ElementAngles& angles);

// An iron's effective B-H curve as the local field solve evaluates it, by
// the solver's own rules (solver/field/lamination.h): the grade's table laminated
// by the stacking factor k (at each of the table's field strengths
// B_eff = k B + (1 - k) µ0 H), H interpolated linearly in B_eff, the last
// segment extended beyond the table, and |B| taken as at least 0.1 mT. A
// table the solver would refuse (fewer than two points, not from (0, 0), not
// rising, or k outside (0, 1]) gives vacuum.
class LaminatedSteelCurve {
 public:
  LaminatedSteelCurve(const SteelGrade& grade, double stackingFactor);
  // Reluctivity H / B (m/H) at flux density magnitude b (T).
  double nu(double b) const;

 private:
  std::vector<double> b_, h_;  // empty: vacuum
};

// The steels of the two irons of a solved result and the stacking factor
// they were laminated with. A null rotor grade means the stator's.
struct IronSteels {
  const SteelGrade* stator = nullptr;  // not owned
  const SteelGrade* rotor = nullptr;   // not owned
  double stackingFactor = 1.0;
};

// Relative permeability B / (µ0 H) of each element at its flux density: the
// effective curve of the stator steel for stator iron and of the rotor steel
// for rotor iron, `magnetMuR` for magnets, 1 elsewhere.
std::vector<float> murValues(const MeshData& mesh, const FieldFrame& frame, const IronSteels& irons, double magnetMuR);
// Field strength |B| / (µr µ0) in kA/m, on the same curves.
std::vector<float> hValues(const MeshData& mesh, const FieldFrame& frame, const IronSteels& irons, double magnetMuR);

// Time between two rotor steps (s) from the waveforms; 1 whenever the
// waveforms give no finite positive step.
double fieldStepDt(const SimulationResult& result);

// Eddy-current density (A/m^2) in the magnets estimated from the change of
// the mean element potential between the frames either side of the displayed
// frame index; all 0 with fewer than three frames.
std::vector<float> fallbackEddyJ(const MeshData& mesh, const std::vector<FieldFrame>& frames, int displayedIndex,
                                 double dt, double conductivity);

// What selects the element values of a frame.
struct FieldValueRequest {
  FieldQuantity quantity = FieldQuantity::b;
  BFieldComponent component = BFieldComponent::magnitude;
  const SteelGrade* steel = nullptr;       // stator iron, for h and mur; not owned
  const SteelGrade* rotorSteel = nullptr;  // rotor iron; null: the stator's. Not owned
  double stackingFactor = 1.0;             // of both irons
  double magnetMuR = 1.05;
  double magnetConductivity = 625000;
};

using FloatsPtr = std::shared_ptr<const std::vector<float>>;

// Element values of one frame list for one request, and the colour-scale
// maximum over the whole list. Values are computed once per frame and kept
// while their total size stays within a budget; the maximum is computed once.
// Build one per (result, frame list, request); the viewer keeps the last few.
class FieldValueSet {
 public:
  // `result` is shared; `frames` points into it. `displayedIndex` matters only
  // to the eddy estimate, whose neighbours are those of the displayed frame.
  FieldValueSet(std::shared_ptr<const SimulationResult> result, const std::vector<FieldFrame>* frames,
                FieldValueRequest request, int displayedIndex, std::size_t budgetBytes = 256u << 20);

  // Values of frame i (clamped); the frame's own |B| list when that is what is
  // shown, so the same frame gives the same object every time.
  FloatsPtr values(int frameIndex);
  // Largest |value| over every frame of the list, never below 1e-9.
  double globalMax();

  // True when this set answers for these inputs.
  bool matches(const SimulationResult* result, const std::vector<FieldFrame>* frames, const FieldValueRequest& r,
               int displayedIndex) const;

 private:
  FloatsPtr compute(int frameIndex) const;
  bool usesDisplayedIndex() const;
  void ensureFallback() const;

  std::shared_ptr<const SimulationResult> result_;
  const std::vector<FieldFrame>* frames_;
  FieldValueRequest request_;
  std::string steelKey_;
  std::string rotorSteelKey_;
  int displayedIndex_;
  std::size_t budgetBytes_;
  std::shared_ptr<const ElementAngles> angles_;
  std::vector<FloatsPtr> kept_;
  mutable FloatsPtr fallback_;
  std::optional<double> max_;
};

}  // namespace corvane
