/*
 * Takes a snapshot of the design records on each mark and compares fresh ones with it by value.
 */
#include "screens/design_baseline.h"

#include "providers/app_state.h"

namespace corvane {

ProjectFile DesignBaseline::records(const AppState& state) {
  ProjectFile file = state.session.buildProjectFile(QString());
  file.name.clear();
  file.cloudId.reset();
  return file;
}

void DesignBaseline::mark(const AppState& state) {
  baseline_ = records(state);
  if (onMark_) onMark_();
}

void DesignBaseline::mark(const AppState& state, DesignPlace place) {
  // Stored before marking, because the callback run by mark() may read place().
  place_ = std::move(place);
  mark(state);
}

bool DesignBaseline::changed(const AppState& state) const {
  if (!baseline_) return false;
  return !(records(state) == *baseline_);
}

}  // namespace corvane
