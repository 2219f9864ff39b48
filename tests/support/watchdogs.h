#pragma once
// Watchdogs for tests of untrusted input: the growth of the process's peak
// memory over a stretch of a test. (Whether the window keeps answering is
// shown by counting the UI thread's work, never by a clock.)
#include <algorithm>

#include <QFile>

#include "support/build_kind.h"

namespace corvane::testing {

// Under the address sanitizer freed blocks wait in quarantine instead of being
// used again and every thread's allocator keeps caches of its own: the peak
// then measures the sanitizer, not the program. Memory bounds are the
// optimised build's to check.
inline bool peakMemoryIsTheProgramsOwn() { return !sanitizedBuild(); }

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

}  // namespace corvane::testing
