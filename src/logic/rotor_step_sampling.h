#pragma once
// How well a rotor-step count samples the cogging period. The solver turns
// the rotor by relabelling one mesh, one step of an electrical period over N
// at a time, so the positions it reads repeat whenever the step count and
// the cogging cycles of an electrical period share a factor: N steps visit
// N / gcd(N, c) distinct phases of the cogging period, c = lcm(Q, 2p) / p.
// A ripple or cogging figure read from too few of them is not the machine's
// (48 steps on the default design visit 4 and read a quarter of its
// cogging torque).
namespace corvane {

// Distinct phases of the cogging period that `steps` rotor steps visit, for
// `slots` slots and `polePairs` pole pairs; 0 when any count is below 1.
int coggingPhases(int slots, int polePairs, int steps);

// Fewest phases a step count must visit for its peak-to-peak figures: the
// largest gap between two of them is then a tenth of the period, at which a
// sampled sinusoid's peak-to-peak reads at least 95 % of its own.
inline constexpr int kResolvingCoggingPhases = 10;

// True when `steps` visits at least kResolvingCoggingPhases phases.
bool stepsResolveCogging(int slots, int polePairs, int steps);

// The step count nearest `steps` on the grid minSteps, minSteps + grid, ...
// up to maxSteps that resolves the cogging period (the larger of two at the
// same distance); 0 when none does.
int resolvingSteps(int slots, int polePairs, int steps, int minSteps, int maxSteps, int grid);

}  // namespace corvane
