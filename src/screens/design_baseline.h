#pragma once
// The design as it was last opened, saved or reset, to tell whether closing
// it would lose work, and where it was kept then (the cloud, a local file or
// nowhere yet), for a save that goes back to the same place. Compared by
// value: the design records only, neither the project's name nor its cloud
// identifier.
#include <functional>
#include <optional>

#include <QString>

#include "models/project_file.h"

namespace corvane {

class AppState;

// Where the design was last saved or opened from.
struct DesignPlace {
  enum class Kind { none, cloud, file };
  Kind kind = Kind::none;
  QString path;  // the file, for Kind::file

  static DesignPlace nowhere() { return {}; }
  static DesignPlace cloud() { return {Kind::cloud, {}}; }
  static DesignPlace file(const QString& path) { return {Kind::file, path}; }
  friend bool operator==(const DesignPlace&, const DesignPlace&) = default;
};

class DesignBaseline {
 public:
  // The design in the cells now is the saved one; its place stays.
  void mark(const AppState& state);
  // The design in the cells now is the one saved to or opened from `place`.
  void mark(const AppState& state, DesignPlace place);
  // True when the cells hold a design other than the one marked (a design
  // never marked counts as unchanged).
  bool changed(const AppState& state) const;
  const DesignPlace& place() const { return place_; }
  // Runs after every mark (the window's title follows the saved state).
  void setOnMark(std::function<void()> onMark) { onMark_ = std::move(onMark); }

 private:
  static ProjectFile records(const AppState& state);
  std::optional<ProjectFile> baseline_;
  DesignPlace place_;
  std::function<void()> onMark_;
};

}  // namespace corvane
