#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <vector>

namespace corvane::testing {

// The process ids of this test's child processes that are still alive (or
// not yet reaped).
inline std::vector<int> childPids() {
  std::vector<int> out;
  const QString self = QString::number(getpid());
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1] == self) out.push_back(pid.toInt());
  }
  return out;
}

// Child processes of this test that are still alive (or not yet reaped).
inline int livingChildren() { return static_cast<int>(childPids().size()); }

// The number of living children once it has come down to `expected`, or
// after a hang guard of a minute: ended processes are reaped by the event
// loop, which nothing waits for.
inline int childrenSettledAt(int expected) {
  QElapsedTimer t;
  t.start();
  int n = livingChildren();
  while (n > expected && t.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    n = livingChildren();
  }
  return n;
}

}  // namespace corvane::testing
