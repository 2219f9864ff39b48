// corvane_solver_worker: runs field analyses for the application, in a
// process of its own so that the application can end it at any moment. Reads
// jobs from standard input and writes progress, results and error texts to
// standard output (worker_protocol.h), one job after another, until its input
// ends: then it ends at once, whatever it is doing, so that it never outlives
// the application.
//
// The application keeps one worker for its single runs from one run to the
// next, so the worker keeps the memory it has once touched: freed memory
// stays in the process for the next job instead of going back to the system
// and coming back as fresh pages, which cost far more than reusing warm ones.
//
// Options:
//   --threads N      solve each analysis on at most N threads (default: all)
//   --low-priority   run below the application's scheduling priority
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <QCoreApplication>

#include "services/halvik_binding.h"
#include "services/result_wire.h"
#include "services/run_points.h"
#include "services/worker_heap.h"
#include "services/worker_protocol.h"

using namespace corvane;
namespace wp = worker_protocol;

namespace {

// A write that fails means the application is gone.
void put(const char* data, std::size_t n) {
  if (n > 0 && std::fwrite(data, 1, n, stdout) != n) std::_Exit(0);
}

void putHeader(char tag, std::uint64_t length) {
  const wp::HeaderBytes header = wp::encodeHeader(tag, length);
  put(header.data(), header.size());
}

void flush() {
  if (std::fflush(stdout) != 0) std::_Exit(0);
}

// Holds the output for one whole frame: the reading thread may report a
// malformed job while a frame is being written.
class WholeFrame {
 public:
  WholeFrame() { lock(); }
  ~WholeFrame() { unlock(); }
  WholeFrame(const WholeFrame&) = delete;
  WholeFrame& operator=(const WholeFrame&) = delete;

 private:
#ifdef _WIN32
  static void lock() { _lock_file(stdout); }
  static void unlock() { _unlock_file(stdout); }
#else
  static void lock() { flockfile(stdout); }
  static void unlock() { funlockfile(stdout); }
#endif
};

void send(char tag, std::string_view body) {
  const WholeFrame whole;
  putHeader(tag, body.size());
  put(body.data(), body.size());
  flush();
}

// The result frame straight from the result's arrays: the output buffer
// gathers the small pieces, and the large ones go to the pipe as they lie.
void sendResult(const EncodedResult& encoded) {
  const WholeFrame whole;
  putHeader(wp::kResult, encoded.size());
  for (const EncodedResult::Piece& piece : encoded.pieces()) put(piece.data, piece.size);
  flush();
}

// A larger pipe for a worker that sends field results: fewer hand-overs to
// the application for a result of many megabytes. Only then, since the
// system counts every user's pipe memory against one allowance.
void widenOutputPipe() {
#ifdef __linux__
  static bool done = false;
  if (!done) fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  done = true;
#endif
}

// Lets the window and everything else on the machine go first.
void lowerPriority() {
#ifdef _WIN32
  SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS);
#else
  // Before any thread is started: the threads inherit it.
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, 0);
  if (errno == 0) setpriority(PRIO_PROCESS, 0, std::min(now + 10, 19));
#endif
}

bool readExactly(void* out, std::size_t n) { return std::fread(out, 1, n, stdin) == n; }

// The jobs read so far, handed from the reading thread to the main thread.
class JobQueue {
 public:
  void push(wp::Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }
  wp::Job pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !jobs_.empty(); });
    wp::Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<wp::Job> jobs_;
};

// Reads frames for as long as the input lasts and ends the process when it
// ends or breaks the protocol, even in the middle of a solve: the
// application has gone, or has no more use for this worker.
[[noreturn]] void readJobs(JobQueue& queue) {
  for (;;) {
    char bytes[wp::kHeaderBytes];
    if (!readExactly(bytes, sizeof bytes)) std::_Exit(0);
    const wp::Header header = wp::decodeHeader(bytes);
    if (header.tag != wp::kJob || header.length > wp::kMaxJobBytes) {
      send(wp::kError, "malformed job message");
      std::_Exit(1);
    }
    std::string body(static_cast<std::size_t>(header.length), '\0');
    if (!readExactly(body.data(), body.size())) std::_Exit(0);
    auto job = wp::decodeJob(body);
    if (!job) {
      send(wp::kError, "malformed job message");
      std::_Exit(1);
    }
    queue.push(std::move(*job));
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __linux__
  // Ended with the application even where its input stays open elsewhere;
  // a parent that went before the signal was asked for is seen here.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return 0;
#endif
  worker_heap::keepFreedMemory();
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  int threads = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--low-priority") == 0) {
      lowerPriority();
    }
  }
  QCoreApplication app(argc, argv);  // for the program's own directory

  JobQueue queue;
  std::thread reader([&queue] { readJobs(queue); });
  reader.detach();

  // Loaded now, while the worker waits for its first job; a library that
  // cannot be loaded is tried again, and reported, by every job.
  try {
    halvikApi();
  } catch (const std::exception&) {
  }

  bool limited = false;
  for (;;) {
    const wp::Job job = queue.pop();
    if (!limited && threads > 0) {
      try {
        halvikApi().setThreadLimit(threads);
      } catch (const std::exception&) {
        // The library is missing: every point says so below.
      }
      limited = true;
    }
    const bool full = job.detail == wp::ResultDetail::full;
    if (full) widenOutputPipe();
    runNativePoints(
        job.inputs, job.detail, [](double fraction) { send(wp::kProgress, wp::encodeProgress(fraction)); },
        [] { send(wp::kFieldSolved, {}); },
        [](std::size_t, PointOutcome outcome) {
          if (!outcome.result) return send(wp::kError, outcome.error);
          try {
            const EncodedResult encoded = encodeResultPieces(*outcome.result);
            send(wp::kCounts, wp::encodeCounts(resultCounts(*outcome.result)));
            sendResult(encoded);
          } catch (const std::exception& e) {
            send(wp::kError, e.what());
          }
        });
    worker_heap::releaseSurplus();
  }
}
