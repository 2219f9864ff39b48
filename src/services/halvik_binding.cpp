/*
 * Loads the solver's shared library at run time and gives the program a table of its functions.
 * The first halvikApi call opens the library through openHalvik, which resolves each exported name
 * with bind; later calls share that table. fillFeaInput and slotShapeOf prepare the solver's input
 * structs from FeaInputData, driven by shared field lists.
 */
#include "services/halvik_binding.h"

#include <memory>
#include <mutex>

#include <QLibrary>

#include "services/program_files.h"

namespace corvane {

std::string halvikFileName() {
#if defined(_WIN32)
  return "halvik.dll";
#elif defined(__APPLE__)
  return "libhalvik.dylib";
#else
  return "libhalvik.so";
#endif
}

namespace {

// F is deduced from the table's member, so the cast yields the pointer type declared there. The
// lookup goes by name alone and cannot check the signature, so the declaration has to match the
// library's function exactly.
template <typename F>
void bind(QLibrary& lib, F& slot, const char* name) {
  QFunctionPointer f = lib.resolve(name);
  if (!f) throw FeaException(lib.errorString().toStdString());
  slot = reinterpret_cast<F>(f);
}

HalvikApi openHalvik() {
  // The library beside the program or where an installation puts it, by
  // full path: never one that happens to be in the current directory or on
  // a search path.
  auto* lib = new QLibrary(programFilePath(ProgramFile::solverLibrary, QString::fromStdString(halvikFileName())));
  if (!lib->load()) {
    // The message is copied before the delete, since it is read from the QLibrary object.
    const std::string message = lib->errorString().toStdString();
    delete lib;
    throw FeaException(message);
  }
  HalvikApi api;
  // All or nothing: one unresolved name refuses the whole library, so a returned table has no null
  // among the pointers bound here.
  try {
    bind(*lib, api.feaRun, "fea_run");
    bind(*lib, api.feaRunBh, "fea_run_bh");
    bind(*lib, api.feaFree, "fea_free");
    bind(*lib, api.nSteps, "fea_n_steps");
    bind(*lib, api.nNodes, "fea_n_nodes");
    bind(*lib, api.nElems, "fea_n_elems");
    bind(*lib, api.nSkew, "fea_n_skew_sectors");
    bind(*lib, api.nUnconverged, "fea_n_unconverged");
    bind(*lib, api.getAngle, "fea_get_angle");
    bind(*lib, api.getTorque, "fea_get_torque");
    bind(*lib, api.getFluxA, "fea_get_flux_a");
    bind(*lib, api.getFluxB, "fea_get_flux_b");
    bind(*lib, api.getFluxC, "fea_get_flux_c");
    bind(*lib, api.getEmfA, "fea_get_emf_a");
    bind(*lib, api.getEmfB, "fea_get_emf_b");
    bind(*lib, api.getEmfC, "fea_get_emf_c");
    bind(*lib, api.getNodes, "fea_get_nodes");
    bind(*lib, api.getTris, "fea_get_tris");
    bind(*lib, api.getRegions, "fea_get_regions");
    bind(*lib, api.getAz, "fea_get_az");
    bind(*lib, api.getBfield, "fea_get_bfield");
    bind(*lib, api.getSectorAz, "fea_get_sector_az");
    bind(*lib, api.getSectorBfield, "fea_get_sector_bfield");
    bind(*lib, api.getSectorTorque, "fea_get_sector_torque");
    bind(*lib, api.sectorAvg, "fea_sector_avg_torque");
    bind(*lib, api.sectorSymmetry, "fea_sector_symmetry");
    bind(*lib, api.sectorAntiPeriodic, "fea_sector_anti_periodic");
    bind(*lib, api.getSectorOffsets, "fea_get_sector_offsets");
    bind(*lib, api.getMagnetPieces, "fea_get_magnet_pieces");
    bind(*lib, api.avgTorque, "fea_avg_torque");
    bind(*lib, api.ripple, "fea_torque_ripple");
    bind(*lib, api.parkGamma, "fea_park_gamma");
    bind(*lib, api.ldInc, "fea_ld_incremental");
    bind(*lib, api.lqInc, "fea_lq_incremental");
    bind(*lib, api.setSpeed, "fea_set_speed");
    bind(*lib, api.setThreadLimit, "fea_set_thread_limit");
    bind(*lib, api.lastRefusal, "fea_last_refusal");
    bind(*lib, api.cacheNew, "fea_cache_new");
    bind(*lib, api.cacheFree, "fea_cache_free");
    bind(*lib, api.runCached, "fea_run_cached");
    bind(*lib, api.runCachedSlot, "fea_run_cached_slot");
    bind(*lib, api.runSeries, "fea_run_series");
  } catch (...) {
    // Destroying a QLibrary does not unload it, hence the explicit call. The half-filled table is
    // dropped with the exception, so no pointer into the unloaded library gets out.
    lib->unload();
    delete lib;
    throw;
  }
  // The library stays loaded for the life of the process (one run per worker).
  return api;
}

}  // namespace

void fillFeaInput(FeaInput& in, const FeaInputData& d) {
// Expands to one assignment per entry of the field list, from the application's name to the
// solver's. A field added to the list is copied without a change here.
#define CORVANE_FILL_FEA_INPUT(type, name, solverField) in.solverField = d.name;
  CORVANE_FEA_INPUT_FIELDS(CORVANE_FILL_FEA_INPUT)
#undef CORVANE_FILL_FEA_INPUT
  for (double& a : in.sector_angles_deg) a = 0.0;  // offsets always come from the step angle
}

FeaSlotShape slotShapeOf(const FeaInputData& d) {
  // The braces zero the struct first, so a member outside the field list is 0 rather than
  // indeterminate.
  FeaSlotShape shape{};
#define CORVANE_FILL_SLOT_SHAPE(type, name, solverField, init) shape.solverField = d.name;
  CORVANE_FEA_SLOT_SHAPE_FIELDS(CORVANE_FILL_SLOT_SHAPE)
#undef CORVANE_FILL_SLOT_SHAPE
  return shape;
}

// The lock covers both the test and the opening, so two threads arriving first cannot load the
// library twice. The pointer is set only after openHalvik has succeeded and is never replaced
// afterwards, which keeps the returned reference valid once the lock is released.
const HalvikApi& halvikApi() {
  static std::mutex mutex;
  static std::unique_ptr<HalvikApi> api;
  std::lock_guard lock(mutex);
  // A failure is not remembered: the next use tries to open the library again.
  if (!api) api = std::make_unique<HalvikApi>(openHalvik());
  return *api;
}

}  // namespace corvane
