// The threads that solve a run's chains of field solves, and the thread that
// makes a symbolic analysis beside the open-circuit solve.
//
// The solves after the open-circuit one form a list cut into a fixed number
// of contiguous chains. Each chain starts from the same state and carries
// its potential from one solve to the next, so no solve depends on which
// thread ran which chain. The pool starts before the open-circuit solve:
// each thread makes its worker meanwhile, then waits until the solve every
// chain starts from is done (or has failed), and takes chains until none
// is left.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "field/assembly.h"
#include "mesh/sector_mesh.h"

// What one thread needs to run chains: a workspace (its own, or the run's),
// the rotor-side labels of the mesh (which every rotor turn rewrites) and
// the potential carried along the chain.
struct ChainWorker {
  FieldWorkspace* ws = nullptr;  // the prepared geometry's
  SectorMesh mesh{};             // the run's mesh with the three label arrays below
  int32_t* region = nullptr;
  double* mag_x = nullptr;
  double* mag_y = nullptr;
  double* pot = nullptr;

  ChainWorker() = default;
  ChainWorker(const ChainWorker&) = delete;
  ChainWorker& operator=(const ChainWorker&) = delete;
  ~ChainWorker() {
    std::free(region);
    std::free(mag_x);
    std::free(mag_y);
    std::free(pot);
  }
};

// The work the pool runs: called on the pool's threads, each with its own
// worker, and on the caller's thread when there is no pool.
class ChainJob {
 public:
  // Fills worker `index` (0 on the caller's thread before any pool thread
  // starts); false leaves its chains to the other threads.
  virtual bool prepare_worker(ChainWorker& wk, int32_t index) = 0;
  // Puts the worker at the state chain `chain` starts from.
  virtual void start_chain(ChainWorker& wk, int32_t chain) = 0;
  // Solves item j of the list; a failure is reported with fail().
  virtual void run_item(ChainWorker& wk, int64_t j) = 0;

 protected:
  ~ChainJob() = default;
};

// Memory the private parts of the pool's workspaces may take together: a
// quarter of the machine's physical memory (400 MiB where it cannot be
// read). A larger mesh gets fewer threads (never fewer than one). Results
// do not depend on the thread count, so this only trades speed for memory.
double pool_budget_bytes();

class ChainPool {
 public:
  ChainPool() = default;
  ChainPool(const ChainPool&) = delete;
  ChainPool& operator=(const ChainPool&) = delete;
  ~ChainPool() { stop(); }

  // Cuts the list of `total` items (at least `chains`) into `chains`
  // chains by `weight` (see the definition).
  void split(int64_t total, int32_t chains, const std::function<int32_t(int64_t)>& weight);
  // Cuts the list into `chains` chains of `per_chain` items each, chain c
  // holding items c x per_chain onwards.
  void split_even(int32_t chains, int64_t per_chain);
  int32_t chains() const { return chains_; }

  // Makes `threads` worker slots, fills the first on this thread and starts
  // the threads (none for one). False when the first worker cannot be made.
  bool start(ChainJob& job, int32_t threads);
  // Lets the threads go on to their chains (`solved`) or end.
  void open_circuit_done(bool solved);
  // Runs every chain: on this thread when no pool thread runs, calling
  // `report` after each solve; else on the pool, calling `report` whenever a
  // solve completes a step (see step_finished) and at the end. Returns the
  // number of threads that solved chains.
  int32_t run_all(const std::function<void()>& report);
  // Wakes the reporting thread: a step's last solve is stored.
  void step_finished();
  // Ends every chain after the solve it is in.
  void fail() { failed_.store(true); }
  bool failed() const { return failed_.load(); }
  // True when a chain was ended by a failed allocation.
  bool out_of_memory() const { return out_of_memory_.load(); }
  // Ends the pool (the open-circuit wait included) and joins its threads.
  void stop();

 private:
  void thread_main(int32_t index);
  void run_chain(ChainWorker& wk, int32_t chain, const std::function<void()>& after_item);

  ChainJob* job_ = nullptr;
  int32_t chains_ = 1;
  std::vector<int64_t> chain_begin_;  // [chains_ + 1] first item of each chain
  // One worker slot per thread, the first the caller's when there is no
  // pool; the threads, how many are still running and how many made their
  // worker, and whether the open-circuit solve they wait for is done.
  std::vector<std::unique_ptr<ChainWorker>> workers_;
  std::vector<std::thread> threads_;
  std::atomic<int32_t> next_chain_{0};
  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> ready_threads_{0};
  enum OpenCircuitState : int32_t { OPEN_CIRCUIT_PENDING, OPEN_CIRCUIT_SOLVED, OPEN_CIRCUIT_FAILED };
  OpenCircuitState open_circuit_state_ = OPEN_CIRCUIT_PENDING;  // under mutex_
  std::atomic<bool> failed_{false};
  std::atomic<bool> out_of_memory_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

// On a mesh ordered by nested dissection, whose analysis takes longer than
// the open-circuit solve, the analysis is made on a thread of its own while
// the open-circuit solve runs on a stand-in: the same structure, ordered by
// minimum degree.
class BackgroundAnalysis {
 public:
  BackgroundAnalysis() = default;
  BackgroundAnalysis(const BackgroundAnalysis&) = delete;
  BackgroundAnalysis& operator=(const BackgroundAnalysis&) = delete;
  ~BackgroundAnalysis();

  bool pending() const { return pending_; }
  // Starts the analysis of `w` on a thread when `threaded` (else, or when no
  // thread can be started, finish makes it) and makes the stand-in from
  // `view`, a copy of w's record taken before the analysis writes into it.
  SolveStatus begin(FieldWorkspace& w, const FieldWorkspace& view, bool threaded);
  FieldWorkspace& stand_in() { return stand_in_; }
  // Releases the stand-in and makes the analysis of `w` (waiting for its
  // thread, or here when none took it).
  SolveStatus finish(FieldWorkspace& w);
  // For a run that ends before finish: waits for the thread and leaves both
  // workspaces empty, for the next run to build again.
  void abandon(FieldWorkspace& w);

 private:
  bool pending_ = false;
  std::thread thread_;
  SolveStatus status_ = SOLVE_OK;
  FieldWorkspace stand_in_;
};
