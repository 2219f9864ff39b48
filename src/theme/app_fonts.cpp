/*
 * Registers the font files of a folder with Qt and builds fonts from the registered families.
 * Loading and building meet only in the family names: makeFont asks for a family by name, and Qt
 * substitutes another typeface when neither load nor the system provides it. A missing family is
 * therefore reported on stderr and does not stop the program.
 */
#include "theme/app_fonts.h"

#include <cstdio>

#include <QDir>
#include <QFontDatabase>

#include "services/program_files.h"

namespace corvane {

namespace {

QFont makeFont(const QString& family, double px, int weight, double letterSpacing) {
  QFont f(family);
  // Keep the fallback close in look when the family is missing.
  f.setStyleHint(family == AppFonts::monoFamily() ? QFont::Monospace : QFont::SansSerif);
  // Pixel sizes are whole numbers in Qt; fractional ones (8.5, 11.5) go in as
  // points at Qt's logical 96 dots per inch, which is the same size.
  if (px == qRound(px)) {
    f.setPixelSize(qMax(1, qRound(px)));
  } else {
    // 8.5 px becomes 8.5 * 72 / 96 = 6.375 points; the floor of 0.75 points equals the one pixel
    // of the other branch.
    f.setPointSizeF(qMax(0.75, px * 72.0 / 96.0));
  }
  f.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
  if (letterSpacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

}  // namespace

QString AppFonts::defaultFolder() { return programFilePath(ProgramFile::fonts, QStringLiteral("fonts")); }

FontLoadReport AppFonts::load(const QString& folder) {
  FontLoadReport report;
  report.folder = folder;
  const QDir dir(folder);
  // Sorted by name, so the order of families in the report does not hang on the file system. A
  // folder that does not exist gives an empty list, and both flags end up false.
  const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
    if (id < 0) continue;
    ++report.filesLoaded;
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      // Several files, such as the weights of one typeface, can give the same family; it is listed
      // once.
      if (!report.families.contains(family)) report.families.append(family);
    }
  }
  report.hasSans = report.families.contains(sansFamily());
  report.hasMono = report.families.contains(monoFamily());
  return report;
}

FontLoadReport AppFonts::loadOrWarn(const QString& folder) {
  FontLoadReport report = load(folder);
  if (!report.complete()) {
    QStringList missing;
    if (!report.hasSans) missing << sansFamily();
    if (!report.hasMono) missing << monoFamily();
    std::fprintf(stderr,
                 "corvane: %s not found in %s; using the system's default typeface "
                 "(scripts/setup.sh installs the fonts)\n",
                 qPrintable(missing.join(QStringLiteral(" and "))), qPrintable(QDir::toNativeSeparators(folder)));
  }
  return report;
}

QFont AppFonts::sans(double px, int weight, double letterSpacing) {
  return makeFont(sansFamily(), px, weight, letterSpacing);
}

QFont AppFonts::mono(double px, int weight, double letterSpacing) {
  return makeFont(monoFamily(), px, weight, letterSpacing);
}

}  // namespace corvane
