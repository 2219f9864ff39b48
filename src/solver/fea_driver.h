// The field-solution driver behind fea_run: one synchronous call that
// meshes the sector, assigns the winding, finds the Park angle from an
// open-circuit solve, steps the rotor through one electrical period over
// every skew sector, and derives back-EMF, torque statistics and the
// incremental inductances.
#pragma once

#include <cstdint>

#include "fea_result.h"
#include "halvik.h"

// Solver effort of one run, for tests and benchmarks (the exported
// interface does not show it). "Step solves" are the n_steps x n solves of
// the rotor steps; "extra solves" the open-circuit and inductance solves.
struct FeaRunStats {
    int32_t n_dof;                  // unknowns of the sector system
    int32_t step_solves;            // n_steps x n
    int64_t step_newton_steps;      // Newton steps summed over the step solves
    int64_t step_cg_iterations;     // CG iterations summed over the step solves
    int32_t step_newton_max;        // largest Newton count of one step solve
    int32_t extra_solves;
    int64_t extra_newton_steps;
    int64_t extra_cg_iterations;
    int32_t cg_max_iterations;      // largest CG count of one linear solve (any solve)
    int64_t cg_unconverged;         // linear solves that stopped above their tolerance
    int32_t unconverged_solves;     // field solves whose Newton test was never met
    int32_t failed_solves;          // field solves stopped by a non-finite value
};

// The block behind a result handle: the fixed-layout public record first
// (so the handle is the address of both), then the statistics. Allocated
// zero-filled as one std::calloc block; result_free(&record.result)
// releases it with its arrays.
struct FeaResultRecord {
    FeaResult result;
    FeaRunStats stats;
};
static_assert(offsetof(FeaResultRecord, result) == 0);

// Mechanical rotor offsets (rad) of n skew sectors (1..16); all 16 entries
// of `out` are written, zero beyond n. n = 1: 0. A zero skew step with any
// explicit angle non-zero: sector_angles_deg[i] (mechanical degrees).
// Otherwise (i - (n - 1)/2) x step / p (electrical to mechanical, p > 0),
// symmetric about 0.
void skew_offsets(const FeaInput& in, int32_t n, double out[16]);

// Runs the analysis of `in`. Returns a new record (handle = its address),
// or null when the input is not finite, cannot be meshed, would need more
// memory than a run may take, or memory runs out; every path releases what
// it allocated. progress (may be null) gets (k + 1) / n_steps after step k.
FeaResult* run_field_analysis(const FeaInput& in, FeaProgressCallback progress, void* user);

// Statistics of a handle returned by run_field_analysis; null for null.
const FeaRunStats* fea_run_stats(const void* handle);
