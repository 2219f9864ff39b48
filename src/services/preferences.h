#pragma once
// The per-user key-value preference store (theme mode, API base address, the
// current density the winding's cooling carries).
// QSettings underneath; one instance per application, passed to what needs it.
#include <optional>

#include <QSettings>
#include <QString>

namespace corvane {

class Preferences {
 public:
  // The user's store for this application.
  Preferences();
  // A store in the given INI file (tests).
  explicit Preferences(const QString& iniPath);

  std::optional<QString> getString(const QString& key) const;
  // Returns false when the store could not be written.
  bool setString(const QString& key, const QString& value);
  bool remove(const QString& key);

 private:
  bool commit();
  mutable QSettings settings_;
};

// The preference holding the RMS current density (A/mm^2) the chosen cooling
// carries, above which the Results pages give notice.
inline const QString kCurrentDensityLimitKey = QStringLiteral("current_density_limit_a_mm2");
// The stored limit when it is a number above 0 and at most 1000, else that of
// natural cooling (kNaturalCoolingCurrentDensity).
double currentDensityLimitAmm2(const Preferences& prefs);

}  // namespace corvane
