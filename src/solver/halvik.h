/*
 * halvik: the field solver of Corvane, a shared library with a plain C ABI.
 *
 * One call, fea_run, takes the input record and an optional progress
 * callback, meshes one periodic sector of the machine, solves it and returns
 * an opaque result handle (fea_run_bh does the same with the irons' own B-H
 * tables). Getters copy counts, scalars and arrays out of the
 * result into buffers the caller allocates; fea_free releases everything.
 *
 * Ownership: the caller owns the input record and every output buffer; the
 * library owns the result and all its arrays until fea_free. The library
 * keeps no global state but the thread limit (fea_set_thread_limit):
 * handles are independent and may be used from
 * different threads (never one handle concurrently with its fea_free).
 * Inside fea_run the rotor positions are solved on a pool of threads that
 * ends before fea_run returns; the results do not depend on its size.
 *
 * Every getter that copies writes only when its output pointer is not null
 * and leaves the buffer untouched when it fails.
 */
#ifndef HALVIK_H
#define HALVIK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(HALVIK_BUILDING)
#define HALVIK_API __declspec(dllexport)
#else
#define HALVIK_API __declspec(dllimport)
#endif
#else
#if defined(HALVIK_BUILDING)
#define HALVIK_API __attribute__((visibility("default")))
#else
#define HALVIK_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Input record of fea_run: 408 bytes, little-endian, natural alignment.
 * Lengths in metres. The caller fills it; the library only reads it and
 * never reads the padding. The comment after each field says how the
 * library takes the value.
 */
typedef struct FeaInput {
  double stator_outer_d_m;      /*   0 stator outer diameter (gap surface of an outer rotor's stator) */
  double stator_inner_d_m;      /*   8 stator inner diameter (inner rotor: bore; outer: the shaft) */
  double tooth_depth_m;         /*  16 slot depth */
  double slot_opening_m;        /*  24 opening between the tooth tips */
  double airgap_m;              /*  32 mechanical airgap */
  double magnet_height_m;       /*  40 magnet radial thickness */
  double stack_length_m;        /*  48 axial stack length */
  int32_t pole_pairs;           /*  56 p */
  int32_t slots;                /*  60 Q */
  double speed_rpm;             /*  64 mechanical speed, sets the back-EMF frequency */
  double current_a;             /*  72 not used */
  double temperature_c;         /*  80 not used */
  int32_t turns_per_coil;       /*  88 */
  int32_t pad0;                 /*  92 */
  double steel_mu_r;            /*  96 linear iron permeability (when steel_nonlinear is 0) */
  int32_t steel_nonlinear;      /* 104 non-zero: built-in B-H curve for both irons */
  int32_t pad1;                 /* 108 */
  double remanence_t;           /* 112 magnet remanence (T) */
  double recoil_mu_r;           /* 120 magnet recoil permeability */
  int32_t radial_layers;        /* 128 8 and below become 40 */
  int32_t angular_divisions;    /* 132 12 and below become 180; held to 48 .. 480 */
  int32_t rotor_steps;          /* 136 below 1 becomes 30 */
  int32_t pad2;                 /* 140 */
  double tooth_width_m;         /* 144 tooth body width */
  double tooth_tip_depth_m;     /* 152 radial depth of the tooth tip */
  double magnet_arc_deg;        /* 160 magnet arc, electrical degrees */
  int32_t coil_pitch;           /* 168 below 1 becomes 1 */
  int32_t layers;               /* 172 1 single layer, anything else double */
  double magnet_reduction;      /* 176 edge reduction, clamped to 0..1 where used */
  int32_t magnet_type;          /* 184 0 breadloaf, 1 radial, 2 flat (others: breadloaf) */
  int32_t pad3;                 /* 188 */
  double id_a;                  /* 192 d-axis current, peak */
  double iq_a;                  /* 200 q-axis current, peak */
  int32_t parallel_paths;       /* 208 below 1 becomes 1 */
  int32_t pad4;                 /* 212 */
  double rotor_inner_d_m;       /* 216 shaft diameter; 0 or below: 0.7 x (Dsi - 2 g - 2 hm) */
  int32_t outer_rotor;          /* 224 1: outer rotor, anything else inner */
  int32_t pad5;                 /* 228 */
  double stacking_factor;       /* 232 lamination stacking factor (fea_run_bh only) */
  double core_loss_multiplier;  /* 240 not used */
  int32_t skew_sectors;         /* 248 clamped to 1..16 */
  int32_t pad6;                 /* 252 */
  double rotor_outer_d_m;       /* 256 rotor outer diameter (outer rotor) */
  double sector_angles_deg[16]; /* 264 explicit sector offsets, mechanical degrees (used when skew_step_deg is 0) */
  int32_t airgap_layers;        /* 392 element layers across the airgap; below 1 becomes 0 */
  int32_t pad7;                 /* 396 */
  double skew_step_deg;         /* 400 angle between skew sectors, electrical degrees */
} FeaInput;

/* Progress report: called on the thread of fea_run, from inside it, after
 * each rotor step with fraction (k + 1) / n_steps. `user` is handed back
 * unchanged and never read. A null callback is allowed. */
typedef void (*FeaProgressCallback)(double fraction, void* user);

/* Runs the analysis. Returns a new handle, or null when the input cannot be
 * meshed (including non-finite values, sizes beyond memory and parts that do
 * not fit: a tooth deeper than the stator, a slot outside it, a magnet arc,
 * magnet height or tooth width of 0 or below 10 nm) or when any field solve
 * produced non-finite values. Input that cannot be meshed is refused before
 * any mesh is built. */
HALVIK_API void* fea_run(const FeaInput* input, FeaProgressCallback progress, void* user);

/* Cancel poll: called on the thread of fea_run_cancellable, from inside it,
 * with the `user` of that call. A non-zero answer ends the run: no handle is
 * returned and the poll is not called again. */
typedef int32_t (*FeaCancelCallback)(void* user);

/* Runs the analysis as fea_run does, and polls `cancel` (may be null) while
 * the mesh is built (once per ring of interior points and at least once
 * every 65536 triangle visits of the triangulation) and while the field is
 * solved (each time the run looks for finished rotor steps to report), so
 * that a cancel ends the run during meshing as well as between field
 * solves. Input that cannot be meshed is refused before the first poll. */
HALVIK_API void* fea_run_cancellable(const FeaInput* input, FeaProgressCallback progress, FeaCancelCallback cancel,
                                     void* user);
/* Releases every array of the result, then the result. Null, a pointer that
 * is not a live handle (never returned by a run, or released already) and a
 * second release of the same handle are ignored. Every getter below treats
 * such a pointer as null. */
HALVIK_API void fea_free(void* h);

/* Why the calling thread's last run gave no handle: 0 after a run that gave
 * one (and before any run), else the cause's code (1 input out of range or
 * not finite, 2 a cross-section that cannot be meshed, 3 a mesh too large
 * for the 2 GiB a run may take, 4 a mesh that could not be built, 5 a solve
 * that was not finite, 6 a system that could not be factorised, 7 out of
 * memory, 8 an internal error, 9 parts that do not fit, 10 cancelled). */
HALVIK_API int32_t fea_last_status(void);
/* The same cause as one English line that names the value, e.g.
 * "turns_per_coil must be from 1 to 400 (it is 0)"; "" after a run that gave
 * a handle. The text belongs to the library and stays valid until the
 * thread's next run. Before meshing, a run refuses: a real it reads that is
 * not finite; a stack length, length or diameter of 0 or below (where the
 * part needs one) or beyond 100 m (diameters 300 m); a speed beyond 1e6 rpm,
 * a current beyond 1e5 A, turns per coil outside 1..400, a remanence
 * outside 0..3 T, a recoil permeability outside 1..10, a linear iron
 * permeability outside 1..1e6; a coil pitch above the slot
 * count; parallel paths the winding cannot lay (a divisor of gcd(coils per
 * phase, Q, 2p)); more slots than the bore holds (tooth width plus opening
 * not below the slot-pitch chord); and mesh settings whose run would take
 * more than 2 GiB. */
HALVIK_API const char* fea_last_refusal(void);

/* Counts: 0 for a null handle (fea_n_skew_sectors: 1). */
HALVIK_API int32_t fea_n_steps(void* h);
HALVIK_API int32_t fea_n_nodes(void* h);
HALVIK_API int32_t fea_n_elems(void* h);
HALVIK_API int32_t fea_n_skew_sectors(void* h);
/* Field solves of the run that stopped at their iteration limit without
 * meeting the Newton test (their last iterate is the result); 0 for a null
 * handle. */
HALVIK_API int32_t fea_n_unconverged(void* h);

/* Scalars: 0.0 for a null handle. Every torque is the airgap stress
 * (Arkkio) torque on the rotor; the "_vw" getters keep their names for
 * callers but return the same stress torque and ripple, not a virtual-work
 * figure. */
HALVIK_API double fea_avg_torque(void* h);
HALVIK_API double fea_avg_torque_vw(void* h);
HALVIK_API double fea_torque_ripple(void* h);
HALVIK_API double fea_torque_vw_ripple(void* h);
HALVIK_API double fea_park_gamma(void* h);
HALVIK_API double fea_ld_incremental(void* h);
HALVIK_API double fea_lq_incremental(void* h);
/* Mean torque of one skew sector; 0.0 for a null handle or sector outside [0, n). */
HALVIK_API double fea_sector_avg_torque(void* h, int32_t sector);

/* Per-step series: copy n_steps doubles into out. */
HALVIK_API void fea_get_angle(void* h, double* out);
HALVIK_API void fea_get_torque(void* h, double* out);
HALVIK_API void fea_get_torque_vw(void* h, double* out); /* the stress torque again */
HALVIK_API void fea_get_flux_a(void* h, double* out);
HALVIK_API void fea_get_flux_b(void* h, double* out);
HALVIK_API void fea_get_flux_c(void* h, double* out);
HALVIK_API void fea_get_emf_a(void* h, double* out);
HALVIK_API void fea_get_emf_b(void* h, double* out);
HALVIK_API void fea_get_emf_c(void* h, double* out);

/* Mesh: 2 x n_nodes doubles (x0, y0, x1, ...; metres), 3 x n_elems node
 * indices, n_elems region codes (at rotor angle 0). */
HALVIK_API void fea_get_nodes(void* h, double* out);
HALVIK_API void fea_get_tris(void* h, int32_t* out);
HALVIK_API void fea_get_regions(void* h, int32_t* out);

/* Fields of one step: 0 on success; 1 (nothing written) for a null handle
 * or a step outside [0, n_steps), or a sector outside [0, n). Null field
 * outputs are skipped. */
HALVIK_API int32_t fea_get_az(void* h, int32_t step, double* out);
HALVIK_API int32_t fea_get_bfield(void* h, int32_t step, double* bx, double* by, double* bmag);
HALVIK_API int32_t fea_get_sector_az(void* h, int32_t step, int32_t sector, double* out);
HALVIK_API int32_t fea_get_sector_bfield(void* h, int32_t step, int32_t sector, double* bx, double* by, double* bmag);
/* n_steps torques of one skew sector; writes nothing unless the handle and
 * out are valid, 0 <= sector < n and the sector series exists. */
HALVIK_API void fea_get_sector_torque(void* h, int32_t sector, double* out);

/* Runs the analysis as fea_run does, with the stator iron and the rotor iron
 * each solved on its own B-H table instead of the built-in curve (and
 * whatever steel_nonlinear and steel_mu_r say). Each table is n points of
 * flux density b (T) and field strength h (A/m); the library only reads them
 * during the call. The iron is a laminated stack of stacking factor
 * k = input->stacking_factor: B_eff(H) = k B_table(H) + (1 - k) mu0 H, so
 * k = 1 solves the table's own curve. Past a table's last point the last
 * segment is extended, as for the built-in curve.
 * Before meshing, each table must have at least two points, all finite,
 * starting at (0, 0), with b and h strictly rising, and k must satisfy
 * 0 < k <= 1; otherwise no handle is returned (and progress is never called).
 * Every other failure and the result are those of fea_run. */
HALVIK_API void* fea_run_bh(const FeaInput* input, const double* stator_b_t, const double* stator_h_a_m,
                            int32_t stator_points, const double* rotor_b_t, const double* rotor_h_a_m,
                            int32_t rotor_points, FeaProgressCallback progress, void* user);

/* The mesh does not move: a turn of the rotor relabels the rotor-side
 * elements. Following a point of the rotor material (for its iron loss or a
 * magnet's eddy currents) needs the sector's tie to its neighbours and the
 * rotor offsets, below.
 *
 * Sectors in the whole machine g (the solved sector spans 2 pi / g from
 * angle 0); 0 for a null handle. */
HALVIK_API int32_t fea_sector_symmetry(void* h);
/* 1 when the neighbouring sector holds the negated potential and flux
 * density (an odd number of poles per sector), else 0; 0 for a null handle. */
HALVIK_API int32_t fea_sector_anti_periodic(void* h);
/* n_skew_sectors mechanical rotor offsets (rad): the rotor of skew sector j
 * at step k stands at (k / n_steps) (2 pi / p) + offset j. */
HALVIK_API void fea_get_sector_offsets(void* h, double* out);
/* n_elems values: the magnet pole (0 .. 2p - 1) each magnet element belongs
 * to at rotor angle 0, -1 for every other element. A pole cut by a sector
 * side appears as the poles on both sides. */
HALVIK_API void fea_get_magnet_pieces(void* h, int32_t* out);

/* Re-derives the speed-dependent series of a result for another mechanical
 * speed, exactly as fea_run would have given them at that speed: the
 * back-EMF of the three phases (the field, the fluxes and the torque do not
 * depend on the speed). 0 on success; 1 (nothing changed) for a null handle
 * or a speed that is not finite, which fea_run would have rejected. */
HALVIK_API int32_t fea_set_speed(void* h, double speed_rpm);

/* A cache of what a run keeps of one geometry for the next run of the same
 * geometry: the sector mesh and winding, the structure and symbolic
 * analysis of the sparse factorisation, the solver's workspaces, and the
 * open-circuit solve that fixes the Park angle (which does not depend on
 * the currents). For a caller that solves one design at many currents.
 * fea_cache_new returns an empty cache (null when memory runs out); the
 * caller releases it with fea_cache_free (null, or a pointer that is not a
 * cache, is ignored), after every run that uses it has returned. Results never depend on a cache. */
HALVIK_API void* fea_cache_new(void);
HALVIK_API void fea_cache_free(void* cache);

/* Runs the analysis as fea_run_cancellable does (stator_points and
 * rotor_points both 0, the tables then unread) or as fea_run_bh does (both
 * tables given, checked as fea_run_bh checks them), polling `cancel` (may
 * be null), with a cache (may be null: a run without one). The run compares
 * its input with what the cache holds, field by field and bit for bit:
 * what was built for the same geometry, mesh and winding settings is
 * reused, and the open-circuit solve too when the irons, the magnet, the
 * skew sectors' centre and the solver settings are also the same; anything
 * else is built anew and replaces the cache's content (a run that fails
 * may leave the cache empty). Every figure is the one the same run without
 * a cache gives, bit for bit. A cache in use by a run on another thread is
 * left alone: the run goes on without it. A pointer that is not a cache
 * from fea_cache_new gives no handle. The result handle does not refer to
 * the cache; release it with fea_free as any other. */
HALVIK_API void* fea_run_cached(void* cache, const FeaInput* input, const double* stator_b_t,
                                const double* stator_h_a_m, int32_t stator_points, const double* rotor_b_t,
                                const double* rotor_h_a_m, int32_t rotor_points, FeaProgressCallback progress,
                                FeaCancelCallback cancel, void* user);

/*
 * Slot shape record of fea_run_cached_slot: 16 bytes, little-endian. The two
 * values of the slot's outline that FeaInput does not carry; a run without
 * one (every other export, or a null pointer) takes 28 degrees and 0.001 m.
 */
typedef struct FeaSlotShape {
  double tooth_angle_deg; /*  0 chamfer from the tooth tip to the slot body, degrees from 0 to 90 (0: none) */
  double slot_fillet_m;   /*  8 radius of the two corners at the slot bottom, 0 (sharp) to 100 m; held to
                                half of each edge it rounds */
} FeaSlotShape;

/* Runs the analysis as fea_run_cached does, with the slot's tooth angle and
 * fillet radius from `slot` (null: the defaults above) instead of the
 * defaults. Before meshing, both values must be finite and within their
 * ranges; otherwise no handle is returned, progress is never called and
 * fea_last_refusal names the field and its value. The cache's geometry
 * includes both values: a run of another slot shape builds its mesh anew. */
HALVIK_API void* fea_run_cached_slot(void* cache, const FeaInput* input, const FeaSlotShape* slot,
                                     const double* stator_b_t, const double* stator_h_a_m, int32_t stator_points,
                                     const double* rotor_b_t, const double* rotor_h_a_m, int32_t rotor_points,
                                     FeaProgressCallback progress, FeaCancelCallback cancel, void* user);

/* Runs the analysis as fea_run_cached_slot does at n_points operating
 * points of one machine: point i takes its d and q currents from id_a[i]
 * and iq_a[i] in place of the record's, every other value is the
 * record's. Point 0's figures are those of fea_run_cached_slot at its
 * currents, bit for bit. Each later point solves every rotor step and
 * inductance solve from the previous point's converged solve of the same
 * step, so its figures equal those of a run of its own within the solver's
 * Newton tolerance; the solves of the later points are spread over the
 * threads by step, and no figure depends on the thread count.
 * On success writes n_points handles, in point order, to out_handles
 * (each released with fea_free) and returns n_points; otherwise writes
 * nothing and returns 0, fea_last_status and fea_last_refusal saying why:
 * before anything is allocated, n_points must be from 1 to 4096, every
 * pointer given, and each point's currents finite and a record a run
 * accepts (the refusal names the point, the field and its value); the
 * results of all points together must fit the memory a run may take. A
 * cancel at any point ends the whole series (status 10): no handle is
 * given, however many points were solved. progress gets the fraction of
 * the series' solves done, rising to 1. */
HALVIK_API int32_t fea_run_series(void* cache, const FeaInput* input, const FeaSlotShape* slot,
                                  const double* stator_b_t, const double* stator_h_a_m, int32_t stator_points,
                                  const double* rotor_b_t, const double* rotor_h_a_m, int32_t rotor_points,
                                  int32_t n_points, const double* id_a, const double* iq_a, void** out_handles,
                                  FeaProgressCallback progress, FeaCancelCallback cancel, void* user);

/* The most threads every later run in this process solves its rotor
 * positions on: n >= 1 at most n (and no more than the hardware has), 0 or
 * below (the default) as many as the hardware has. For a caller that runs
 * several analyses at once in separate processes and shares the cores among
 * them. Results do not depend on it. */
HALVIK_API void fea_set_thread_limit(int32_t n);

#ifdef __cplusplus
}
#endif

/* The record is shared byte for byte with the application: pin its layout. */
#ifdef __cplusplus
#define HALVIK_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define HALVIK_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
HALVIK_STATIC_ASSERT(sizeof(double) == 8 && sizeof(int32_t) == 4, "f64/i32 sizes");
HALVIK_STATIC_ASSERT(sizeof(FeaInput) == 408, "FeaInput is 408 bytes");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, stator_outer_d_m) == 0, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, stator_inner_d_m) == 8, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, tooth_depth_m) == 16, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, slot_opening_m) == 24, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, airgap_m) == 32, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, magnet_height_m) == 40, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, stack_length_m) == 48, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, pole_pairs) == 56, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, slots) == 60, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, speed_rpm) == 64, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, current_a) == 72, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, temperature_c) == 80, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, turns_per_coil) == 88, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, steel_mu_r) == 96, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, steel_nonlinear) == 104, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, remanence_t) == 112, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, recoil_mu_r) == 120, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, radial_layers) == 128, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, angular_divisions) == 132, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, rotor_steps) == 136, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, tooth_width_m) == 144, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, tooth_tip_depth_m) == 152, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, magnet_arc_deg) == 160, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, coil_pitch) == 168, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, layers) == 172, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, magnet_reduction) == 176, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, magnet_type) == 184, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, id_a) == 192, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, iq_a) == 200, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, parallel_paths) == 208, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, rotor_inner_d_m) == 216, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, outer_rotor) == 224, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, stacking_factor) == 232, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, core_loss_multiplier) == 240, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, skew_sectors) == 248, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, rotor_outer_d_m) == 256, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, sector_angles_deg) == 264, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, airgap_layers) == 392, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaInput, skew_step_deg) == 400, "offset");
HALVIK_STATIC_ASSERT(sizeof(FeaSlotShape) == 16, "FeaSlotShape is 16 bytes");
HALVIK_STATIC_ASSERT(offsetof(FeaSlotShape, tooth_angle_deg) == 0, "offset");
HALVIK_STATIC_ASSERT(offsetof(FeaSlotShape, slot_fillet_m) == 8, "offset");

#endif /* HALVIK_H */
