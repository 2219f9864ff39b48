/*
 * Holds the stream reader to the outcome of the tree reader: the same text goes through both, and
 * results, or error messages, are compared. streamed feeds the text in small chunks through
 * TrickleBuffer, fromTree parses it whole, and both return an Outcome so that one comparison
 * serves success and failure. The inputs are a table of single faults, broken or too deeply nested
 * text, the answer object around a result, and seeded random faults. The last test reads a large
 * generated result and bounds how far the peak resident memory grows.
 */
#include "models/result_json_reader.h"

#include "../support/result_fixture.h"
#include "support/build_kind.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Hands out its text a few bytes at a time, as a network answer arrives.
class TrickleBuffer : public std::streambuf {
 public:
  // The step must be at least 1, since underflow moves on by that many bytes and a step of 0 would
  // stay at the same place.
  explicit TrickleBuffer(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}

 protected:
  // Runs each time the current chunk is used up and exposes the next one inside text_ without
  // copying; ten bytes with a step of 7 come as 7 and then 3. The get area points into text_, so
  // text_ must not change while a stream reads from it. to_int_type keeps a byte such as 0xFF
  // distinct from eof, which the invalid UTF-8 case needs.
  int_type underflow() override {
    if (pos_ >= text_.size()) return traits_type::eof();
    const std::size_t n = std::min(step_, text_.size() - pos_);
    char* p = text_.data() + pos_;
    setg(p, p, p + n);
    pos_ += n;
    return traits_type::to_int_type(*p);
  }

 private:
  std::string text_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

// The reader's outcome: its result, or its error text.
struct Outcome {
  std::optional<SimulationResult> result;
  std::string error;
};

// The flag answer picks the reader that expects an object around the result. Parse errors and type
// errors both end up as text in the Outcome, so callers tell them apart by the message.
Outcome streamed(const std::string& text, bool answer = false, std::size_t step = 7) {
  TrickleBuffer buffer(text, step);
  std::istream in(&buffer);
  try {
    return {answer ? readResultAnswer(in) : readSimulationResult(in), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

// What the tree reader makes of the same text.
Outcome fromTree(const std::string& text) {
  try {
    return {SimulationResult::fromJson(parseJson(text)), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

Json withSectors() {
  Json j = corvane::testing::validResultJson();
  // The sector lists are copied before jeddy_a_m2 is added to the first frame below, so that
  // addition reaches only field_frames and not the copies.
  j["sector_field_frames"] = {j["field_frames"], j["field_frames"]};
  j["airgap_angle_deg"] = {0.0, 1.0, 2.0};
  j["airgap_br_t"] = {0.1, 0.2, 0.3};
  j["airgap_bt_t"] = {0.0, 0.0, 0.1};
  j["park_gamma_rad"] = 0.25;
  j["field_frames"][0]["jeddy_a_m2"] = {1.0, 2.0};
  return j;
}

}  // namespace

// The same result or the same error text as the tree reader, fault by fault.
TEST(ResultJsonReader, AgreesWithTheTreeReaderOnEachFault) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* error;  // empty: a result
  };
  const Case cases[] = {
      {"valid", [](Json&) {}, ""},
      {"sectors, eddy and airgap", [](Json& j) { j = withSectors(); }, ""},
      {"unknown keys everywhere",
       [](Json& j) {
         // Values under unknown keys are skipped at each level, whatever their shape: nested
         // lists, text and null all leave the result equal to the tree reader's.
         j["extra"] = {{"deep", {1, {2, {3}}}}};
         j["summary"]["not_a_key"] = "text";
         j["mesh"]["colour"] = {1, 2};
         j["field_frames"][1]["note"] = nullptr;
       },
       ""},
      {"nulls are absent keys",
       [](Json& j) {
         j["waveforms"]["time_s"] = nullptr;
         j["park_gamma_rad"] = nullptr;
         j["summary"]["avg_torque_nm"] = nullptr;
       },
       ""},
      {"summary fallback key",
       [](Json& j) {
         j["summary"] = {{"peak_torque_vw_nm", 3}, {"lq_no_load_h", 1}};
       },
       ""},
      {"summary missing", [](Json& j) { j.erase("summary"); }, "Type error: \"summary\" must be a JSON object"},
      {"summary not an object", [](Json& j) { j["summary"] = 3; }, "Type error: \"summary\" must be a JSON object"},
      {"summary text", [](Json& j) { j["summary"]["ld_h"] = "x"; }, "Type error: \"summary.ld_h\" must be a number"},
      {"summary list in a dropped key",
       [](Json& j) {
         j["summary"]["peak_b_t"] = {1, 2};
       },
       "Type error: \"summary.peak_b_t\" must be a number"},
      {"a bad fallback behind a good key",
       [](Json& j) {
         // The fallback key is consulted only when the key before it is absent or null, so its
         // wrong type raises no error here.
         j["summary"]["peak_torque_nm"] = 1;
         j["summary"]["peak_torque_vw_nm"] = "x";
       },
       ""},
      {"waveform missing", [](Json& j) { j["waveforms"].erase("emf_b_v"); },
       "Type error: \"waveforms.emf_b_v\" must be a list of numbers"},
      {"waveform of text", [](Json& j) { j["waveforms"]["flux_a_wb"][1] = "x"; },
       "Type error: \"waveforms.flux_a_wb\" must be a list of numbers"},
      {"waveform too short", [](Json& j) { j["waveforms"]["torque_nm"] = {1.0}; },
       "Type error: \"waveforms.torque_nm\" must be a list of one number per rotor step (2, as angle_elec_rad)"},
      {"sector torque of numbers",
       [](Json& j) {
         j["waveforms"]["sector_torque_nm"] = {1, 2};
       },
       "Type error: \"waveforms.sector_torque_nm\" must be a list of lists of numbers"},
      {"mesh count negative", [](Json& j) { j["mesh"]["n_nodes"] = -1; },
       "Type error: \"mesh.n_nodes\" must be a count of zero or more"},
      {"mesh count real", [](Json& j) { j["mesh"]["n_elems"] = 2.0; },
       "Type error: \"mesh.n_elems\" must be an integer"},
      {"mesh count beyond 32 bits", [](Json& j) { j["mesh"]["n_elems"] = 1LL << 40; },
       "Type error: \"mesh.n_elems\" must be an integer within the 32-bit range"},
      {"triangle index beyond 32 bits", [](Json& j) { j["mesh"]["triangles"][0] = 1LL << 33; },
       "Type error: \"mesh.triangles\" must be an integer within the 32-bit range"},
      {"triangle index real", [](Json& j) { j["mesh"]["triangles"][0] = 1.0; },
       "Type error: \"mesh.triangles\" must be a list of integers"},
      {"triangle index out of the mesh", [](Json& j) { j["mesh"]["triangles"][4] = 9; },
       "Type error: \"mesh.triangles\" must be a list of node indices below n_nodes (4; entry 4 is 9)"},
      {"nodes too few", [](Json& j) { j["mesh"]["n_nodes"] = 5; },
       "Type error: \"mesh.nodes_xy_mm\" must be a list of 2 x n_nodes numbers (10)"},
      {"regions missing", [](Json& j) { j["mesh"].erase("regions"); },
       "Type error: \"mesh.regions\" must be a list of integers"},
      {"frames missing", [](Json& j) { j.erase("field_frames"); },
       "Type error: \"field_frames\" must be a list of field frames"},
      {"a frame too few", [](Json& j) { j["field_frames"].erase(1); },
       "Type error: \"field_frames\" must be a list of one field frame per rotor step (2)"},
      {"a frame that is a list",
       [](Json& j) {
         j["field_frames"][1] = {1, 2};
       },
       "Type error: \"field_frames[1]\" must be a JSON object"},
      {"a frame's step missing", [](Json& j) { j["field_frames"][1].erase("step"); },
       "Type error: \"field_frames[1].step\" must be an integer"},
      {"a frame's step past the steps", [](Json& j) { j["field_frames"][0]["step"] = 2; },
       "Type error: \"field_frames[0].step\" must be a rotor step index below the waveform length (2)"},
      {"a frame's az short", [](Json& j) { j["field_frames"][1]["az"] = {0.0}; },
       "Type error: \"field_frames[1].az\" must be a list of one number per node (4)"},
      {"a frame's eddy short",
       [](Json& j) {
         j = withSectors();
         j["field_frames"][0]["jeddy_a_m2"] = {1.0};
       },
       "Type error: \"field_frames[0].jeddy_a_m2\" must be a list of one number per element (2)"},
      {"a sector that is no list",
       [](Json& j) {
         j = withSectors();
         j["sector_field_frames"][1] = 4;
       },
       "Type error: \"sector_field_frames[1]\" must be a list of field frames"},
      {"a sector frame's angle of text",
       [](Json& j) {
         j = withSectors();
         j["sector_field_frames"][1][0]["angle_elec_rad"] = "x";
       },
       "Type error: \"sector_field_frames[1][0].angle_elec_rad\" must be a number"},
      {"airgap lists apart",
       [](Json& j) {
         j = withSectors();
         j.erase("airgap_bt_t");
       },
       "Type error: \"airgap_bt_t\" must be present together with airgap_angle_deg, airgap_br_t and airgap_bt_t"},
      {"park angle of text", [](Json& j) { j["park_gamma_rad"] = "x"; },
       "Type error: \"park_gamma_rad\" must be a number"},
      {"root is a list",
       [](Json& j) {
         j = Json::array({1, 2});
       },
       "Type error: \"simulation result\" must be a JSON object"},
      {"root is a number", [](Json& j) { j = 3; }, "Type error: \"simulation result\" must be a JSON object"},
  };
  // Each case starts from a fresh valid result. The literal message pins the wording and the
  // comparison with the tree reader pins the agreement, so a change of wording in both readers
  // still shows up. The ASSERT on has_value must come before the results are dereferenced.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json j = corvane::testing::validResultJson();
    c.change(j);
    const std::string text = writeJson(j, JsonLayout::compact);
    const Outcome tree = fromTree(text);
    const Outcome stream = streamed(text);
    EXPECT_EQ(stream.error, c.error);
    EXPECT_EQ(stream.error, tree.error);
    ASSERT_EQ(stream.result.has_value(), tree.result.has_value());
    if (stream.result) {
      EXPECT_TRUE(*stream.result == *tree.result);
    }
  }
}

// Text that is not JSON, nested too deeply or with a number no double holds:
// the parse error, before any type error of what came first.
TEST(ResultJsonReader, ParseAndDepthErrorsComeFirst) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // An empty error means that the tree reader's message is the expected one. The deep list has 65
  // levels, one more than the 64 allowed, and 1e400 lies beyond the largest double, about 1.8e308.
  // The second row has a type error before the broken word, yet the parse error must win.
  const Case cases[] = {
      {"cut short", R"({"summary": {"ld_h": 1)", ""},
      {"a type error, then broken text", R"({"summary": 3, "mesh": tru})", ""},
      {"trailing text", R"({"summary": {}} x)", ""},
      {"number out of range", R"({"park_gamma_rad": 1e400})", "Not valid JSON (a number out of range)"},
      {"deep list", std::string(65, '[') + std::string(65, ']'), "Nested deeper than 64 levels"},
      {"deep under a known key", R"({"summary": )" + std::string(70, '[') + std::string(70, ']') + "}",
       "Nested deeper than 64 levels"},
      {"invalid UTF-8 in a key", "{\"\xff\": 1}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome stream = streamed(c.text);
    ASSERT_FALSE(stream.result);
    // Where the tree reader names a byte, the stream reader names the same.
    const Outcome tree = fromTree(c.text);
    EXPECT_EQ(stream.error, *c.error ? std::string(c.error) : tree.error);
    // rfind with position 0 tests for a prefix, so a type error cannot pass here even if both
    // readers gave the same one.
    EXPECT_EQ(stream.error.rfind("Not valid JSON", 0) == 0 || stream.error.rfind("Nested deeper", 0) == 0, true)
        << stream.error;
  }
}

// The answer around the result: an object whose "result" is the result.
TEST(ResultJsonReader, ReadsTheAnswerAroundTheResult) {
  const Json valid = corvane::testing::validResultJson();
  struct Case {
    const char* name;
    Json answer;
    const char* error;
  };
  const Case cases[] = {
      {"result first", Json{{"result", valid}, {"status", "done"}}, ""},
      {"result after other keys", Json{{"task", {{"id", "t"}, {"list", {1, 2, 3}}}}, {"result", valid}}, ""},
      {"no result", Json{{"status", "done"}}, "Type error: \"result\" must be a JSON object"},
      {"null result", Json{{"result", nullptr}}, "Type error: \"result\" must be a JSON object"},
      {"result a list", Json{{"result", {1, 2}}}, "Type error: \"result\" must be a JSON object"},
      {"answer a list", Json::array({valid}), "Type error: \"result answer\" must be a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chunks of 3 bytes split even the key "result", so the reader has to carry tokens across
    // refills.
    const Outcome out = streamed(writeJson(c.answer, JsonLayout::compact), true, 3);
    EXPECT_EQ(out.error, c.error);
    if (!*c.error) {
      ASSERT_TRUE(out.result);
      EXPECT_TRUE(*out.result == SimulationResult::fromJson(valid));
    }
  }
  // The key in the message is counted from the result itself: it reads "mesh", not "result.mesh".
  Json broken = valid;
  broken.erase("mesh");
  const Outcome out = streamed(writeJson(Json{{"result", broken}}, JsonLayout::compact), true);
  EXPECT_EQ(out.error, "Type error: \"mesh\" must be a JSON object");
}

// Seeded random faults anywhere in the tree: one fault gives the tree
// reader's own outcome, several give a result exactly when it does.
TEST(ResultJsonReader, RandomFaultsAgreeWithTheTreeReader) {
  // The fixed seed and the plain modulo in pick give the same draws on each run, so a failing
  // iteration can be repeated. pick needs n above 0, which callers ensure by testing for empty
  // containers first.
  std::mt19937 rng(20261216);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // At depth 0 only the seven scalar kinds can be drawn, which ends the recursion. The scalars sit
  // near the limits of the checks: -2 to 6 gives indices on both sides of a four-node mesh, whole
  // reals stand where integers are required, 1e300 overflows a float, and the shifted value mostly
  // exceeds 32 bits.
  std::function<Json(int)> randomValue = [&](int depth) -> Json {
    switch (pick(depth > 0 ? 9 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2:
        return pick(9) - 2;
      case 3:
        return static_cast<double>(pick(5));
      case 4:
        return "x";
      case 5:
        return 1e300;
      case 6:
        return static_cast<std::int64_t>(rng()) << 24;
      case 7: {
        Json a = Json::array();
        for (int i = 0, n = pick(5); i < n; ++i) a.push_back(randomValue(depth - 1));
        return a;
      }
      default:
        return Json::object({{"step", randomValue(depth - 1)}});
    }
  };
  // Lists the node itself and everything below it, so the vector is never empty and a fault can
  // hit the root as well as a single number.
  std::function<void(Json&, std::vector<Json*>&)> collect = [&](Json& j, std::vector<Json*>& out) {
    out.push_back(&j);
    if (j.is_structured()) {
      for (auto& child : j) collect(child, out);
    }
  };
  int results = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    Json j = pick(2) == 0 ? corvane::testing::validResultJson() : withSectors();
    const int faults = 1 + pick(3);
    for (int m = 0; m < faults; ++m) {
      // The pointers are gathered again for each fault, because erasing, appending or replacing
      // can free or move the nodes that the earlier ones pointed to.
      std::vector<Json*> nodes;
      collect(j, nodes);
      Json& target = *nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))];
      // The draws are tried in turn: a non-empty array loses an element in 1/3 of cases, gains one
      // in 2/9 and is replaced whole in the remaining 4/9. A scalar is always replaced.
      if (target.is_array() && !target.empty() && pick(3) == 0) {
        target.erase(static_cast<std::size_t>(pick(static_cast<int>(target.size()))));
      } else if (target.is_array() && pick(3) == 0) {
        target.push_back(randomValue(1));
      } else if (target.is_object() && !target.empty() && pick(3) == 0) {
        target.erase(target.begin());
      } else {
        target = randomValue(2);
      }
    }
    const std::string text = writeJson(j, JsonLayout::compact);
    const Outcome tree = fromTree(text);
    // The chunk size varies from 1 to 64 bytes, so token boundaries fall at different places from
    // one iteration to the next.
    const Outcome stream = streamed(text, false, 1 + static_cast<std::size_t>(pick(64)));
    ASSERT_EQ(stream.result.has_value(), tree.result.has_value()) << text << "\n" << stream.error << "\n" << tree.error;
    if (stream.result) {
      ++results;
      ASSERT_TRUE(*stream.result == *tree.result) << text;
    } else if (faults == 1) {
      // With several faults the two readers may stop at different ones, so messages are compared
      // only when a single fault was made.
      ASSERT_EQ(stream.error, tree.error) << text;
    }
  }
  EXPECT_GT(results, 0);
}

namespace {

// Text made as it is read: literal pieces and long runs of one number, so
// that a result of many megabytes never lies in memory as text.
class GeneratedText : public std::streambuf {
 public:
  struct Piece {
    std::string text;
    long long repeat = 1;  // times `text` is given (each but the last followed by a comma)
  };
  explicit GeneratedText(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

 protected:
  // Collects at least 64 KiB, or what is left, before handing it out; the old buffer may be
  // cleared because underflow runs only once it is used up. given_ counts the copies of the
  // current piece and carries over between calls, so a run can span many buffers. A repeat of 3
  // for "1.5" gives 1.5,1.5,1.5 with no comma at the end, and a repeat of 1 gives the bare text.
  int_type underflow() override {
    buffer_.clear();
    while (buffer_.size() < 64 * 1024 && piece_ < pieces_.size()) {
      const Piece& p = pieces_[piece_];
      buffer_ += p.text;
      if (++given_ < p.repeat) {
        buffer_ += ',';
      } else {
        ++piece_;
        given_ = 0;
      }
    }
    if (buffer_.empty()) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::vector<Piece> pieces_;
  std::size_t piece_ = 0;
  long long given_ = 0;
  std::string buffer_;
};

// The peak resident size since the last reset, where the kernel keeps one.
long long peakBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel writes this value in kB, hence the factor 1024. substr(6) drops the label, and
    // stoll skips the blanks and stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

long long residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

}  // namespace

// A large result costs about twice its own arrays while it is read (what a
// list's growth leaves spare), never the text or a tree of it.
TEST(ResultJsonReader, ReadsALargeResultInAboutTwiceItsArrays) {
  const long long nodes = 3'000'000;
  // Two steps here match the two field frames below, and n_elems of 0 lets triangles, regions and
  // bmag_t stay empty, so nearly all the memory goes into coordinates and potentials.
  const std::string waveforms =
      R"("waveforms":{"angle_elec_rad":[0,1],"torque_nm":[1,2],"flux_a_wb":[0,0],"flux_b_wb":[0,0],)"
      R"("flux_c_wb":[0,0],"emf_a_v":[0,0],"emf_b_v":[0,0],"emf_c_v":[0,0]},)";
  GeneratedText text({
      {R"({"result":{"summary":{"avg_torque_nm":1},)" + waveforms + R"("mesh":{"n_nodes":)" + std::to_string(nodes) +
       R"(,"n_elems":0,"nodes_xy_mm":[)"},
      {"0.25", 2 * nodes},
      {R"(],"triangles":[],"regions":[]},"field_frames":[{"step":0,"angle_elec_rad":0,"bmag_t":[],"az":[)"},
      {"1.5", nodes},
      {R"(]},{"step":1,"angle_elec_rad":3,"bmag_t":[],"az":[)"},
      {"-2", nodes},
      {"]}]}}"},
  });
  std::istream in(&text);
  // On Linux, writing 5 to clear_refs sets the peak back to the current resident size. The
  // temporary stream is closed at the end of this statement, so the write is done before the
  // baseline is taken.
  std::ofstream("/proc/self/clear_refs") << "5";
  // After a working reset the peak lies close to the resident size, which is then the baseline. A
  // peak still more than 8 MiB above it means that the reset had no effect, so the old peak
  // becomes the baseline and only growth beyond it counts.
  const long long before = std::max(residentBytes(), peakBytes() > residentBytes() + (8 << 20) ? peakBytes() : 0LL);
  const SimulationResult r = readResultAnswer(in);
  const long long growth = peakBytes() - before;
  ASSERT_EQ(r.mesh.nodesXyMm.size(), static_cast<std::size_t>(2 * nodes));
  ASSERT_EQ(r.fieldFrames.size(), 2u);
  EXPECT_EQ(r.fieldFrames[1].az.back(), -2.0f);
  EXPECT_EQ(r.mesh.nodesXyMm[12345], 0.25f);
  // Two floats per node for coordinates and one per node in each of two frames make 12,000,000
  // floats, or 48,000,000 bytes. The bound below is twice that plus 16 MiB for everything else.
  const long long arrays = static_cast<long long>(4 * nodes * sizeof(float));
  RecordProperty("peak_growth_mib", std::to_string(growth >> 20));
  RecordProperty("arrays_mib", std::to_string(arrays >> 20));
  // The address sanitizer keeps freed blocks in quarantine: the bound is the
  // optimised build's.
  if (!corvane::testing::sanitizedBuild()) {
    EXPECT_LE(growth, 2 * arrays + (16LL << 20))
        << "peak grew by " << (growth >> 20) << " MiB for " << (arrays >> 20) << " MiB of arrays";
  }
}
