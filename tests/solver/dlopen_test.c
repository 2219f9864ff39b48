/* Loads the solver library at run time, the way the application does, and
 * checks that all 43 exports (the 31 of the interface, the count of
 * unconverged solves, the run on the irons' own B-H tables, the four that
 * follow the rotor, the speed of a solved result, the thread limit, the
 * run that polls a cancel, and the geometry cache with its run)
 * resolve by name and that a run through the
 * resolved pointers returns a usable handle, with and without a cache. Usage: solver_dlopen_test PATH */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "halvik.h"

static const char* const kExports[] = {
    "fea_run",
    "fea_free",
    "fea_n_steps",
    "fea_n_nodes",
    "fea_n_elems",
    "fea_n_skew_sectors",
    "fea_n_unconverged",
    "fea_avg_torque",
    "fea_avg_torque_vw",
    "fea_torque_ripple",
    "fea_torque_vw_ripple",
    "fea_park_gamma",
    "fea_ld_incremental",
    "fea_lq_incremental",
    "fea_sector_avg_torque",
    "fea_get_angle",
    "fea_get_torque",
    "fea_get_torque_vw",
    "fea_get_flux_a",
    "fea_get_flux_b",
    "fea_get_flux_c",
    "fea_get_emf_a",
    "fea_get_emf_b",
    "fea_get_emf_c",
    "fea_get_nodes",
    "fea_get_tris",
    "fea_get_regions",
    "fea_get_az",
    "fea_get_bfield",
    "fea_get_sector_az",
    "fea_get_sector_bfield",
    "fea_get_sector_torque",
    "fea_run_bh",
    "fea_sector_symmetry",
    "fea_sector_anti_periodic",
    "fea_get_sector_offsets",
    "fea_get_magnet_pieces",
    "fea_set_speed",
    "fea_set_thread_limit",
    "fea_run_cancellable",
    "fea_cache_new",
    "fea_cache_free",
    "fea_run_cached",
    "fea_run_cached_slot",
    "fea_last_status",
    "fea_last_refusal",
};

typedef void* (*run_fn)(const FeaInput*, FeaProgressCallback, void*);
typedef void (*free_fn)(void*);
typedef int32_t (*count_fn)(void*);
typedef void* (*cache_new_fn)(void);
typedef void* (*run_cached_fn)(void*, const FeaInput*, const double*, const double*, int32_t, const double*,
                               const double*, int32_t, FeaProgressCallback, FeaCancelCallback, void*);

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  int failures = 0;
  const size_t n = sizeof kExports / sizeof kExports[0];
  if (n != 46) ++failures;
  for (size_t i = 0; i < n; ++i)
    if (!dlsym(lib, kExports[i])) {
      fprintf(stderr, "missing export %s\n", kExports[i]);
      ++failures;
    }
  if (dlsym(lib, "build_sector_mesh") || dlsym(lib, "cdt_triangulate")) {
    fprintf(stderr, "internal symbol exported\n");
    ++failures;
  }
  run_fn run = (run_fn)dlsym(lib, "fea_run");
  free_fn release = (free_fn)dlsym(lib, "fea_free");
  count_fn nodes = (count_fn)dlsym(lib, "fea_n_nodes");
  count_fn sectors = (count_fn)dlsym(lib, "fea_n_skew_sectors");
  count_fn unconverged = (count_fn)dlsym(lib, "fea_n_unconverged");
  if (run && release && nodes && sectors && unconverged) {
    FeaInput in;
    memset(&in, 0, sizeof in);
    in.stator_outer_d_m = 0.1;
    in.stator_inner_d_m = 0.055;
    in.tooth_depth_m = 0.014;
    in.slot_opening_m = 0.0022;
    in.airgap_m = 0.0008;
    in.magnet_height_m = 0.004;
    in.stack_length_m = 0.05;
    in.pole_pairs = 2;
    in.slots = 24;
    in.tooth_width_m = 0.004;
    in.tooth_tip_depth_m = 0.0012;
    in.magnet_arc_deg = 150;
    in.magnet_type = 1;
    in.rotor_inner_d_m = 0.016;
    in.radial_layers = 16;
    in.rotor_steps = 4;
    in.steel_nonlinear = 1;
    in.remanence_t = 1.2;
    in.recoil_mu_r = 1.05;
    in.turns_per_coil = 20; /* a coil of no turns is refused */
    void* h = run(&in, NULL, NULL);
    if (!h || nodes(h) < 3) {
      fprintf(stderr, "run through the loaded library failed\n");
      ++failures;
    }
    if (sectors(NULL) != 1) ++failures;
    if (unconverged(NULL) != 0 || (h && unconverged(h) != 0)) {
      fprintf(stderr, "unconverged count wrong\n");
      ++failures;
    }
    /* Two runs on one cache: the second reuses the first's geometry and
     * gives the same figures as the run without it. */
    cache_new_fn cache_new = (cache_new_fn)dlsym(lib, "fea_cache_new");
    free_fn cache_free = (free_fn)dlsym(lib, "fea_cache_free");
    run_cached_fn run_cached = (run_cached_fn)dlsym(lib, "fea_run_cached");
    void* cache = cache_new ? cache_new() : NULL;
    typedef double (*scalar_fn)(void*);
    scalar_fn torque = (scalar_fn)dlsym(lib, "fea_avg_torque");
    if (!cache || !run_cached || !cache_free || !torque) {
      fprintf(stderr, "no cache through the loaded library\n");
      ++failures;
    } else {
      for (int k = 0; k < 2; ++k) {
        void* c = run_cached(cache, &in, NULL, NULL, 0, NULL, NULL, 0, NULL, NULL, NULL);
        const double cached = torque(c), plain = torque(h);
        if (!c || !h || memcmp(&cached, &plain, sizeof cached) != 0) {
          fprintf(stderr, "cached run %d differs from the plain run\n", k);
          ++failures;
        }
        release(c);
      }
      cache_free(cache);
    }
    release(h);
  }
  dlclose(lib);
  if (failures)
    fprintf(stderr, "%d failure(s)\n", failures);
  else
    printf("all %zu exports resolved\n", n);
  return failures ? 1 : 0;
}
