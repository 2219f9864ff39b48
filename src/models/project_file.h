#pragma once
// One whole design under a name: the geometry, the seven design records, the
// sweep settings, two version numbers and, for a project kept in the cloud
// library, its identifier there. Its JSON form is both the content of a
// .motproj file and the "data" of a cloud project.
#include <optional>
#include <stdexcept>
#include <string>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"
#include "models/performance_config.h"

namespace corvane {

// A project written by a newer program: "Unsupported project format version N".
class ProjectFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A project holding a value outside its field's limit (field_limits.h):
// "Value out of range: "parallel_paths" in winding_config must be from 1 to
// 96 (it is 2147483647)".
class ProjectRangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProjectFileChanges;

struct ProjectFile {
  // The format this program writes; a file with a higher one is refused.
  static constexpr int kFormatVersion = 1;
  static constexpr int kSectorVersion = 1;

  int formatVersion = kFormatVersion;
  int sectorVersion = kSectorVersion;  // carried and written, never decides anything
  std::string name = "Untitled";
  Geometry geometry;
  WindingConfig windingConfig;
  CoilConfig coilConfig;
  MachineMaterials machineMaterials;
  OperatingPoint operatingPoint;
  MeshOptions mesh;
  EmSolveSettings emSolve;
  LossesSettings losses;
  PerformanceConfig performance;
  std::optional<int> cloudId;

  friend bool operator==(const ProjectFile&, const ProjectFile&) = default;

  // A copy with a new name and/or cloud identifier. An empty member keeps the
  // old value, so a cloud identifier can never be removed this way.
  ProjectFile copyWith(const ProjectFileChanges& changes) const;

  // Reads in a fixed order: the format version first (ProjectFormatError
  // above 1, before any section is looked at), then the sector version, the
  // name, the eight required sections, the optional sweep settings and the
  // cloud identifier. A missing or mistyped section, or a mistyped value in a
  // record, throws JsonTypeError; a value outside its field's limit
  // (field_limits.h) throws ProjectRangeError naming the first one, sections
  // in file order. No partial project is returned.
  static ProjectFile fromJson(const Json& json);
  // Decodes UTF-8 JSON text (JsonParseError when it is not JSON or nested
  // deeper than kMaxJsonDepth) that must hold an object, then fromJson.
  static ProjectFile fromJsonString(const std::string& text);
  // The first value outside its field's limit, as ProjectRangeError's text,
  // or nothing.
  std::optional<std::string> rangeError() const;

  // The keys in file order; "cloud_id" only when there is one. Never fails.
  Json toJson() const;
  // The file content: toJson with two-space indentation.
  std::string toJsonString() const;
};

struct ProjectFileChanges {
  std::optional<std::string> name{};
  std::optional<int> cloudId{};
};

}  // namespace corvane
