#pragma once
// The faces of the last geometry asked for, kept by the view that owns the
// camera so that turning the machine only re-sorts them. A geometry that
// differs by value (or holds a NaN) is built afresh.
#include <memory>
#include <optional>

#include "logic/machine_faces.h"
#include "models/geometry.h"

namespace corvane {

class MachineModelCache {
 public:
  std::shared_ptr<const geo3d::MachineModel> modelFor(const Geometry& geometry);

 private:
  std::optional<Geometry> geometry_;
  std::shared_ptr<const geo3d::MachineModel> model_;
};

}  // namespace corvane
