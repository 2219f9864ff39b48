#pragma once
// The two typefaces: IBM Plex Sans for text, IBM Plex Mono for small
// technical labels. The font files ship in a "fonts" folder beside the
// executable; without them the application runs on the system's default
// typeface (Qt falls back by itself when a family is unknown).
#include <QFont>
#include <QString>
#include <QStringList>

namespace corvane {

struct FontLoadReport {
  QString folder;
  int filesLoaded = 0;
  QStringList families;  // as the font database reports them
  bool hasSans = false;
  bool hasMono = false;
  bool complete() const { return hasSans && hasMono; }
};

class AppFonts {
 public:
  AppFonts() = delete;

  static QString sansFamily() { return QStringLiteral("IBM Plex Sans"); }
  static QString monoFamily() { return QStringLiteral("IBM Plex Mono"); }

  // The "fonts" folder beside the running executable.
  static QString defaultFolder();
  // Adds every .ttf and .otf file of the folder to the application's fonts.
  static FontLoadReport load(const QString& folder);
  // load(), and a line on standard error when either typeface is missing.
  static FontLoadReport loadOrWarn(const QString& folder);

  // Pixel sizes; weight on the 100..900 scale; letter spacing in pixels.
  static QFont sans(double px, int weight = 400, double letterSpacing = 0.0);
  static QFont mono(double px, int weight = 400, double letterSpacing = 0.0);
};

}  // namespace corvane
