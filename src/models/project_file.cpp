#include "models/project_file.h"

#include <cstdint>

#include "models/field_limits.h"

namespace corvane {

namespace {

using namespace json_read;

// The version is checked against the whole integer range, so that a file of a
// far newer program still gets the version message rather than a range error.
int formatVersionFrom(const Json& json) {
  if (!present(json, "format_version")) return ProjectFile::kFormatVersion;
  const Json& v = json.at("format_version");
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(ProjectFile::kFormatVersion)) {
      throw ProjectFormatError("Unsupported project format version " + std::to_string(u));
    }
    return static_cast<int>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i > ProjectFile::kFormatVersion) {
      throw ProjectFormatError("Unsupported project format version " + std::to_string(i));
    }
  }
  // 1, 0 and negative versions read; anything but an integer is a type error.
  return asInt(v, "format_version");
}

const Json& section(const Json& json, const char* key) {
  if (!present(json, key)) throw JsonTypeError(key, "a JSON object");
  return object(json.at(key), key);
}

// The key first, then the section it is in: '"slots" in geometry must be ...'.
std::string inSection(const std::string& message, const char* section) {
  const std::size_t afterKey = message.find('"', 1) + 1;
  return message.substr(0, afterKey) + " in " + section + message.substr(afterKey);
}

}  // namespace

ProjectFile ProjectFile::copyWith(const ProjectFileChanges& changes) const {
  ProjectFile p = *this;
  if (changes.name) p.name = *changes.name;
  if (changes.cloudId) p.cloudId = changes.cloudId;
  return p;
}

ProjectFile ProjectFile::fromJson(const Json& json) {
  object(json, "project");
  ProjectFile p;
  const ProjectFile d{};
  p.formatVersion = formatVersionFrom(json);
  p.sectorVersion = optionalInt(json, "sector_version", d.sectorVersion);
  p.name = optionalString(json, "name", d.name);
  p.geometry = Geometry::fromJson(section(json, "geometry"));
  p.windingConfig = WindingConfig::fromJson(section(json, "winding_config"));
  p.coilConfig = CoilConfig::fromJson(section(json, "coil_config"));
  p.machineMaterials = MachineMaterials::fromJson(section(json, "machine_materials"));
  p.operatingPoint = OperatingPoint::fromJson(section(json, "operating_point"));
  p.mesh = MeshOptions::fromJson(section(json, "mesh"));
  p.emSolve = EmSolveSettings::fromJson(section(json, "em_solve"));
  p.losses = LossesSettings::fromJson(section(json, "losses"));
  p.performance =
      present(json, "performance") ? PerformanceConfig::fromJson(section(json, "performance")) : PerformanceConfig{};
  if (present(json, "cloud_id")) p.cloudId = asInt(json.at("cloud_id"), "cloud_id");
  if (auto error = p.rangeError()) throw ProjectRangeError(*error);
  return p;
}

std::optional<std::string> ProjectFile::rangeError() const {
  const auto in = [](const char* section, const std::optional<LimitBreach>& breach) -> std::optional<std::string> {
    if (!breach) return std::nullopt;
    return "Value out of range: " + inSection(breach->message(), section);
  };
  for (auto error : {in("geometry", firstBreach(geometry)), in("winding_config", firstBreach(windingConfig)),
                     in("coil_config", firstBreach(coilConfig)), in("operating_point", firstBreach(operatingPoint)),
                     in("mesh", firstBreach(mesh)), in("em_solve", firstBreach(emSolve)),
                     in("losses", firstBreach(losses)), in("performance", firstBreach(performance))}) {
    if (error) return error;
  }
  // Values inside their ranges that the rest of the design does not allow.
  if (auto b = firstWindingBreach(geometry, windingConfig))
    return "Value out of range: " + inSection(b->text, "winding_config");
  if (auto b = firstMaterialBreach(machineMaterials)) {
    return "Unknown material: " + inSection(b->text, "machine_materials");
  }
  // The winding's floor hangs on its conductor. Below every conductor's
  // floor no edit made the value; between the floors a change of conductor
  // can, and the design then reads as a dash with the reason, so that every
  // file the program writes opens.
  if (auto b = windingTempBreach(machineMaterials, operatingPoint.windingTempC);
      b && operatingPoint.windingTempC < lowestWindingTempFloorC()) {
    return "Value out of range: " + inSection(b->text, b->section);
  }
  return std::nullopt;
}

ProjectFile ProjectFile::fromJsonString(const std::string& text) { return fromJson(parseJson(text)); }

Json ProjectFile::toJson() const {
  Json j = Json::object();
  j["format_version"] = formatVersion;
  j["sector_version"] = sectorVersion;
  j["name"] = name;
  j["geometry"] = geometry.toJson();
  j["winding_config"] = windingConfig.toJson();
  j["coil_config"] = coilConfig.toJson();
  j["machine_materials"] = machineMaterials.toJson();
  j["operating_point"] = operatingPoint.toJson();
  j["mesh"] = mesh.toJson();
  j["em_solve"] = emSolve.toJson();
  j["losses"] = losses.toJson();
  j["performance"] = performance.toJson();
  if (cloudId) j["cloud_id"] = *cloudId;
  return j;
}

std::string ProjectFile::toJsonString() const { return writeJson(toJson(), JsonLayout::indented); }

}  // namespace corvane
