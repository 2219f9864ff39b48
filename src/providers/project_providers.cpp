/*
 * Keeps the open project's identity and the user's cloud list, and copies a whole design between a
 * ProjectFile and the state cells. A sign-in change enters through build(), which starts a new
 * generation before load() asks the service; the answer reaches the cell only if that generation
 * still holds. Applying a file writes the design cells first and resets the runs last, while
 * building a file only reads.
 */
#include "providers/project_providers.h"

#include "providers/design_state.h"
#include "providers/run_state.h"

#include <QUuid>

namespace corvane {

// An empty change means keep, so this cannot remove a cloud identifier: a change of name to "A" on
// {"Untitled", 7} gives {"A", 7}.
ProjectMeta ProjectMeta::copyWith(const ProjectMetaChanges& changes) const {
  ProjectMeta m = *this;
  if (changes.name) m.name = *changes.name;
  if (changes.cloudId) m.cloudId = changes.cloudId;
  return m;
}

ProjectMeta ProjectMetaNotifier::setName(const QString& name) {
  set(value().copyWith({.name = name}));
  return value();
}

ProjectMeta ProjectMetaNotifier::setCloudId(std::optional<int> cloudId) {
  // Cleared before set() notifies, so a watcher that asks for a key during the notification does
  // not get the former one.
  createKey_.clear();
  set(ProjectMeta{value().name, cloudId});
  return value();
}

QString ProjectMetaNotifier::cloudCreateKey() {
  if (createKey_.isEmpty()) createKey_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return createKey_;
}

CloudProjectsNotifier::CloudProjectsNotifier(AuthController& auth, ProjectService& service, QObject* parent)
    : StateCell<AsyncValue<CloudProjectList>>(AsyncValue<CloudProjectList>::loading(), parent),
      auth_(auth),
      service_(service) {
  connect(&auth_, &Cell::changed, this, &CloudProjectsNotifier::build);
  // The connection reports only later changes, so the current sign-in state is loaded here.
  build();
}

void CloudProjectsNotifier::build() {
  // Requests under way carry the old number: one sent at 1 and answered after this makes 2 leaves
  // the cell alone.
  ++authGeneration_;
  load({});
}

void CloudProjectsNotifier::refresh(Done<void> done) { load(std::move(done)); }

void CloudProjectsNotifier::load(Done<void> done) {
  if (!auth_.value().signedIn()) {
    set(AsyncValue<CloudProjectList>::of({}));
    if (done) done(Outcome<void>::success());
    return;
  }
  set(AsyncValue<CloudProjectList>::loading());
  const unsigned generation = authGeneration_;
  service_.listCloud([this, generation, done](Outcome<CloudProjectList> list) {
    if (generation == authGeneration_) {
      set(list.ok() ? AsyncValue<CloudProjectList>::of(list.value())
                    : AsyncValue<CloudProjectList>::failure(list.errorText()));
    }
    // Runs even when the list was dropped, so the caller still hears how its own request ended.
    if (done) done(list.ok() ? Outcome<void>::success() : Outcome<void>::failure(list.error()));
  });
}

void CloudProjectsNotifier::remove(int id, Done<void> done) {
  service_.deleteCloud(id, [this, done](Outcome<void> deleted) {
    if (!deleted.ok()) {
      if (done) done(std::move(deleted));
      return;
    }
    refresh(done);
  });
}

void applyProjectFile(DesignState& design, RunState& run, ProjectMetaNotifier& meta, const ProjectFile& file) {
  design.geometryProvider.update(file.geometry);
  design.windingConfigProvider.set(file.windingConfig);
  design.coilConfigProvider.set(file.coilConfig);
  design.machineMaterialsProvider.set(file.machineMaterials);
  design.operatingProvider.set(file.operatingPoint);
  design.meshProvider.set(file.mesh);
  design.emSolveProvider.set(file.emSolve);
  design.lossesProvider.set(file.losses);
  run.performance.performanceConfigProvider.set(file.performance);
  meta.setName(QString::fromStdString(file.name));
  // Needed for a file without an identifier too: it removes the old project's and drops its
  // creation key, so the next upload gets a key of its own.
  meta.setCloudId(file.cloudId);
  run.simulationController.reset();
  run.performance.performanceRunController.reset();
}

void newBlankProject(DesignState& design, RunState& run, ProjectMetaNotifier& meta) {
  applyProjectFile(design, run, meta, ProjectFile{});
  meta.setCloudId(std::nullopt);
}

ProjectFile buildProjectFile(const DesignState& design, const RunState& run, const ProjectMetaNotifier& meta,
                             const QString& name) {
  ProjectFile file;
  // The name comes from the caller; `meta` supplies only the identifier.
  file.name = name.toStdString();
  file.geometry = design.geometryProvider.value();
  file.windingConfig = design.windingConfigProvider.value();
  file.coilConfig = design.coilConfigProvider.value();
  file.machineMaterials = design.machineMaterialsProvider.value();
  file.operatingPoint = design.operatingProvider.value();
  file.mesh = design.meshProvider.value();
  file.emSolve = design.emSolveProvider.value();
  file.losses = design.lossesProvider.value();
  file.performance = run.performance.performanceConfigProvider.value();
  file.cloudId = meta.value().cloudId;
  return file;
}

}  // namespace corvane
