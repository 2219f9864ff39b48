#pragma once
// Puts the process into a German locale (decimal comma) so that a writer that
// leaks the C locale's number format into its text fails its test. Debian
// images often carry no compiled de_DE locale; it is then compiled from the
// installed sources into a temporary folder and found through LOCPATH.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace corvane::testing {

inline bool decimalCommaInEffect() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  return std::string(buf) == "1,5";
}

// True when the C library, the C++ global locale and Qt's default locale all
// write a decimal comma. `scratch` must outlive the test.
inline bool enterGermanLocale(QTemporaryDir& scratch) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const char* name = "de_DE.UTF-8";
  if (!std::setlocale(LC_ALL, name)) {
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty() || !scratch.isValid()) return false;
    QProcess::execute(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                  QStringLiteral("UTF-8"), scratch.filePath(QString::fromLatin1(name))});
    ::setenv("LOCPATH", scratch.path().toLocal8Bit().constData(), 1);
    if (!std::setlocale(LC_ALL, name)) return false;
  }
  try {
    std::locale::global(std::locale(name));
  } catch (const std::exception&) {
    return false;
  }
  return decimalCommaInEffect();
}

}  // namespace corvane::testing
