#pragma once
// The per-user key-value preference store (theme mode, API base address).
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

}  // namespace corvane
