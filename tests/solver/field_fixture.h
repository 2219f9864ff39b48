// A small solved-machine fixture shared by the field-solve tests: a coarse
// sector mesh of a design with its winding, the material table, gradients
// and a solver workspace. Owns everything and releases it on destruction.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "field/assembly.h"
#include "mesh/fea_records.h"
#include "field/material.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"
#include "field/winding.h"

namespace field_test {

struct Machine {
  FeaInput in;
  MachineGeometry geom;
  DriveSettings drive;
  SectorMesh mesh{};
  MaterialRecord mats[7];
  ElementGradient* grads = nullptr;
  FieldWorkspace work;
  SolverSettings settings;
  bool ok = false;

  // Coarse mesh by default (9 radial layers, 2 airgap layers) so that a
  // solve takes tens of milliseconds; `coarsen` false keeps the input's.
  explicit Machine(FeaInput input, bool nonlinear = true, bool coarsen = true) : in(input) {
    if (coarsen && (in.radial_layers > 9 || in.radial_layers <= 8)) in.radial_layers = 9;
    if (coarsen && in.airgap_layers > 2) in.airgap_layers = 2;
    geom = machine_geometry_from_input(in);
    drive = drive_settings_from_input(in);
    if (build_sector_mesh(geom, in.radial_layers, in.angular_divisions, in.airgap_layers, mesh) != 0) return;
    if (assign_winding(mesh, geom, drive) != WINDING_OK) return;
    for (auto& m : mats) m = material_linear(1.0);
    if (nonlinear) {
      if (material_builtin_steel(mats[1]) != MATERIAL_OK || material_builtin_steel(mats[4]) != MATERIAL_OK) return;
    } else {
      mats[1] = material_linear(in.steel_mu_r);
      mats[4] = material_linear(in.steel_mu_r);
    }
    mats[2] = material_magnet(in.remanence_t, in.recoil_mu_r);
    grads = element_gradients(mesh);
    solver_settings_default(settings);
    ok = grads != nullptr && field_workspace_init(work, mesh) == SOLVE_OK;
  }
  ~Machine() {
    field_workspace_free(&work);
    std::free(grads);
    material_free_tables(&mats[1]);
    material_free_tables(&mats[4]);
    free_sector_mesh(&mesh);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  std::vector<double> zero_potential() const { return std::vector<double>(mesh.n_nodes, 0.0); }
};

}  // namespace field_test
