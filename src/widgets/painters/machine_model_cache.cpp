/*
 * Keeps one shared model for the latest geometry; callers still holding an earlier model keep it
 * alive after a rebuild.
 */
#include "widgets/painters/machine_model_cache.h"

namespace corvane {

std::shared_ptr<const geo3d::MachineModel> MachineModelCache::modelFor(const Geometry& geometry) {
  if (!model_ || !geometry_ || !(*geometry_ == geometry)) {
    model_ = std::make_shared<const geo3d::MachineModel>(geo3d::MachineModel::build(geometry));
    geometry_ = geometry;
  }
  return model_;
}

}  // namespace corvane
