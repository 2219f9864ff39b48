#pragma once
// Watchdogs for tests of untrusted input: the growth of the process's peak
// memory over a stretch of a test, and late ticks of a timer on the UI thread
// (the window would have stood still that long).
#include <algorithm>
#include <ctime>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace corvane::testing {

// Under the address sanitizer freed blocks wait in quarantine instead of being
// used again and every thread's allocator keeps caches of its own: the peak
// then measures the sanitizer, not the program. Memory bounds are the
// optimised build's to check.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakMemoryIsTheProgramsOwn = false;
// The same work on the UI thread takes about this many times as long with
// every access checked.
inline constexpr int kSanitizerSlowdown = 3;
#else
inline constexpr bool kPeakMemoryIsTheProgramsOwn = true;
inline constexpr int kSanitizerSlowdown = 1;
#endif

// A field of /proc/self/status in bytes (VmHWM: the peak, VmRSS: now).
inline qint64 procStatusBytes(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

// The growth of the peak resident size over a stretch of the test. The peak
// is reset at the start where the kernel allows it; otherwise the growth is
// measured against the peak before, which can only under-report.
class PeakMemory {
 public:
  PeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    base_ = std::max(procStatusBytes("VmRSS:"), 0LL);
    if (procStatusBytes("VmHWM:") > base_ + 4 * (1024LL * 1024)) base_ = procStatusBytes("VmHWM:");
  }
  qint64 growth() const { return std::max(procStatusBytes("VmHWM:") - base_, 0LL); }

 private:
  qint64 base_ = 0;
};

// Counts the ticks of a 10 ms timer on the UI thread before which the thread
// itself worked more than 100 ms of CPU time without turning its event loop:
// the window would have stood still that long on any machine. The thread's
// own CPU time, not the clock, decides, so a machine loaded many times over
// (where the thread waits for a core) counts nothing. Under the sanitizers
// the bound is scaled by their slowdown.
class LateTicks {
 public:
  LateTicks() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 cpu = threadCpuMs();
      if (cpu - cpu_ > 100 * kSanitizerSlowdown) ++late_;
      cpu_ = cpu;
    });
    cpu_ = threadCpuMs();
    timer_.start(10);
  }
  int late() const { return late_; }

 private:
  static qint64 threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  }

  QTimer timer_;
  qint64 cpu_ = 0;
  int late_ = 0;
};

}  // namespace corvane::testing
