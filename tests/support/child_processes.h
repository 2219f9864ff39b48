#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace corvane::testing {

// Child processes of this test that are still alive (or not yet reaped).
inline int livingChildren() {
  int n = 0;
  const QString self = QString::number(getpid());
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1] == self) ++n;
  }
  return n;
}

}  // namespace corvane::testing
