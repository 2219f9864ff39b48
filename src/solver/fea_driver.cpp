/*
 * Computes the field, torque, flux linkages, back-EMF and inductances of an electrical machine
 * from one sector mesh. run_field_analysis decodes the input, prepares mesh, winding and
 * materials, then solves open circuit, the rotor steps and the inductance points in that order,
 * since the later solves need the Park angle found by the first. These solves share one mesh,
 * solver workspace and potential buffer, and results are copied out before the next solve
 * overwrites them. RunWork owns all of this until the finished record is handed out. Solver effort
 * is gathered in statistics stored behind the public result, where fea_run_stats finds them.
 */
#include "fea_driver.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "assembly.h"
#include "fea_records.h"
#include "field_post.h"
#include "material.h"
#include "rotor.h"
#include "sector_geometry.h"
#include "sector_mesh.h"
#include "winding.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Largest number of doubles the field arrays of one result may take
// (2^28 doubles = 2 GiB); beyond it the run is rejected like an unmeshable
// geometry instead of failing half-way.
constexpr double kMaxResultDoubles = 268435456.0;

// Zero-filled, to be released with std::free. At least one element is requested, so a null return
// means a failed allocation and not an empty array.
double* alloc_doubles(std::size_t n) { return static_cast<double*>(std::calloc(n ? n : 1, sizeof(double))); }

// Everything the driver owns for the length of one call; released by the
// destructor on every path (return, early exit, exception).
struct RunWork {
    // Value-initialised because the destructor passes it to free_sector_mesh even when the run
    // ends before a mesh was built.
    SectorMesh mesh{};
    MaterialRecord materials[7];
    ElementGradient* grads = nullptr;
    double* pot = nullptr;
    FieldWorkspace solver;
    FeaResultRecord* record = nullptr;  // handed out on success (set to null then)

    ~RunWork() {
        field_workspace_free(&solver);
        std::free(pot);
        std::free(grads);
        for (MaterialRecord& m : materials)
            if (m.nonlinear != 0) material_free_tables(&m);
        free_sector_mesh(&mesh);
        if (record != nullptr) result_free(&record->result);
    }
};

}  // namespace

// Fills the rotor offsets in mechanical radians; n must not exceed 16. The explicit angles count
// only when the skew step is exactly zero, so a non-zero step overrides them. Otherwise the slices
// are spread evenly about zero: n = 3, a step of 6 electrical degrees and 2 pole pairs give s = 3,
// hence -3, 0 and 3 mechanical degrees.
void skew_offsets(const FeaInput& in, int32_t n, double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = 0.0;
    if (n <= 1) return;
    if (in.skew_step_deg == 0.0) {
        bool any = false;
        for (int32_t i = 0; i < n; ++i)
            if (!(in.sector_angles_deg[i] == 0.0)) any = true;  // NaN counts as not zero
        if (any) {
            for (int32_t i = 0; i < n; ++i) out[i] = in.sector_angles_deg[i] * kPi / 180.0;
            return;
        }
    }
    double s = in.skew_step_deg;
    if (in.pole_pairs > 0) s /= static_cast<double>(in.pole_pairs);
    for (int32_t i = 0; i < n; ++i)
        out[i] = (static_cast<double>(i) - static_cast<double>(n - 1) / 2.0) * s * kPi / 180.0;
}

namespace {

// Adds one solve to the statistics. Effort is split between rotor-step solves and extra ones,
// while the CG maximum and the unconverged and failed counts cover both groups. A solve that is
// both unconverged and failed raises both counters.
void add_report(FeaRunStats& st, const SolveReport& r, bool step_solve) {
    if (step_solve) {
        ++st.step_solves;
        st.step_newton_steps += r.newton_steps;
        st.step_cg_iterations += r.cg_iterations;
        if (r.newton_steps > st.step_newton_max) st.step_newton_max = r.newton_steps;
    } else {
        ++st.extra_solves;
        st.extra_newton_steps += r.newton_steps;
        st.extra_cg_iterations += r.cg_iterations;
    }
    if (r.cg_max_iterations > st.cg_max_iterations) st.cg_max_iterations = r.cg_max_iterations;
    st.cg_unconverged += r.cg_unconverged;
    if (r.converged == 0) ++st.unconverged_solves;
    if (r.failed != 0) ++st.failed_solves;
}

// Merges the summed effort of the inductance solves, which all count as extra. Sums are added, but
// the CG maximum is compared, so it remains the largest value of a single solve.
void add_totals(FeaRunStats& st, const SolveTotals& t) {
    st.extra_solves += static_cast<int32_t>(t.solves);
    st.extra_newton_steps += t.newton_steps;
    st.extra_cg_iterations += t.cg_iterations;
    if (t.cg_max_iterations > st.cg_max_iterations) st.cg_max_iterations = t.cg_max_iterations;
    st.cg_unconverged += t.cg_unconverged;
    st.unconverged_solves += static_cast<int32_t>(t.unconverged);
    st.failed_solves += static_cast<int32_t>(t.failed);
}

}  // namespace

const FeaRunStats* fea_run_stats(const void* handle) {
    if (handle == nullptr) return nullptr;
    // The handle is the address of the record's first member, so it can be cast back to the whole
    // record. It must therefore come from run_field_analysis and still be allocated.
    return &static_cast<const FeaResultRecord*>(handle)->stats;
}

FeaResult* run_field_analysis(const FeaInput& in, FeaProgressCallback progress, void* user) {
    // 1. Decode.
    if (input_is_finite(in) == 0) return nullptr;
    const MachineGeometry geom = machine_geometry_from_input(in);
    const DriveSettings drive = drive_settings_from_input(in);
    const RunSettings run = run_settings_from_input(in);
    const int32_t n_steps = run.rotor_steps;
    const int32_t n_sec = run.skew_sectors;

    // Declared before the first step that acquires anything, so each later early return can simply
    // give null and leave the release to the destructor.
    RunWork w;
    // 2. Mesh.
    // The sector holds a whole period of the winding (a single-layer winding
    // may need twice the machine's smallest sector).
    if (build_sector_mesh(geom, run.radial_layers, run.angular_divisions, run.airgap_layers, w.mesh, nullptr,
                          winding_sector_symmetry(geom, drive), n_steps) != 0)
        return nullptr;
    SectorMesh& mesh = w.mesh;
    // Each step stores one potential per node and three flux density values (x, y, magnitude) per
    // element. With skew, the averaged fields are kept beside those of each sector, hence the
    // factor 1 + n_sec. For 10000 nodes, 20000 elements, 60 steps and 4 sectors this is 70000 x 60
    // x 5 = 21 million doubles. The products are taken in double, so they cannot overflow an
    // integer before the comparison.
    const double per_step = static_cast<double>(mesh.n_nodes) + 3.0 * static_cast<double>(mesh.n_elems);
    const double fields = per_step * static_cast<double>(n_steps) * (n_sec > 1 ? 1.0 + n_sec : 1.0);
    if (!(fields <= kMaxResultDoubles)) return nullptr;

    // 3. Winding.
    if (assign_winding(mesh, geom, drive) != WINDING_OK) return nullptr;
    // The mesh covers one of g equal sectors, so torque and flux linkage from it are multiplied by
    // gm to describe the whole machine.
    const int32_t g = mesh.symmetry < 1 ? 1 : mesh.symmetry;
    const double gm = static_cast<double>(g);

    // 4. Skew sectors.
    double offsets[16];
    skew_offsets(in, n_sec, offsets);
    // Each skew sector is one axial slice. Its torque and linkage are computed with this shorter
    // length, so adding the slices gives the value for the full stack.
    const double len_s = n_sec >= 2 ? geom.stack_length / static_cast<double>(n_sec) : geom.stack_length;

    // 5. Materials, indexed by region code.
    for (int i = 0; i < 7; ++i) w.materials[i] = material_linear(1.0);
    // Both irons replace the permeability-1 entries set above. The built-in steel is loaded
    // separately for each code, and the destructor releases the tables record by record.
    for (int code : {REGION_ROTOR_IRON, REGION_STATOR_IRON}) {
        if (in.steel_nonlinear != 0) {
            if (material_builtin_steel(w.materials[code]) != MATERIAL_OK) return nullptr;
        } else {
            w.materials[code] = material_linear(in.steel_mu_r);
        }
    }
    w.materials[REGION_MAGNET] = material_magnet(in.remanence_t, in.recoil_mu_r);

    // 6. Gradients, settings and the solver workspace (built once, reused
    // by every solve of the run).
    w.grads = element_gradients(mesh);
    if (w.grads == nullptr) return nullptr;
    SolverSettings settings;
    solver_settings_default(settings);
    if (field_workspace_init(w.solver, mesh) != 0) return nullptr;

    // 7. Result record.
    w.record = static_cast<FeaResultRecord*>(std::calloc(1, sizeof(FeaResultRecord)));
    if (w.record == nullptr) return nullptr;
    FeaResult& r = w.record->result;
    FeaRunStats& stats = w.record->stats;
    stats.n_dof = mesh.n_dof;
    const auto nn = static_cast<std::size_t>(mesh.n_nodes);
    const auto ne = static_cast<std::size_t>(mesh.n_elems);
    const auto ns = static_cast<std::size_t>(n_steps);
    const auto nk = static_cast<std::size_t>(n_sec);
    r.n_steps = n_steps;
    r.n_nodes = mesh.n_nodes;
    r.n_elems = mesh.n_elems;
    r.n_skew_sectors = n_sec;
    r.nodes = alloc_doubles(2 * nn);
    r.tris = static_cast<int32_t*>(std::calloc(3 * ne, sizeof(int32_t)));
    r.regions = static_cast<int32_t*>(std::calloc(ne ? ne : 1, sizeof(int32_t)));
    r.az = alloc_doubles(ns * nn);
    r.bx = alloc_doubles(ns * ne);
    r.by = alloc_doubles(ns * ne);
    r.bmag = alloc_doubles(ns * ne);
    // Failures are gathered in ok and tested once after all the allocations have been tried. The
    // record was allocated zero-filled, so an array not yet allocated is a null pointer when
    // result_free runs.
    bool ok = r.nodes && r.tris && r.regions && r.az && r.bx && r.by && r.bmag;
    for (double** s : {&r.angle, &r.torque, &r.torque_vw, &r.flux_a, &r.flux_b, &r.flux_c, &r.emf_a,
                       &r.emf_b, &r.emf_c}) {
        *s = alloc_doubles(ns);
        ok = ok && *s != nullptr;
    }
    // With a single sector these pointers stay null, because the solves then write straight into
    // the main arrays.
    if (n_sec > 1) {
        r.sector_torque = alloc_doubles(ns * nk);
        r.sector_az = alloc_doubles(ns * nk * nn);
        r.sector_bx = alloc_doubles(ns * nk * ne);
        r.sector_by = alloc_doubles(ns * nk * ne);
        r.sector_bmag = alloc_doubles(ns * nk * ne);
        ok = ok && r.sector_torque && r.sector_az && r.sector_bx && r.sector_by && r.sector_bmag;
    }
    w.pot = alloc_doubles(nn);
    if (!ok || w.pot == nullptr) return nullptr;
    // Coordinates are interleaved: node i has x at 2i and y at 2i + 1.
    for (std::size_t i = 0; i < nn; ++i) {
        r.nodes[2 * i] = mesh.x[i];
        r.nodes[2 * i + 1] = mesh.y[i];
    }
    std::memcpy(r.tris, mesh.tris, 3 * ne * sizeof(int32_t));
    std::memcpy(r.regions, mesh.region, ne * sizeof(int32_t));  // rotor angle 0

    // 8. Electrical period.
    const double fe = static_cast<double>(geom.pole_pairs) * drive.speed_rpm / 60.0;
    const double period = fe > 1e-9 ? 1.0 / fe : 1.0;

    // 9. Torque annulus: the airgap.
    double r1 = 0.0, r2 = 0.0;
    // The annulus always starts from the stator surface facing the gap, and r1 is the smaller
    // radius in both cases. An inner rotor with a 0.050 bore and a 0.0005 gap gives r2 = 0.025 and
    // r1 = 0.0245.
    const bool outer = geom.outer_rotor == 1;
    if (outer) {
        r1 = geom.stator_outer_d / 2.0;
        r2 = r1 + geom.airgap;
    } else {
        r2 = geom.stator_inner_d / 2.0;
        r1 = r2 - geom.airgap;
    }
    // The stress integral gives the torque on the body inside the annulus:
    // the rotor of an inner-rotor machine, the stator of an outer-rotor one.
    // The rotor feels the opposite torque, so the outer rotor negates it.
    const double torque_sign = outer ? -1.0 : 1.0;

    double* pot = w.pot;
    double cur[3] = {0.0, 0.0, 0.0};
    SolveReport rep;

    // 10. Park angle from the open-circuit flux linkages.
    set_rotor_angle(mesh, geom, offsets[0]);
    // The currents are still zero here, so the magnets alone drive the field and its flux linkages
    // mark the magnet axis.
    solve_field_ws(w.solver, mesh, w.materials, w.grads, settings, cur, pot, &rep);
    add_report(stats, rep, false);
    {
        double psi[3];
        for (int j = 0; j < 3; ++j) psi[j] = phase_flux_linkage(mesh, pot, geom.stack_length, j) * gm;
        // alpha and beta are the two-axis form of the three linkages, and their angle is the Park
        // angle. Linkages of 1, -0.5 and -0.5 give alpha = 2/3 x 1.5 = 1 and beta = 0, so the
        // angle is 0.
        const double alpha = 2.0 / 3.0 * (psi[0] + std::cos(-2.0 * kPi / 3.0) * psi[1] + std::cos(2.0 * kPi / 3.0) * psi[2]);
        const double beta = -2.0 / 3.0 * (std::sin(-2.0 * kPi / 3.0) * psi[1] + std::sin(2.0 * kPi / 3.0) * psi[2]);
        r.park_gamma = std::atan2(beta, alpha);
    }
    const double gamma = r.park_gamma;
    const int32_t p = geom.pole_pairs;

    // 11. Rotor steps.
    for (int32_t k = 0; k < n_steps; ++k) {
        // The steps divide one electrical period, 2 pi / p of mechanical rotation, and stop one
        // step short of its end, so no position is sampled twice. With p = 4 and 60 steps the
        // rotor advances 1.5 mechanical or 6 electrical degrees each time.
        const double theta_m = (static_cast<double>(k) / static_cast<double>(n_steps)) * (2.0 * kPi / static_cast<double>(p));
        const double theta_e = static_cast<double>(p) * theta_m;
        r.angle[k] = theta_e;
        // Set once per step and shared by the skew sectors: all slices carry the same currents and
        // differ only in rotor offset.
        phase_currents(theta_e + gamma, drive.id_a, drive.iq_a, cur);
        double step_torque = 0.0;
        double psi[3] = {0.0, 0.0, 0.0};
        for (int32_t s = 0; s < n_sec; ++s) {
            // Must come before the solve. The torque, linkage and flux density calls below read
            // the mesh at this angle together with the potential just solved.
            set_rotor_angle(mesh, geom, theta_m + offsets[s]);
            solve_field_ws(w.solver, mesh, w.materials, w.grads, settings, cur, pot, &rep);
            add_report(stats, rep, true);
            const double ts = torque_sign * airgap_torque(mesh, w.grads, pot, r1, r2, len_s) * gm;
            step_torque += ts;
            for (int j = 0; j < 3; ++j) psi[j] += phase_flux_linkage(mesh, pot, len_s, j) * gm;
            // Rows run over sectors first, then steps: with 4 sectors, step 2 and sector 1 use row
            // 2 x 4 + 1 = 9.
            const std::size_t row = n_sec > 1 ? static_cast<std::size_t>(k) * nk + static_cast<std::size_t>(s)
                                              : static_cast<std::size_t>(k);
            double* az = n_sec > 1 ? r.sector_az : r.az;
            double* bx = n_sec > 1 ? r.sector_bx : r.bx;
            double* by = n_sec > 1 ? r.sector_by : r.by;
            double* bm = n_sec > 1 ? r.sector_bmag : r.bmag;
            std::memcpy(az + row * nn, pot, nn * sizeof(double));
            element_flux_density(mesh, w.grads, pot, bx + row * ne, by + row * ne, bm + row * ne);
            if (n_sec > 1) r.sector_torque[row] = ts;
        }
        r.flux_a[k] = psi[0];
        r.flux_b[k] = psi[1];
        r.flux_c[k] = psi[2];
        r.torque_vw[k] = step_torque;
        if (n_sec > 1) {
            // Holds the number of sectors itself, used as a divisor below. Fields are averaged
            // over the slices, whereas torque and linkage were summed.
            const double inv = static_cast<double>(n_sec);
            const std::size_t base = static_cast<std::size_t>(k) * nk;
            for (std::size_t i = 0; i < nn; ++i) {
                double sum = 0.0;
                for (std::size_t s = 0; s < nk; ++s) sum += r.sector_az[(base + s) * nn + i];
                r.az[static_cast<std::size_t>(k) * nn + i] = sum / inv;
            }
            for (std::size_t e = 0; e < ne; ++e) {
                double sx = 0.0, sy = 0.0, sm = 0.0;
                for (std::size_t s = 0; s < nk; ++s) {
                    sx += r.sector_bx[(base + s) * ne + e];
                    sy += r.sector_by[(base + s) * ne + e];
                    // The magnitude is averaged on its own and not recomputed from the mean
                    // components. Two sectors with by of 1 and -1 and no bx give a mean by of 0
                    // but a mean magnitude of 1.
                    sm += r.sector_bmag[(base + s) * ne + e];
                }
                const std::size_t at = static_cast<std::size_t>(k) * ne + e;
                r.bx[at] = sx / inv;
                r.by[at] = sy / inv;
                r.bmag[at] = sm / inv;
            }
        }
        // The value reaches 1 after the last rotor step, while the back-EMF, statistics and
        // inductance solves are still to come.
        if (progress != nullptr) progress(static_cast<double>(k + 1) / static_cast<double>(n_steps), user);
    }

    // 12. Back-EMF by the cyclic central difference, e = -d(psi)/dt.
    const double dt = period / static_cast<double>(n_steps);
    // Runs after the step loop because each difference needs the linkages of the following step as
    // well as the previous one.
    const double* flux[3] = {r.flux_a, r.flux_b, r.flux_c};
    double* emf[3] = {r.emf_a, r.emf_b, r.emf_c};
    for (int j = 0; j < 3; ++j) {
        for (int32_t k = 0; k < n_steps; ++k) {
            const int32_t next = (k + 1) % n_steps;
            // Adding n_steps keeps the remainder non-negative: step 0 of 60 takes 59 as its
            // predecessor. With one or two steps both neighbours coincide and the EMF is zero.
            const int32_t prev = (k - 1 + n_steps) % n_steps;
            emf[j][k] = -(flux[j][next] - flux[j][prev]) / (2.0 * dt);
        }
    }

    // 13. Torque statistics.
    std::memcpy(r.torque, r.torque_vw, ns * sizeof(double));
    if (n_sec > 1) {
        // Averages each slice over the period. The slice torques already include the symmetry
        // factor and slice length, so these averages add up to the machine's mean torque, apart
        // from rounding.
        for (int32_t s = 0; s < n_sec; ++s) {
            double sum = 0.0;
            for (int32_t k = 0; k < n_steps; ++k) sum += r.sector_torque[static_cast<std::size_t>(k) * nk + static_cast<std::size_t>(s)];
            r.sector_avg_torque[s] = sum / static_cast<double>(n_steps);
        }
    }
    double sum = 0.0, tmin = 1e300, tmax = -1e300;
    for (int32_t k = 0; k < n_steps; ++k) {
        sum += r.torque[k];
        if (r.torque[k] < tmin) tmin = r.torque[k];
        if (r.torque[k] > tmax) tmax = r.torque[k];
    }
    const double mean = sum / static_cast<double>(n_steps);
    // Peak-to-peak torque relative to the mean: extremes of 9 and 11 around a mean of 10 give 0.2.
    // A mean near zero reports 0 instead of dividing by it.
    const double ripple = std::fabs(mean) > 1e-9 ? (tmax - tmin) / std::fabs(mean) : 0.0;
    r.avg_torque = mean;
    r.avg_torque_vw = mean;
    r.torque_ripple = ripple;
    r.torque_vw_ripple = ripple;

    // 14. Incremental inductances from four dq solves at the Park angle.
    const double delta = std::fmax(0.5, 0.02 * std::fmax(std::fabs(drive.id_a), std::fabs(drive.iq_a)));
    // The order matters: entries 0 and 1 shift only the d current and entries 2 and 3 only the q
    // current, as the differences below expect. The shift is 2 % of the larger current but at
    // least 0.5, so the divisor is never zero: currents of -30 and 100 give 2.
    const double pairs[4][2] = {{drive.id_a + delta, drive.iq_a},
                                {drive.id_a - delta, drive.iq_a},
                                {drive.id_a, drive.iq_a + delta},
                                {drive.id_a, drive.iq_a - delta}};
    double psid[4], psiq[4];
    SolveTotals totals;
    for (int i = 0; i < 4; ++i)
        dq_flux_linkage(mesh, w.materials, w.grads, settings, geom, g, gamma, offsets, n_sec, pairs[i][0],
                        pairs[i][1], pot, w.solver, &psid[i], &psiq[i], &totals);
    add_totals(stats, totals);
    // The slope between the two shifted points, as a magnitude. Linkages of 0.052 and 0.048 with a
    // shift of 2 give 0.004 / 4 = 0.001.
    r.ld_incremental = std::fabs(psid[0] - psid[1]) / (2.0 * delta);
    r.lq_incremental = std::fabs(psiq[2] - psiq[3]) / (2.0 * delta);

    // 15. Hand the record out; RunWork releases everything else.
    FeaResultRecord* out = w.record;
    // Without this the destructor would free the record whose address is being returned.
    w.record = nullptr;
    return &out->result;
}
