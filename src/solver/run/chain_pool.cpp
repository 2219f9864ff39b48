#include "run/chain_pool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>

#include <unistd.h>

double pool_budget_bytes() {
  double bytes = 400.0 * 1024.0 * 1024.0;
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGE_SIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page > 0) bytes = std::fmax(bytes, static_cast<double>(pages) * static_cast<double>(page) / 4.0);
#endif
  return bytes;
}

// The chains split the list by expected work, not by count: chain c starts
// at the first item with at least c / chains of the weight before it, and
// every chain keeps at least one item. The split depends on the list alone,
// so it is the same on any number of threads.
void ChainPool::split(int64_t total, int32_t chains, const std::function<int32_t(int64_t)>& weight) {
  chains_ = chains;
  std::vector<int64_t> before(static_cast<std::size_t>(total) + 1, 0);
  for (int64_t j = 0; j < total; ++j)
    before[static_cast<std::size_t>(j) + 1] = before[static_cast<std::size_t>(j)] + weight(j);
  const int64_t sum = before[static_cast<std::size_t>(total)];
  chain_begin_.assign(static_cast<std::size_t>(chains_) + 1, total);
  chain_begin_[0] = 0;
  int64_t j = 0;
  for (int32_t c = 1; c < chains_; ++c) {
    j = std::max(j, chain_begin_[static_cast<std::size_t>(c) - 1] + 1);
    while (j < total && before[static_cast<std::size_t>(j)] * chains_ < sum * c) ++j;
    chain_begin_[static_cast<std::size_t>(c)] = std::min(j, total - (chains_ - c));
  }
}

void ChainPool::split_even(int32_t chains, int64_t per_chain) {
  chains_ = chains;
  chain_begin_.resize(static_cast<std::size_t>(chains_) + 1);
  for (int32_t c = 0; c <= chains_; ++c) chain_begin_[static_cast<std::size_t>(c)] = per_chain * c;
}

bool ChainPool::start(ChainJob& job, int32_t threads) {
  job_ = &job;
  // Every worker's slot exists before any thread starts, so that the
  // threads only fill their own.
  for (int32_t i = 0; i < threads; ++i) workers_.push_back(std::make_unique<ChainWorker>());
  if (!job.prepare_worker(*workers_[0], 0)) return false;
  if (threads == 1) return true;
  for (int32_t i = 0; i < threads; ++i) {
    running_.fetch_add(1);
    try {
      threads_.emplace_back(&ChainPool::thread_main, this, i);
    } catch (...) {
      running_.fetch_sub(1);
      break;
    }
  }
  if (threads_.empty()) workers_.resize(1);  // no thread could be started: the caller solves every chain
  return true;
}

// One thread of the pool: its worker, then chains until none is left.
void ChainPool::thread_main(int32_t index) {
  try {
    // Worker 0 was made by the caller; one that cannot be made leaves its
    // chains to the other threads.
    const bool ready = index == 0 || job_->prepare_worker(*workers_[static_cast<std::size_t>(index)], index);
    if (ready) ready_threads_.fetch_add(1);
    bool solved = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return open_circuit_state_ != OPEN_CIRCUIT_PENDING; });
      solved = open_circuit_state_ == OPEN_CIRCUIT_SOLVED;
    }
    if (ready && solved) {
      ChainWorker& wk = *workers_[static_cast<std::size_t>(index)];
      for (;;) {
        const int32_t c = next_chain_.fetch_add(1);
        if (c >= chains_ || failed_.load()) break;
        run_chain(wk, c, {});
      }
    }
  } catch (const std::bad_alloc&) {
    out_of_memory_.store(true);
    failed_.store(true);
  } catch (...) {
    failed_.store(true);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  running_.fetch_sub(1);
  changed_.notify_all();
}

void ChainPool::run_chain(ChainWorker& wk, int32_t chain, const std::function<void()>& after_item) {
  const int64_t begin = chain_begin_[static_cast<std::size_t>(chain)];
  const int64_t end = chain_begin_[static_cast<std::size_t>(chain) + 1];
  job_->start_chain(wk, chain);
  for (int64_t j = begin; j < end && !failed_.load(); ++j) {
    job_->run_item(wk, j);
    if (after_item) after_item();
  }
}

void ChainPool::open_circuit_done(bool solved) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_circuit_state_ = solved ? OPEN_CIRCUIT_SOLVED : OPEN_CIRCUIT_FAILED;
  }
  changed_.notify_all();
}

void ChainPool::step_finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

int32_t ChainPool::run_all(const std::function<void()>& report) {
  if (threads_.empty()) {
    // On the caller's thread: progress after every solve that completes a step.
    for (int32_t c = 0; c < chains_ && !failed_.load(); ++c) run_chain(*workers_[0], c, report);
    return 1;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      lock.unlock();
      report();
      lock.lock();
      if (running_.load() == 0) break;
      // A step finished while progress was being reported is
      // picked up at the latest after this wait.
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  for (std::thread& t : threads_) t.join();
  report();
  return std::max(1, ready_threads_.load());
}

void ChainPool::stop() {
  if (open_circuit_state_ == OPEN_CIRCUIT_PENDING) open_circuit_done(false);
  failed_.store(true);
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

BackgroundAnalysis::~BackgroundAnalysis() {
  if (thread_.joinable()) thread_.join();
  field_workspace_free(&stand_in_);
}

SolveStatus BackgroundAnalysis::begin(FieldWorkspace& w, const FieldWorkspace& view, bool threaded) {
  pending_ = true;
  if (threaded) {
    try {
      thread_ = std::thread([this, &w] { status_ = field_workspace_analyse(w); });
    } catch (const std::system_error&) {
      // No thread: finish makes the analysis on the caller's.
    }
  }
  return field_workspace_stand_in(stand_in_, view);
}

SolveStatus BackgroundAnalysis::finish(FieldWorkspace& w) {
  field_workspace_free(&stand_in_);
  if (thread_.joinable()) {
    thread_.join();
  } else {
    status_ = field_workspace_analyse(w);
  }
  pending_ = false;
  return status_;
}

void BackgroundAnalysis::abandon(FieldWorkspace& w) {
  if (thread_.joinable()) thread_.join();
  field_workspace_free(&stand_in_);
  field_workspace_free(&w);
  pending_ = false;
}
