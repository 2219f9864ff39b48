#include "services/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

// The installed directories relative to each other, from the build's
// configuration (the top CMake file); these defaults are the standard
// layout's.
#ifndef CORVANE_WORKER_FROM_BIN
#define CORVANE_WORKER_FROM_BIN "../libexec/corvane"
#endif
#ifndef CORVANE_LIB_FROM_BIN
#define CORVANE_LIB_FROM_BIN "../lib"
#endif
#ifndef CORVANE_LIB_FROM_WORKER
#define CORVANE_LIB_FROM_WORKER "../../lib"
#endif
#ifndef CORVANE_FONTS_FROM_BIN
#define CORVANE_FONTS_FROM_BIN "../share/corvane/fonts"
#endif

namespace corvane {

QString programFilePath(ProgramFile kind, const QString& name) {
  const QDir dir(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
  // The typefaces' folder is "fonts" beside the program, but the installed
  // folder itself under another name.
  QStringList candidates{dir.filePath(name)};
  switch (kind) {
    case ProgramFile::solverLibrary:
      candidates << dir.filePath(QStringLiteral(CORVANE_LIB_FROM_WORKER "/") + name)
                 << dir.filePath(QStringLiteral(CORVANE_LIB_FROM_BIN "/") + name);
      break;
    case ProgramFile::solverWorker:
      candidates << dir.filePath(QStringLiteral(CORVANE_WORKER_FROM_BIN "/") + name);
      break;
    case ProgramFile::fonts:
      candidates << dir.filePath(QStringLiteral(CORVANE_FONTS_FROM_BIN));
      break;
  }
  for (const QString& path : candidates) {
    if (QFileInfo::exists(path)) return QDir::cleanPath(path);
  }
  return candidates.front();
}

}  // namespace corvane
