#pragma once
// A small, consistent solver result in its JSON form, for the parser's tests
// and the remote runner's test server.
#include "models/json.h"

namespace corvane::testing {

// Two rotor steps, two triangles on four nodes, one frame per step.
inline Json validResultJson() {
  Json frame0 = {{"step", 0}, {"angle_elec_rad", 0.0}, {"bmag_t", {0.5, 1.5}}, {"az", {0, 0.1, 0.2, 0.3}}};
  Json frame1 = {{"step", 1}, {"angle_elec_rad", 3.14}, {"bmag_t", {0.6, 1.4}}, {"az", {0, 0.1, 0.2, 0.4}}};
  return Json{
      {"summary", {{"avg_torque_nm", 2.5}, {"ld_h", 0.01}}},
      {"waveforms",
       {{"angle_elec_rad", {0.0, 3.14}},
        {"torque_nm", {1.0, 2.0}},
        {"flux_a_wb", {0.1, 0.2}},
        {"flux_b_wb", {0.1, 0.2}},
        {"flux_c_wb", {0.1, 0.2}},
        {"emf_a_v", {1, 2}},
        {"emf_b_v", {1, 2}},
        {"emf_c_v", {1, 2}}}},
      {"mesh",
       {{"n_nodes", 4},
        {"n_elems", 2},
        {"nodes_xy_mm", {0, 0, 1, 0, 1, 1, 0, 1}},
        {"triangles", {0, 1, 2, 0, 2, 3}},
        {"regions", {1, 3}}}},
      {"field_frames", {frame0, frame1}},
  };
}

}  // namespace corvane::testing
