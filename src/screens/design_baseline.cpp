#include "screens/design_baseline.h"

#include "providers/app_state.h"

namespace corvane {

ProjectFile DesignBaseline::records(const AppState& state) {
  ProjectFile file = state.session.buildProjectFile(QString());
  file.name.clear();
  file.cloudId.reset();
  return file;
}

void DesignBaseline::mark(const AppState& state) { baseline_ = records(state); }

void DesignBaseline::mark(const AppState& state, DesignPlace place) {
  mark(state);
  place_ = std::move(place);
}

bool DesignBaseline::changed(const AppState& state) const {
  if (!baseline_) return false;
  return !(records(state) == *baseline_);
}

}  // namespace corvane
