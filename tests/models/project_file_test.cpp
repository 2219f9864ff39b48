/*
 * Checks how a whole motor project is written as JSON text and read back. The tests start from a
 * default project, either as a JSON tree with one key altered or as text with one piece replaced,
 * and look at what the reader returns or which error type it throws. The error types matter:
 * malformed text, wrong JSON types, too new a format and out-of-range values are told apart. Each
 * test builds its own projects, so the tests share no state and may run in any order.
 */
#include "models/project_file.h"

#include "models/field_limits.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Keys come out in the order the Json object iterates them, so comparing the result with a list
// checks order as well as presence.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A project that differs from the blank one in every section.
ProjectFile editedProject() {
  // Each copyWith names only the members to change and keeps the rest, so a round trip of this
  // project covers a mix of default and edited values in each section.
  ProjectFile p;
  p.name = "Traction 48V";
  p.geometry = p.geometry.copyWith({.slots = 36, .polePairs = 3, .airgapMm = 0.65, .stackLengthMm = 72.5});
  p.windingConfig = p.windingConfig.copyWith({.coilPitch = 5, .parallelPaths = 2});
  p.coilConfig = p.coilConfig.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 0.8});
  p.machineMaterials = p.machineMaterials.copyWith({.magnetKey = "N35"});
  p.operatingPoint = p.operatingPoint.copyWith({.speedRpm = 4500.0, .idA = -12.5, .iqA = 60.0});
  p.mesh = p.mesh.copyWith({.radialLayers = 20});
  p.emSolve = p.emSolve.copyWith({.stackingFactor = 0.95});
  p.losses = p.losses.copyWith({.windageLossEnable = true});
  p.performance =
      p.performance.copyWith({.speedRange = SweepRange{1000.0, 9000.0, 9}, .strategy = ControlStrategy::maxEfficiency});
  // The blank project has no cloud id, so setting one here also brings out the optional last key.
  p.cloudId = 42;
  return p;
}

// Gives a fresh tree on each call, so a test can erase or overwrite keys without affecting the
// next case.
Json blankJson() { return ProjectFile{}.toJson(); }

TEST(ProjectFile, BlankProjectText) {
  const std::string text = ProjectFile{}.toJsonString();
  // rfind with position 0 can match only at the very start, so this is a prefix test: 0 on a
  // match, npos otherwise. It pins the two-space indent and the version as the first key.
  EXPECT_EQ(text.rfind("{\n  \"format_version\": 1,\n", 0), 0u) << text.substr(0, 40);
  EXPECT_EQ(text.find("cloud_id"), std::string::npos);
  ASSERT_GE(text.size(), 2u);
  // The text ends at the closing brace, with no newline after it.
  EXPECT_EQ(text.substr(text.size() - 2), "\n}");
  // Whole doubles keep their decimal point.
  EXPECT_NE(text.find("\"stator_outer_d_mm\": 100.0,"), std::string::npos);
}

TEST(ProjectFile, KeysInFileOrder) {
  const std::vector<std::string> sections = {
      "format_version",    "sector_version",  "name", "geometry", "winding_config", "coil_config",
      "machine_materials", "operating_point", "mesh", "em_solve", "losses",         "performance"};
  EXPECT_EQ(keysOf(blankJson()), sections);
  // The cloud id is appended after the fixed sections and appears only when it is set, which is
  // why the blank project's list lacks it.
  std::vector<std::string> withCloud = sections;
  withCloud.push_back("cloud_id");
  EXPECT_EQ(keysOf(editedProject().toJson()), withCloud);
  // The sections are the records' own forms.
  const ProjectFile p = editedProject();
  EXPECT_EQ(p.toJson()["geometry"], p.geometry.toJson());
  EXPECT_EQ(p.toJson()["performance"], p.performance.toJson());
}

TEST(ProjectFile, RoundTripKeepsEveryFieldAndEveryByte) {
  const ProjectFile p = editedProject();
  const ProjectFile back = ProjectFile::fromJsonString(p.toJsonString());
  EXPECT_EQ(back, p);
  // Equal records could still be written differently, so the text is compared too; this catches
  // changes in key order or number format.
  EXPECT_EQ(back.toJsonString(), p.toJsonString());
  EXPECT_EQ(ProjectFile::fromJsonString(ProjectFile{}.toJsonString()), ProjectFile{});
}

TEST(ProjectFile, MissingPerformanceGivesTheSweepDefaults) {
  Json j = blankJson();
  // An absent section and an explicit null both give the defaults of PerformanceConfig, with its
  // own values for each sweep.
  j.erase("performance");
  const PerformanceConfig absent = ProjectFile::fromJson(j).performance;
  EXPECT_EQ(absent, PerformanceConfig{});
  EXPECT_EQ(absent.peakCurrentRange, (SweepRange{10.0, 80.0, 4}));
  EXPECT_EQ(absent.phaseAdvanceRange, (SweepRange{0.0, 60.0, 4}));
  EXPECT_EQ(absent.idRange, (SweepRange{0.0, 40.0, 4}));
  EXPECT_EQ(absent.iqRange, (SweepRange{10.0, 80.0, 4}));
  EXPECT_EQ(absent.speedRange, (SweepRange{500.0, 6000.0, 6}));
  j["performance"] = nullptr;
  EXPECT_EQ(ProjectFile::fromJson(j).performance, PerformanceConfig{});

  // An empty object is a section that is present but lacks its ranges. Each range then falls back
  // to 0 to 100 in 5 steps, not to the section's defaults: speed reads as 0 to 100 here, but as
  // 500 to 6000 when the section is absent.
  j["performance"] = Json::object();
  const PerformanceConfig empty = ProjectFile::fromJson(j).performance;
  for (const SweepRange& r :
       {empty.peakCurrentRange, empty.phaseAdvanceRange, empty.idRange, empty.iqRange, empty.speedRange}) {
    EXPECT_EQ(r, (SweepRange{0.0, 100.0, 5}));
  }
  // A value of the wrong type does not count as absent, so the defaults are not used for it.
  j["performance"] = Json::array();
  EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError);
}

TEST(ProjectFile, FormatVersion) {
  struct Case {
    Json value;
    std::optional<int> reads;           // the version read, or
    std::optional<std::string> format;  // the format error's message, or a type error
  };
  // A row with neither a version nor a message expects a type error. The row 99999999999 does not
  // fit a 32-bit int, so its message shows that the number is reported whole and not cut down
  // first. The row 1.0 is refused although it equals 1, because it is a floating-point number in
  // JSON.
  const Case cases[] = {
      {1, 1, {}},
      {0, 0, {}},
      {-3, -3, {}},
      {nullptr, 1, {}},
      {2, {}, "Unsupported project format version 2"},
      {99999999999LL, {}, "Unsupported project format version 99999999999"},
      {"1", {}, {}},
      {1.0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Json j = blankJson();
    j["format_version"] = c.value;
    // This tests whether the optional holds a value, not the value itself, so the row that reads
    // as 0 still takes this branch.
    if (c.reads) {
      EXPECT_EQ(ProjectFile::fromJson(j).formatVersion, *c.reads);
    } else if (c.format) {
      // The message is compared as well as the type, so the exception is caught by hand. An
      // exception of another type leaves the test body and fails the test.
      try {
        ProjectFile::fromJson(j);
        ADD_FAILURE() << "read a newer format";
      } catch (const ProjectFormatError& e) {
        EXPECT_EQ(std::string(e.what()), *c.format);
      }
    } else {
      EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError);
    }
  }
  Json missing = blankJson();
  missing.erase("format_version");
  EXPECT_EQ(ProjectFile::fromJson(missing).formatVersion, 1);
}

TEST(ProjectFile, VersionIsCheckedBeforeAnySection) {
  // Nothing but a newer version: the version message, not a missing section.
  EXPECT_THROW(ProjectFile::fromJson(Json{{"format_version", 2}}), ProjectFormatError);
}

TEST(ProjectFile, EverySectionIsRequired) {
  // The name, format version and performance sections are left out because they have defaults when
  // missing.
  for (const char* key : {"geometry", "winding_config", "coil_config", "machine_materials", "operating_point", "mesh",
                          "em_solve", "losses"}) {
    SCOPED_TRACE(key);
    // The null Json stands for erasing the key; the other three put an array, a string and a
    // number where an object belongs. A key that is present but null is tried separately below.
    for (const Json& replacement : {Json(), Json(Json::array()), Json("text"), Json(3)}) {
      Json j = blankJson();
      if (replacement.is_null()) {
        j.erase(key);
      } else {
        j[key] = replacement;
      }
      EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError) << replacement.dump();
    }
    Json nulled = blankJson();
    nulled[key] = nullptr;
    EXPECT_THROW(ProjectFile::fromJson(nulled), JsonTypeError);
  }
  // A record's own failure passes through.
  Json j = blankJson();
  // 24 is the default slot count, so only the type is wrong: a count written as 24.0 is refused,
  // not converted.
  j["geometry"]["slots"] = 24.0;
  EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError);
}

TEST(ProjectFile, NameAndCloudId) {
  Json j = blankJson();
  // A null name and a missing one give the same default, while a name of another type is an error.
  j["name"] = nullptr;
  EXPECT_EQ(ProjectFile::fromJson(j).name, "Untitled");
  j.erase("name");
  EXPECT_EQ(ProjectFile::fromJson(j).name, "Untitled");
  j["name"] = 5;
  EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError);

  j = blankJson();
  j["cloud_id"] = 17;
  const ProjectFile p = ProjectFile::fromJson(j);
  EXPECT_EQ(p.cloudId, 17);
  // The closing brace directly after the value shows that the id is the last key.
  EXPECT_NE(p.toJsonString().find("\n  \"cloud_id\": 17\n}"), std::string::npos);
  // In a change set nullopt means leave as is, so copyWith cannot clear an id that is set.
  EXPECT_EQ(p.copyWith({.cloudId = std::nullopt}).cloudId, 17);
  EXPECT_EQ(p.copyWith({.cloudId = 3}).cloudId, 3);
  const ProjectFile renamed = p.copyWith({.name = "Renamed"});
  EXPECT_EQ(renamed.name, "Renamed");
  EXPECT_EQ(renamed.cloudId, 17);
  EXPECT_EQ(renamed.copyWith({.name = p.name}), p);
  j["cloud_id"] = "17";
  EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError);
  // In a file, unlike in a change set, null does mean no id.
  j["cloud_id"] = nullptr;
  EXPECT_FALSE(ProjectFile::fromJson(j).cloudId.has_value());
}

TEST(ProjectFile, TextThatIsNoProject) {
  EXPECT_THROW(ProjectFile::fromJsonString("not json"), JsonParseError);
  EXPECT_THROW(ProjectFile::fromJsonString(""), JsonParseError);
  // Twenty million levels inside a section: the nesting limit, not memory.
  EXPECT_THROW(ProjectFile::fromJsonString("{\"geometry\": " + std::string(20'000'000, '[')), JsonDepthError);
  // These two are valid JSON, so parsing succeeds and the error comes from the top level not being
  // an object.
  EXPECT_THROW(ProjectFile::fromJsonString("[1, 2]"), JsonTypeError);
  EXPECT_THROW(ProjectFile::fromJsonString("\"text\""), JsonTypeError);
  // Unknown keys are ignored.
  Json j = blankJson();
  j["written_by"] = Json::object({{"nested", Json::array({1, 2})}});
  EXPECT_EQ(ProjectFile::fromJson(j), ProjectFile{});
}

// Values outside their fields' limits, as the text of a file: the first one
// is named with its section and what it may hold; the edges themselves read.
TEST(ProjectFile, ValuesOutsideTheirLimitsAreRefused) {
  const std::string blank = ProjectFile{}.toJsonString();
  // Replaces the first match only, so the searched text must appear in the default project exactly
  // as written. If a default changes, the expectation here fails and names the text that was not
  // found.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = blank;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Row {
    std::string from, to;
    const char* refusal;  // the start of the error text; nullptr: it reads
  };
  // Each row edits a default value in place. "steps": 6 finds the speed range because the other
  // default sweeps have 4 steps. 100000.00000000001 is chosen because it rounds to the next double
  // above 100000, so it is just past the edge, while 100000.0 itself reads. The row with 3 puts it
  // in front of the existing phases, making it the first bad entry.
  const Row rows[] = {
      {"\"parallel_paths\": 1", "\"parallel_paths\": 2147483647",
       "Value out of range: \"parallel_paths\" in winding_config must be from 1 to 96 (it is 2147483647)"},
      {"\"airgap_mm\": 0.8", "\"airgap_mm\": 1e999", "Value out of range: \"airgap_mm\" in geometry"},
      {"\"airgap_mm\": 0.8", "\"airgap_mm\": -0.0",
       "Value out of range: \"airgap_mm\" in geometry must be from 0.001 to 100000 mm (it is 0)"},
      {"\"airgap_mm\": 0.8", "\"airgap_mm\": 100000.0", nullptr},
      {"\"airgap_mm\": 0.8", "\"airgap_mm\": 100000.00000000001",
       "Value out of range: \"airgap_mm\" in geometry must be from 0.001 to 100000 mm"},
      {"\"slots\": 24", "\"slots\": 96", nullptr},
      {"\"slots\": 24", "\"slots\": 97", "Value out of range: \"slots\" in geometry must be from 6 to 96"},
      {"\"pole_pairs\": 2", "\"pole_pairs\": 0", "Value out of range: \"pole_pairs\" in geometry must be from 1 to 50"},
      {"\"tooth_tip_depth_mm\": 1.2", "\"tooth_tip_depth_mm\": 0", nullptr},
      {"\"visible_phases\": [", "\"visible_phases\": [3, ",
       "Value out of range: \"visible_phases\" in winding_config must be from 0 to 2 (it is 3)"},
      {"\"steps\": 6", "\"steps\": 201",
       "Value out of range: \"speed_range.steps\" in performance must be from 1 to 200 (it is 201)"},
      {"\"speed_rpm\": 3000.0", "\"speed_rpm\": -1e300", "Value out of range: \"speed_rpm\" in operating_point"},
  };
  for (const Row& r : rows) {
    const std::string text = with(r.from, r.to);
    if (!r.refusal) {
      EXPECT_NO_THROW(ProjectFile::fromJsonString(text)) << r.to;
      continue;
    }
    try {
      ProjectFile::fromJsonString(text);
      ADD_FAILURE() << r.to << " was read";
    } catch (const ProjectRangeError& e) {
      // Another prefix test: a row may give only the start of the message and leave out the units
      // or the value found.
      EXPECT_EQ(std::string(e.what()).rfind(r.refusal, 0), 0u) << e.what();
    } catch (const std::exception& e) {
      // A number too large for a double is no JSON number at all for some
      // parsers: refused all the same, but not by its range.
      EXPECT_NE(r.to.find("1e999"), std::string::npos) << e.what();
    }
  }
  // A list too long to be a set of a few paths is refused before it is read.
  Json j = ProjectFile{}.toJson();
  j["winding_config"]["visible_parallel_paths"] = Json::array();
  // Most of these numbers would also be out of range, so the type error shows that the length is
  // checked before the entries.
  for (int i = 0; i < 100000; ++i) j["winding_config"]["visible_parallel_paths"].push_back(i);
  EXPECT_THROW(ProjectFile::fromJson(j), JsonTypeError);
}

// What the program writes always reads: the default and an edited design.
TEST(ProjectFile, WrittenDesignsAreWithinEveryLimit) {
  EXPECT_EQ(ProjectFile{}.rangeError(), std::nullopt);
  EXPECT_EQ(editedProject().rangeError(), std::nullopt);
  ProjectFile outer;
  outer.geometry = outer.geometry.copyWith({.topology = MotorTopology::outerRotor,
                                            .statorInnerDmm = field_limits::kMaxLengthMm,
                                            .toothDepthMm = field_limits::kMaxLengthMm});
  // The stator outer diameter written is derived from the two at their largest.
  EXPECT_EQ(ProjectFile::fromJsonString(outer.toJsonString()).rangeError(), std::nullopt);
}

}  // namespace
}  // namespace corvane
