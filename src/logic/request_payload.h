#pragma once
// The request payload: one ordered JSON object that describes a whole field
// analysis in the units of the design records. It is a pure function of the
// eight design records, built whole every time; readers never change it.
//
// Sections, in order: geometry, materials, winding, operating_point, mesh,
// em_solve, losses. Integers are JSON integers, reals JSON floats (written with
// a fraction by writeJson).
#include <string>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"

namespace corvane {

Json buildRequestPayload(const Geometry& geometry, const WindingConfig& winding, const CoilConfig& coil,
                         const MachineMaterials& materials, const OperatingPoint& operatingPoint,
                         const MeshOptions& mesh, const EmSolveSettings& emSolve, const LossesSettings& losses);

// What a local analysis needs of the design beyond the request: the rotor
// steel grade, whose B-H curve the local solve gives the rotor iron (the
// request names only the stator grade). The runners are handed the request
// with this section appended; a remote runner sends the request without it.
inline constexpr const char* kLocalDesignSection = "local_design";

// `request` with the section {"rotor_steel_key": <the design's rotor key>}
// appended (replacing one already there).
Json withLocalDesign(Json request, const MachineMaterials& materials);
// The request as a server gets it: `payload` without the local section.
Json withoutLocalDesign(Json payload);
// The rotor steel key of the local section; empty when there is none.
std::string localRotorSteelKey(const Json& payload);

// Typed reading of payload values by the analytical readers. A number is
// accepted wherever a value is expected; an absent or null key gives the
// fallback; any other kind fails with JsonTypeError naming the key.
namespace payload_read {

// `payload[key]`, which must be a JSON object.
const Json& section(const Json& payload, const char* key);
// `payload[key]` when present (it must then be an object), else nullptr.
const Json* optionalSection(const Json& payload, const char* key);
double number(const Json& obj, const char* key, double fallback);
// A number truncated towards zero (24.9 reads as 24); one outside the 32-bit
// range fails with JsonTypeError.
int truncatedInt(const Json& obj, const char* key, int fallback);

// The design a payload describes, as the analytical readers rebuild it from
// the geometry, winding and em_solve sections (the first two required). Each
// value is read as above; an absent key keeps its record's default.
struct PayloadDesign {
  Geometry geometry;
  WindingConfig winding;
  CoilConfig coil;
  double endWindingMultiplier = EmSolveSettings{}.endWindingLengthMultiplier;
};
PayloadDesign design(const Json& payload);

}  // namespace payload_read

}  // namespace corvane
