#pragma once
// The design as it was last opened, saved or reset, to tell whether closing
// it would lose work. Compared by value: the design records only, neither the
// project's name nor its cloud identifier.
#include <optional>

#include "models/project_file.h"

namespace corvane {

class AppState;

class DesignBaseline {
 public:
  // The design in the cells now is the saved one.
  void mark(const AppState& state);
  // True when the cells hold a design other than the one marked (a design
  // never marked counts as unchanged).
  bool changed(const AppState& state) const;

 private:
  static ProjectFile records(const AppState& state);
  std::optional<ProjectFile> baseline_;
};

}  // namespace corvane
