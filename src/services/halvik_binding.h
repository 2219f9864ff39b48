#pragma once
// The bound exports of the solver library and the solver's input record filled
// from FeaInputData. Only the worker process uses them.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "logic/fea_input_data.h"

#include "solver/halvik.h"

namespace corvane {

// A failed local analysis; the message is what the user sees.
class FeaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The halvik exports the application uses, bound once per worker from the
// library in the application's own directory.
struct HalvikApi {
  void* (*feaRun)(const FeaInput*, FeaProgressCallback, void*) = nullptr;
  void* (*feaRunBh)(const FeaInput*, const double*, const double*, std::int32_t, const double*, const double*,
                    std::int32_t, FeaProgressCallback, void*) = nullptr;
  void (*feaFree)(void*) = nullptr;
  std::int32_t (*nSteps)(void*) = nullptr;
  std::int32_t (*nNodes)(void*) = nullptr;
  std::int32_t (*nElems)(void*) = nullptr;
  std::int32_t (*nSkew)(void*) = nullptr;
  std::int32_t (*nUnconverged)(void*) = nullptr;
  void (*getAngle)(void*, double*) = nullptr;
  void (*getTorque)(void*, double*) = nullptr;
  void (*getFluxA)(void*, double*) = nullptr;
  void (*getFluxB)(void*, double*) = nullptr;
  void (*getFluxC)(void*, double*) = nullptr;
  void (*getEmfA)(void*, double*) = nullptr;
  void (*getEmfB)(void*, double*) = nullptr;
  void (*getEmfC)(void*, double*) = nullptr;
  void (*getNodes)(void*, double*) = nullptr;
  void (*getTris)(void*, std::int32_t*) = nullptr;
  void (*getRegions)(void*, std::int32_t*) = nullptr;
  std::int32_t (*getAz)(void*, std::int32_t, double*) = nullptr;
  std::int32_t (*getBfield)(void*, std::int32_t, double*, double*, double*) = nullptr;
  std::int32_t (*getSectorAz)(void*, std::int32_t, std::int32_t, double*) = nullptr;
  std::int32_t (*getSectorBfield)(void*, std::int32_t, std::int32_t, double*, double*, double*) = nullptr;
  void (*getSectorTorque)(void*, std::int32_t, double*) = nullptr;
  double (*sectorAvg)(void*, std::int32_t) = nullptr;
  double (*avgTorque)(void*) = nullptr;
  double (*ripple)(void*) = nullptr;
  double (*parkGamma)(void*) = nullptr;
  double (*ldInc)(void*) = nullptr;
  double (*lqInc)(void*) = nullptr;
  std::int32_t (*sectorSymmetry)(void*) = nullptr;
  std::int32_t (*sectorAntiPeriodic)(void*) = nullptr;
  void (*getSectorOffsets)(void*, double*) = nullptr;
  void (*getMagnetPieces)(void*, std::int32_t*) = nullptr;
  std::int32_t (*setSpeed)(void*, double) = nullptr;
  void (*setThreadLimit)(std::int32_t) = nullptr;
  // The cause of the calling thread's last refused run (fea_last_refusal).
  const char* (*lastRefusal)() = nullptr;
  void* (*cacheNew)() = nullptr;
  void (*cacheFree)(void*) = nullptr;
  void* (*runCached)(void*, const FeaInput*, const double*, const double*, std::int32_t, const double*, const double*,
                     std::int32_t, FeaProgressCallback, FeaCancelCallback, void*) = nullptr;
  // fea_run_cached with the slot's tooth angle and fillet.
  void* (*runCachedSlot)(void*, const FeaInput*, const FeaSlotShape*, const double*, const double*, std::int32_t,
                         const double*, const double*, std::int32_t, FeaProgressCallback, FeaCancelCallback,
                         void*) = nullptr;
  // fea_run_series: one machine at several pairs of d and q currents.
  std::int32_t (*runSeries)(void*, const FeaInput*, const FeaSlotShape*, const double*, const double*, std::int32_t,
                            const double*, const double*, std::int32_t, std::int32_t, const double*, const double*,
                            void**, FeaProgressCallback, FeaCancelCallback, void*) = nullptr;
};

// Opens the solver library next to the running program (never from the
// current directory or a search path) and binds its exports. Throws
// FeaException with the platform's loading or lookup error text.
const HalvikApi& halvikApi();

// The platform file name of the solver library ("libhalvik.so", "halvik.dll").
std::string halvikFileName();

// Writes every value of `d` into its FeaInput field and zeros the explicit
// sector offsets (the solver derives them from the skew step).
void fillFeaInput(FeaInput& in, const FeaInputData& d);

// The slot shape of `d`, for the runs that take one.
FeaSlotShape slotShapeOf(const FeaInputData& d);

}  // namespace corvane
