#pragma once
// The open project (its name and cloud identifier), the list of the user's
// cloud projects, and the three project functions that move a project
// between a ProjectFile and the design cells.
#include <optional>
#include <vector>

#include <QString>

#include "models/project_file.h"
#include "providers/auth_providers.h"
#include "providers/state.h"
#include "services/outcome.h"
#include "services/project_service.h"

namespace corvane {

class DesignState;
class RunState;

struct ProjectMetaChanges;

struct ProjectMeta {
  QString name = QStringLiteral("Untitled");
  std::optional<int> cloudId;
  friend bool operator==(const ProjectMeta&, const ProjectMeta&) = default;
  // An empty member keeps the old value.
  ProjectMeta copyWith(const ProjectMetaChanges& changes) const;
};

struct ProjectMetaChanges {
  std::optional<QString> name{};
  std::optional<int> cloudId{};
};

// Owner of projectMetaProvider; starts as "Untitled" without cloud identifier.
class ProjectMetaNotifier : public StateCell<ProjectMeta> {
 public:
  explicit ProjectMetaNotifier(QObject* parent = nullptr) : StateCell<ProjectMeta>(ProjectMeta{}, parent) {}
  ProjectMeta setName(const QString& name);
  // Exactly the given identifier; nothing clears it. Any identifier given,
  // or none, ends the project's creation key.
  ProjectMeta setCloudId(std::optional<int> cloudId);
  // The key that marks the creation of this project in the cloud: made at
  // the first ask, the same on every ask after (a save repeated after its
  // answer was lost) until setCloudId is called, when the project has an
  // identifier or another project takes its place.
  QString cloudCreateKey();

 private:
  QString createKey_;
};

using CloudProjectList = std::vector<CloudProjectSummary>;

// Owner of cloudProjectsProvider. Built at once and again on every new
// sign-in state: signed out, an empty list and no request; signed in,
// loading, then the list or the failure. An answer that arrives after the
// sign-in state has changed again is dropped, so a list never outlives the
// account it belongs to.
class CloudProjectsNotifier : public StateCell<AsyncValue<CloudProjectList>> {
 public:
  // Not owned: both outlive the notifier.
  CloudProjectsNotifier(AuthController& auth, ProjectService& service, QObject* parent = nullptr);

  // Fetches the list again (signed out: an empty list at once).
  void refresh(Done<void> done = {});
  // deleteCloud, then refresh; a failed delete reaches `done` and nothing is refreshed.
  void remove(int id, Done<void> done = {});

 private:
  void build();
  void load(Done<void> done);

  AuthController& auth_;
  ProjectService& service_;
  unsigned authGeneration_ = 0;
};

// Makes `file` the open project, in this order: geometry (through its owner,
// which may re-derive the coil pitch), winding, coil, materials, operating
// point, mesh, solve settings, losses, sweep settings, the project's name and
// cloud identifier; then the single run and the sweep go back to idle, so no
// result of a run started before ever appears as the new design's.
void applyProjectFile(DesignState& design, RunState& run, ProjectMetaNotifier& meta, const ProjectFile& file);
// The blank project (every record at its default, "Untitled", no cloud identifier).
void newBlankProject(DesignState& design, RunState& run, ProjectMetaNotifier& meta);
// The open design under `name`, with the open project's cloud identifier.
ProjectFile buildProjectFile(const DesignState& design, const RunState& run, const ProjectMetaNotifier& meta,
                             const QString& name);

}  // namespace corvane
