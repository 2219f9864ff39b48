#pragma once
// The bound exports of the solver library. Only the worker process uses them.
#include <cstdint>

#include "services/local_engine_io.h"

#include "solver/halvik.h"

namespace corvane {

struct HalvikApi {
  void* (*feaRun)(const FeaInput*, FeaProgressCallback, void*) = nullptr;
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
};

// Writes the 38 values of `d` into their FeaInput fields and zeros the
// explicit sector offsets (the solver derives them from the skew step).
void fillFeaInput(FeaInput& in, const FeaInputData& d);

}  // namespace corvane
