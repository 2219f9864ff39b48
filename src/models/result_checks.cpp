/*
 * Tests the sizes, presence and index ranges that tie a result's lists together, and throws at the
 * first mismatch with the key and the expected shape. Nothing is changed or kept between calls, so
 * the caller supplies what each check leans on: a step count to measure frames by, and a mesh
 * whose counts are worth comparing with only once meshShape has passed.
 */
#include "models/result_checks.h"

#include <utility>

#include "models/json.h"

namespace corvane::result_checks {

// The rows are tried in order, so with several wrong lists the first row's key is the one thrown.
// With 360 angles, a flux_a_wb of 359 values fails, while mech_torque_nm passes with 360 values or
// with none.
void waveformLengths(const Waveforms& w, const std::string& prefix) {
  const std::size_t n = w.angleElecRad.size();
  const std::pair<const char*, const std::vector<double>*> lists[] = {
      {"time_s", &w.timeS},      {"torque_nm", &w.torqueNm}, {"mech_torque_nm", &w.mechTorqueNm},
      {"flux_a_wb", &w.fluxAWb}, {"flux_b_wb", &w.fluxBWb},  {"flux_c_wb", &w.fluxCWb},
      {"emf_a_v", &w.emfAV},     {"emf_b_v", &w.emfBV},      {"emf_c_v", &w.emfCV},
  };
  for (const auto& [key, list] : lists) {
    const bool emptyShaftTorque = list == &w.mechTorqueNm && list->empty();
    if (list->size() != n && !emptyShaftTorque) {
      throw JsonTypeError(prefix + key,
                          "a list of one number per rotor step (" + std::to_string(n) + ", as angle_elec_rad)");
    }
  }
}

void meshShape(const MeshData& m, const std::string& prefix) {
  // The counts are widened before they are multiplied, so the products are not computed in int.
  // With 4 nodes and 2 elements the three lists must hold 8, 6 and 2 values.
  const std::size_t nodes = static_cast<std::size_t>(m.nNodes);
  const std::size_t elems = static_cast<std::size_t>(m.nElems);
  if (m.nodesXyMm.size() != 2 * nodes) {
    throw JsonTypeError(prefix + "nodes_xy_mm", "a list of 2 x n_nodes numbers (" + std::to_string(2 * nodes) + ")");
  }
  if (m.triangles.size() != 3 * elems) {
    throw JsonTypeError(prefix + "triangles", "a list of 3 x n_elems integers (" + std::to_string(3 * elems) + ")");
  }
  if (m.regions.size() != elems) {
    throw JsonTypeError(prefix + "regions", "a list of n_elems integers (" + std::to_string(elems) + ")");
  }
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    const std::int32_t node = m.triangles[i];
    if (node < 0 || node >= m.nNodes) {
      throw JsonTypeError(prefix + "triangles", "a list of node indices below n_nodes (" + std::to_string(m.nNodes) +
                                                    "; entry " + std::to_string(i) + " is " + std::to_string(node) +
                                                    ")");
    }
  }
}

void frameCount(std::size_t frames, const std::string& path, std::size_t steps) {
  if (frames != steps) {
    throw JsonTypeError(path, "a list of one field frame per rotor step (" + std::to_string(steps) + ")");
  }
}

void frameFits(const FieldFrame& f, const std::string& path, const MeshData& mesh, std::size_t steps) {
  // The sign is tested before the cast, which would turn a negative step into a huge number.
  if (f.step < 0 || static_cast<std::size_t>(f.step) >= steps) {
    throw JsonTypeError(path + ".step", "a rotor step index below the waveform length (" + std::to_string(steps) + ")");
  }
  const std::size_t elems = static_cast<std::size_t>(mesh.nElems);
  const std::size_t nodes = static_cast<std::size_t>(mesh.nNodes);
  if (f.bmagT.size() != elems) {
    throw JsonTypeError(path + ".bmag_t", "a list of one number per element (" + std::to_string(elems) + ")");
  }
  if (f.az.size() != nodes) {
    throw JsonTypeError(path + ".az", "a list of one number per node (" + std::to_string(nodes) + ")");
  }
  if (f.jeddyAM2 && f.jeddyAM2->size() != elems) {
    throw JsonTypeError(path + ".jeddy_a_m2", "a list of one number per element (" + std::to_string(elems) + ")");
  }
}

void airgapLists(const std::optional<std::vector<double>>& angleDeg, const std::optional<std::vector<double>>& brT,
                 const std::optional<std::vector<double>>& btT) {
  const std::pair<const char*, const std::optional<std::vector<double>>*> lists[] = {
      {"airgap_angle_deg", &angleDeg},
      {"airgap_br_t", &brT},
      {"airgap_bt_t", &btT},
  };
  for (const auto& [key, list] : lists) {
    // The angle list is its own reference and passes both tests, so a lone angle list is reported
    // as a missing airgap_br_t. Past this test the list is present whenever angleDeg is, which
    // makes the dereference below valid.
    if (list->has_value() != angleDeg.has_value()) {
      throw JsonTypeError(key, "present together with airgap_angle_deg, airgap_br_t and airgap_bt_t");
    }
    if (angleDeg && (*list)->size() != angleDeg->size()) {
      throw JsonTypeError(key, "a list of one number per airgap sample (" + std::to_string(angleDeg->size()) +
                                   ", as airgap_angle_deg)");
    }
  }
}

}  // namespace corvane::result_checks
