// Field-solve benchmark: whole analyses through fea_run on the default
// design (load point), its open-circuit case and a fine mesh. Prints the
// problem size, the solver effort per rotor step and the wall time per
// step and per run (median over repeated runs). Not part of the tests.
//
// Usage: field_bench [runs] [fine_runs]   (defaults 5 and 1; fine_runs 0
// skips the fine mesh, whose single run takes tens of minutes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fea_driver.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

struct Case {
    const char* name;
    FeaInput in;
    int runs;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void run_case(const Case& c) {
    std::vector<double> ms;
    std::printf("%-14s running %d time(s)...\n", c.name, c.runs);
    int nodes = 0, dof = 0, steps = 0, step_solves = 0, extra = 0, unconverged = 0, failed = 0, cg_max = 0;
    long long cg_capped = 0;
    double newton_per_step = 0, cg_per_step = 0, cg_per_newton = 0, avg_t = 0;
    for (int i = 0; i < c.runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        void* h = fea_run(&c.in, nullptr, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        if (h == nullptr) {
            std::printf("%-14s rejected\n", c.name);
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        const FeaRunStats& s = *fea_run_stats(h);
        nodes = fea_n_nodes(h);
        dof = s.n_dof;
        steps = fea_n_steps(h);
        step_solves = s.step_solves;
        extra = s.extra_solves;
        newton_per_step = static_cast<double>(s.step_newton_steps) / s.step_solves;
        cg_per_step = static_cast<double>(s.step_cg_iterations) / s.step_solves;
        cg_per_newton = static_cast<double>(s.step_cg_iterations) / (s.step_newton_steps + s.step_solves);
        unconverged = s.unconverged_solves;
        failed = s.failed_solves;
        cg_max = s.cg_max_iterations;
        cg_capped = s.cg_unconverged;
        avg_t = fea_avg_torque(h);
        fea_free(h);
    }
    const double total = median(ms);
    // The total includes the open-circuit and inductance solves; the
    // per-step figure charges each step its share of solves.
    const double per_solve = total / (step_solves + extra);
    std::printf("%-14s nodes %6d  unknowns %6d  steps %3d  solves %3d+%d\n", c.name, nodes, dof, steps,
                step_solves, extra);
    std::printf("%-14s Newton/step %.2f  CG/step %.0f  CG/linear solve %.0f (max %d, %lld stopped above tolerance)\n",
                "", newton_per_step, cg_per_step, cg_per_newton, cg_max, cg_capped);
    std::printf("%-14s field solves unconverged %d failed %d\n", "", unconverged, failed);
    std::printf("%-14s median of %d: total %.0f ms  per solve %.1f ms  per step %.1f ms  (mean torque %.4g N m)\n\n",
                "", c.runs, total, per_solve, per_solve * step_solves / steps, avg_t);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int fine_runs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    FeaInput load = solver_test::default_input();
    load.iq_a = 10.0;
    FeaInput open = solver_test::default_input();
    FeaInput fine = load;
    fine.radial_layers = 120;
    fine.airgap_layers = 48;
    const Case cases[] = {{"default load", load, runs}, {"open circuit", open, runs}, {"fine mesh", fine, fine_runs}};
    for (const Case& c : cases)
        if (c.runs > 0) run_case(c);
    return 0;
}
