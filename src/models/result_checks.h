#pragma once
// The checks a simulation result passes whichever way its JSON is read (the
// tree of SimulationResult::fromJson or the stream of result_json_reader.h):
// the lists that belong together agree in length, the mesh's triangles index
// its nodes, and each field frame fits the mesh and the rotor steps. Each
// check throws JsonTypeError naming the failing key: `prefix` is what stands
// before a key ("waveforms.", "mesh."), `path` names a frame or a list of them.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "models/simulation_result.h"

namespace corvane::result_checks {

// Every waveform has one value per rotor step, as angle_elec_rad; the shaft
// torque may also be empty.
void waveformLengths(const Waveforms& w, const std::string& prefix);

// 2 x n_nodes coordinates, 3 x n_elems node indices below n_nodes, n_elems
// regions. The counts are zero or more (checked where they are read).
void meshShape(const MeshData& m, const std::string& prefix);

// A list of frames holds one frame per rotor step.
void frameCount(std::size_t frames, const std::string& path, std::size_t steps);

// A frame's step is a rotor step; its lists have one value per element or node.
void frameFits(const FieldFrame& f, const std::string& path, const MeshData& mesh, std::size_t steps);

// The three airgap lists come together, one value per sample.
void airgapLists(const std::optional<std::vector<double>>& angleDeg, const std::optional<std::vector<double>>& brT,
                 const std::optional<std::vector<double>>& btT);

}  // namespace corvane::result_checks
