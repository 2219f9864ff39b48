// corvane_solver_worker: runs field analyses for the application, in a
// process of its own so that the application can end it at any moment. Reads
// jobs from standard input and writes progress, results and error texts to
// standard output (worker_protocol.h), one job after another, until its input
// ends: then it ends at once, whatever it is doing, so that it never outlives
// the application.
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
#include <signal.h>
#include <sys/prctl.h>
#endif

#include <QCoreApplication>

#include "services/halvik_binding.h"
#include "services/result_wire.h"
#include "services/run_points.h"
#include "services/worker_protocol.h"

using namespace corvane;
namespace wp = worker_protocol;

namespace {

void send(char tag, std::string_view body) {
  const std::string f = wp::frame(tag, body);
  // A write that fails means the application is gone.
  if (std::fwrite(f.data(), 1, f.size(), stdout) != f.size() || std::fflush(stdout) != 0) std::_Exit(0);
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
    char header[wp::kHeaderBytes];
    if (!readExactly(header, sizeof header)) std::_Exit(0);
    std::uint64_t length = 0;
    std::memcpy(&length, header + 1, sizeof length);
    if (header[0] != wp::kJob || length > wp::kMaxJobBytes) {
      send(wp::kError, "malformed job message");
      std::_Exit(1);
    }
    std::string body(static_cast<std::size_t>(length), '\0');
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
  // Ended with the application even where its input stays open elsewhere.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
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
    runNativePoints(
        job.payloads, job.detail,
        [full](double fraction) {
          if (full) send(wp::kProgress, std::string_view(reinterpret_cast<const char*>(&fraction), sizeof fraction));
        },
        [] { send(wp::kFieldSolved, {}); },
        [](std::size_t, PointOutcome outcome) {
          if (!outcome.result) return send(wp::kError, outcome.error);
          try {
            const std::string encoded = encodeResult(*outcome.result);
            send(wp::kCounts, wp::encodeCounts(resultCounts(*outcome.result)));
            send(wp::kResult, encoded);
          } catch (const std::exception& e) {
            send(wp::kError, e.what());
          }
        });
  }
}
