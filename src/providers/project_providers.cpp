#include "providers/project_providers.h"

#include "providers/app_state.h"
#include "providers/performance_providers.h"

namespace corvane {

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
  set(ProjectMeta{value().name, cloudId});
  return value();
}

CloudProjectsNotifier::CloudProjectsNotifier(AuthController& auth, ProjectService& service, QObject* parent)
    : StateCell<AsyncValue<CloudProjectList>>(AsyncValue<CloudProjectList>::loading(), parent),
      auth_(auth),
      service_(service) {
  connect(&auth_, &Cell::changed, this, &CloudProjectsNotifier::build);
  build();
}

void CloudProjectsNotifier::build() {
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

void applyProjectFile(AppState& app, PerformanceState& performance, ProjectMetaNotifier& meta,
                      const ProjectFile& file) {
  app.geometryProvider.update(file.geometry);
  app.windingConfigProvider.set(file.windingConfig);
  app.coilConfigProvider.set(file.coilConfig);
  app.machineMaterialsProvider.set(file.machineMaterials);
  app.operatingProvider.set(file.operatingPoint);
  app.meshProvider.set(file.mesh);
  app.emSolveProvider.set(file.emSolve);
  app.lossesProvider.set(file.losses);
  performance.performanceConfigProvider.set(file.performance);
  meta.setName(QString::fromStdString(file.name));
  meta.setCloudId(file.cloudId);
  app.simulationProvider.reset();
  performance.performanceRunProvider.reset();
}

void newBlankProject(AppState& app, PerformanceState& performance, ProjectMetaNotifier& meta) {
  applyProjectFile(app, performance, meta, ProjectFile{});
  meta.setCloudId(std::nullopt);
}

ProjectFile buildProjectFile(const AppState& app, const PerformanceState& performance, const ProjectMetaNotifier& meta,
                             const QString& name) {
  ProjectFile file;
  file.name = name.toStdString();
  file.geometry = app.geometryProvider.value();
  file.windingConfig = app.windingConfigProvider.value();
  file.coilConfig = app.coilConfigProvider.value();
  file.machineMaterials = app.machineMaterialsProvider.value();
  file.operatingPoint = app.operatingProvider.value();
  file.mesh = app.meshProvider.value();
  file.emSolve = app.emSolveProvider.value();
  file.losses = app.lossesProvider.value();
  file.performance = performance.performanceConfigProvider.value();
  file.cloudId = meta.value().cloudId;
  return file;
}

}  // namespace corvane
