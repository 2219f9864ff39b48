// The result record behind the opaque handle of fea_run. Its layout is fixed
// (520 bytes) so that it reads the same from every build of the library.
// Every array is a separate heap block (std::calloc) owned by the record and
// released by fea_free; absent arrays are null.
#pragma once

#include <cstddef>
#include <cstdint>

struct FeaResult {
  int32_t n_steps;  // rotor positions over one electrical period (>= 1)
  int32_t n_nodes;  // mesh nodes of the solved sector
  int32_t n_elems;  // mesh triangles
  int32_t pad0;
  double* nodes;     // 2 x n_nodes: x0, y0, x1, y1, ... (m)
  int32_t* tris;     // 3 x n_elems node indices
  int32_t* regions;  // n_elems region codes at rotor angle 0
  double* az;        // n_steps x n_nodes, index step * n_nodes + node (Wb/m)
  double* bx;        // n_steps x n_elems (T)
  double* by;
  double* bmag;
  double* angle;      // per step: electrical angle 2 pi k / n_steps
  double* torque;     // per step (N m), airgap stress (Arkkio) torque on the rotor
  double* torque_vw;  // per step, the same stress torque (the name is kept)
  double* flux_a;     // per step (Wb-turns)
  double* flux_b;
  double* flux_c;
  double* emf_a;  // per step (V)
  double* emf_b;
  double* emf_c;
  double avg_torque;
  double torque_ripple;
  double avg_torque_vw;     // = avg_torque (stress torque; the name is kept)
  double torque_vw_ripple;  // = torque_ripple
  double park_gamma;
  double ld_incremental;
  double lq_incremental;
  int32_t n_skew_sectors;  // 1..16
  int32_t pad1;
  double* sector_torque;  // n > 1 only: n_steps x n, index step * n + sector
  double sector_avg_torque[16];
  double* sector_az;  // n > 1 only: (step * n + sector) * n_nodes + node
  double* sector_bx;  // n > 1 only: (step * n + sector) * n_elems + element
  double* sector_by;
  double* sector_bmag;
  // What following the rotor material needs: the sector's tie to its
  // neighbours, the rotor offset of each skew sector and the magnet pole of
  // every element at rotor angle 0.
  int32_t symmetry;           // g: sectors in the whole machine (>= 1)
  int32_t anti_periodic;      // 1: the next sector holds -A (odd number of poles)
  double sector_offsets[16];  // mechanical rotor offset of each skew sector (rad), 0 beyond n
  int32_t* magnet_piece;      // n_elems: pole index of a magnet element at rotor angle 0, else -1
};

static_assert(sizeof(FeaResult) == 520, "FeaResult is 520 bytes");
static_assert(offsetof(FeaResult, nodes) == 16);
static_assert(offsetof(FeaResult, tris) == 24);
static_assert(offsetof(FeaResult, regions) == 32);
static_assert(offsetof(FeaResult, az) == 40);
static_assert(offsetof(FeaResult, bx) == 48);
static_assert(offsetof(FeaResult, by) == 56);
static_assert(offsetof(FeaResult, bmag) == 64);
static_assert(offsetof(FeaResult, angle) == 72);
static_assert(offsetof(FeaResult, torque) == 80);
static_assert(offsetof(FeaResult, torque_vw) == 88);
static_assert(offsetof(FeaResult, flux_a) == 96);
static_assert(offsetof(FeaResult, emf_a) == 120);
static_assert(offsetof(FeaResult, emf_c) == 136);
static_assert(offsetof(FeaResult, avg_torque) == 144);
static_assert(offsetof(FeaResult, torque_ripple) == 152);
static_assert(offsetof(FeaResult, avg_torque_vw) == 160);
static_assert(offsetof(FeaResult, torque_vw_ripple) == 168);
static_assert(offsetof(FeaResult, park_gamma) == 176);
static_assert(offsetof(FeaResult, ld_incremental) == 184);
static_assert(offsetof(FeaResult, lq_incremental) == 192);
static_assert(offsetof(FeaResult, n_skew_sectors) == 200);
static_assert(offsetof(FeaResult, sector_torque) == 208);
static_assert(offsetof(FeaResult, sector_avg_torque) == 216);
static_assert(offsetof(FeaResult, sector_az) == 344);
static_assert(offsetof(FeaResult, sector_bx) == 352);
static_assert(offsetof(FeaResult, sector_by) == 360);
static_assert(offsetof(FeaResult, sector_bmag) == 368);
static_assert(offsetof(FeaResult, symmetry) == 376);
static_assert(offsetof(FeaResult, sector_offsets) == 384);
static_assert(offsetof(FeaResult, magnet_piece) == 512);

// Releases every array of r and then r itself (std::free). Null is ignored.
void result_free(FeaResult* r);
// The result behind a handle the exports gave out (null once it is freed),
// or `handle` itself for the address of a result of run_field_analysis.
FeaResult* result_behind(const void* handle);
