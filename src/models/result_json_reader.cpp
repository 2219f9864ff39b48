/*
 * Reads a simulation result from a JSON stream without holding the whole tree. The parser calls
 * ResultSax for each value; a stack of levels tells where the text stands, slot() turns that place
 * and the last key into what the value should be, and scalar() or open() stores it in ResultRead
 * or reads it over. Wrong kinds are remembered while reading goes on, because a later syntax or
 * nesting fault takes precedence. After the text ends, finish() throws what was remembered or lets
 * build() check the parts against each other and move them into the result.
 */
#include "models/result_json_reader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/result_checks.h"

namespace corvane {
namespace {

std::string indexed(const std::string& key, std::size_t i) { return key + "[" + std::to_string(i) + "]"; }

// One frame as read, with the required keys that came. A fault inside a
// frame is kept with it and reported when the frames are checked, after the
// list's length, as the tree reader does; the rest of that frame is read over.
struct FrameRead {
  FieldFrame frame;
  // These flags tell a key that came from a member still at its default; a later null under the
  // same key clears them again.
  bool hasStep = false, hasAngle = false, hasBmag = false, hasAz = false;
  std::optional<JsonTypeError> fault;
};
using FrameReads = std::vector<FrameRead>;

// Everything of the result that is kept while the text is read; checked
// against each other once the text has ended.
struct ResultRead {
  bool hasResult = false;       // the answer's "result" object
  std::optional<Json> summary;  // the summary's read keys only, each a scalar
  bool hasWaveforms = false;
  // An empty optional means the key did not come or was last null, while an optional holding an
  // empty vector means an empty list came. build() treats the two differently for mech_torque_nm.
  std::optional<std::vector<double>> angle, time, torque, mech, fluxA, fluxB, fluxC, emfA, emfB, emfC;
  bool hasMesh = false;
  std::optional<int> nNodes, nElems;
  std::optional<std::vector<float>> nodes;
  std::optional<std::vector<std::int32_t>> triangles, regions;
  std::optional<FrameReads> frames;
  std::optional<std::vector<FrameReads>> sectors;
  std::optional<std::vector<double>> airgapAngle, airgapBr, airgapBt;
  std::optional<double> parkGamma;
};

// What a level of the text is to the reader.
enum class Ctx : std::uint8_t {
  skip,            // read over, whatever it holds
  answer,          // the answer object
  result,          // the result object
  summary,         // the summary object
  waveforms,       // the waveforms object
  mesh,            // the mesh object
  frame,           // one field frame object
  doubles,         // a list of numbers, kept as doubles
  floats,          // a list of numbers, kept as floats
  ints,            // a list of 32-bit integers
  checked,         // a list of numbers, checked and read over
  listsOfNumbers,  // a list of lists of numbers, checked and read over
  frameList,       // a list of field frames
  sectorLists      // a list of lists of field frames
};

struct Level {
  Ctx ctx;
  std::string path;  // names the value in errors
  // Points at the container this level fills. Its real type follows from ctx: vector<double> for
  // doubles, vector<float> for floats, vector<int32_t> for ints, FrameReads for frameList, a
  // vector of FrameReads for sectorLists and a FrameRead for frame. The casts elsewhere rely on
  // this pairing; the other levels leave it null.
  void* target = nullptr;
  // Serves as the index in frame paths. Numbers stored directly by the number callbacks do not
  // raise it.
  std::size_t items = 0;  // elements of a list so far
};

// What the next value is expected to be.
enum class Want : std::uint8_t {
  skip,
  answer,
  result,
  summary,
  summaryValue,
  waveforms,
  mesh,
  frame,
  doubles,
  floats,
  ints,
  checked,
  listsOfNumbers,
  frameList,
  sectorLists,
  integer,  // a 32-bit integer (a frame's step)
  count,    // a 32-bit integer of zero or more (the mesh's counts)
  number,   // any number
};

struct Slot {
  Want want = Want::skip;
  std::string path;
  const char* expected = "";
};

enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, real, string, object, array };

// The callbacks return true to go on and false to stop the parse; only a number out of range, a
// syntax error and too deep nesting stop it. One object serves one text: finish() is called once
// after the parse, since build() moves the lists out of r_.
class ResultSax {
 public:
  ResultSax(bool wholeAnswer, int maxDepth) : wholeAnswer_(wholeAnswer), maxDepth_(maxDepth) {}

  // --- nlohmann's SAX interface --------------------------------------------------
  bool null() { return scalar(Kind::null, 0, 0, 0); }
  bool boolean(bool) { return scalar(Kind::boolean, 0, 0, 0); }
  // The parser sends integers with a minus sign here and the others to number_unsigned. Elements
  // of number lists are stored before scalar() is reached, which spares each of them the making of
  // a Slot with its strings.
  bool number_integer(std::int64_t v) {
    if (failed_ || skipping_) return true;
    if (!stack_.empty()) {
      Level& top = stack_.back();
      switch (top.ctx) {
        case Ctx::doubles:
          static_cast<std::vector<double>*>(top.target)->push_back(static_cast<double>(v));
          return true;
        case Ctx::floats:
          static_cast<std::vector<float>*>(top.target)->push_back(toFloat32(static_cast<double>(v)));
          return true;
        case Ctx::ints:
          if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            return typeError(top.path, "an integer within the 32-bit range");
          }
          static_cast<std::vector<std::int32_t>*>(top.target)->push_back(static_cast<std::int32_t>(v));
          return true;
        case Ctx::checked:
        case Ctx::skip:
          return true;
        default:
          break;
      }
    }
    return scalar(Kind::integer, v, 0, 0);
  }
  bool number_unsigned(std::uint64_t v) {
    if (failed_ || skipping_) return true;
    if (!stack_.empty()) {
      Level& top = stack_.back();
      switch (top.ctx) {
        case Ctx::doubles:
          static_cast<std::vector<double>*>(top.target)->push_back(static_cast<double>(v));
          return true;
        case Ctx::floats:
          static_cast<std::vector<float>*>(top.target)->push_back(toFloat32(static_cast<double>(v)));
          return true;
        case Ctx::ints:
          // Compared as unsigned: 4294967295 has to fail here, as the narrowing cast would make it
          // -1.
          if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return typeError(top.path, "an integer within the 32-bit range");
          }
          static_cast<std::vector<std::int32_t>*>(top.target)->push_back(static_cast<std::int32_t>(v));
          return true;
        case Ctx::checked:
        case Ctx::skip:
          return true;
        default:
          break;
      }
    }
    return scalar(Kind::unsignedInteger, 0, v, 0);
  }
  bool number_float(double v, const std::string&) {
    // A number beyond the range of a double (1e400) is no JSON value we take.
    if (!std::isfinite(v)) {
      parseError_ = "Not valid JSON (a number out of range)";
      return false;
    }
    if (failed_ || skipping_) return true;
    if (!stack_.empty()) {
      Level& top = stack_.back();
      switch (top.ctx) {
        case Ctx::doubles:
          static_cast<std::vector<double>*>(top.target)->push_back(v);
          return true;
        case Ctx::floats:
          static_cast<std::vector<float>*>(top.target)->push_back(toFloat32(v));
          return true;
        case Ctx::ints:
          // Whatever is written with a fraction or an exponent arrives here, so 3.0 is refused in
          // a list of integers, and so is an integer too large for 64 bits.
          return typeError(top.path, "a list of integers");
        case Ctx::checked:
        case Ctx::skip:
          return true;
        default:
          break;
      }
    }
    return scalar(Kind::real, 0, 0, v);
  }
  bool string(std::string&) { return scalar(Kind::string, 0, 0, 0); }
  bool binary(Json::binary_t&) { return scalar(Kind::string, 0, 0, 0); }
  bool start_object(std::size_t) { return open(Kind::object); }
  bool start_array(std::size_t) { return open(Kind::array); }
  // The key stays until the next one, so it still names the value when its object or list opens.
  // It does not describe the elements of a list, which is why slot() goes by the level's path
  // there.
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const Json::exception& ex) {
    if (dynamic_cast<const Json::out_of_range*>(&ex) != nullptr) {
      parseError_ = "Not valid JSON (a number out of range)";
      return false;
    }
    std::size_t at = position;
    if (const auto* pe = dynamic_cast<const Json::parse_error*>(&ex)) at = pe->byte;
    // nlohmann's own text quotes what it last read: keep only the place.
    parseError_ = "Not valid JSON (at byte " + std::to_string(at) + ")";
    return false;
  }

  // --- After the text ---------------------------------------------------------------
  SimulationResult finish(bool parsed) {
    if (depthError_) throw JsonDepthError(maxDepth_);
    if (!parseError_.empty()) throw JsonParseError(parseError_);
    if (!parsed) throw JsonParseError("Not valid JSON (at byte 0)");
    if (typeError_) throw *typeError_;
    if (wholeAnswer_ && !r_.hasResult) throw JsonTypeError("result", "a JSON object");
    return build();
  }

 private:
  // Inside an open frame the fault goes into that frame and only the rest of the frame is skipped;
  // elsewhere it is the fault of the whole text. In both places the first fault wins. Since the
  // parser keeps running, a caller in open() must still push a level after this, or close() would
  // pop the wrong one.
  bool typeError(const std::string& path, const std::string& expected) {
    if (frameLevel_ >= 0 && !failed_) {
      FrameRead& f = *static_cast<FrameRead*>(stack_[static_cast<std::size_t>(frameLevel_)].target);
      if (!f.fault) f.fault.emplace(path, expected);
      skipping_ = true;
      return true;
    }
    if (!failed_) typeError_.emplace(path, expected);
    failed_ = true;
    return true;  // the rest is still read, for its syntax and nesting
  }

  // An element of a list of frames that is no object: a frame whose fault it is.
  void faultyFrame(const Slot& s) {
    // The entry is added although it is unusable, so that the list keeps its length for the frame
    // count check and later frames keep their index.
    auto* list = static_cast<FrameReads*>(stack_.back().target);
    list->emplace_back().fault.emplace(s.path, s.expected);
  }

  // The slot of the next value: by the key in an object, by the list's kind
  // in a list, or the text's root.
  Slot slot() {
    if (stack_.empty()) {
      if (wholeAnswer_) return {Want::answer, "result answer", "a JSON object"};
      return {Want::result, "simulation result", "a JSON object"};
    }
    Level& top = stack_.back();
    const std::string& k = key_;
    switch (top.ctx) {
      case Ctx::answer:
        if (k == "result") return {Want::result, "result", "a JSON object"};
        return {};
      case Ctx::result:
        if (k == "summary") return {Want::summary, "summary", "a JSON object"};
        if (k == "waveforms") return {Want::waveforms, "waveforms", "a JSON object"};
        if (k == "mesh") return {Want::mesh, "mesh", "a JSON object"};
        if (k == "field_frames") return {Want::frameList, "field_frames", "a list of field frames"};
        if (k == "sector_field_frames")
          return {Want::sectorLists, "sector_field_frames", "a list of lists of field frames"};
        if (k == "sector_avg_torque_nm") return {Want::checked, k, "a list of numbers"};
        if (k == "airgap_angle_deg" || k == "airgap_br_t" || k == "airgap_bt_t")
          return {Want::doubles, k, "a list of numbers"};
        if (k == "park_gamma_rad") return {Want::number, k, "a number"};
        return {};
      case Ctx::summary:
        if (SimulationSummary::readsKey(k)) return {Want::summaryValue, "summary." + k, "a number"};
        return {};
      case Ctx::waveforms:
        if (k == "sector_torque_nm") return {Want::listsOfNumbers, "waveforms." + k, "a list of lists of numbers"};
        if (waveformList(k)) return {Want::doubles, "waveforms." + k, "a list of numbers"};
        return {};
      case Ctx::mesh:
        if (k == "n_nodes" || k == "n_elems") return {Want::count, "mesh." + k, "an integer"};
        if (k == "nodes_xy_mm") return {Want::floats, "mesh." + k, "a list of numbers"};
        if (k == "triangles" || k == "regions") return {Want::ints, "mesh." + k, "a list of integers"};
        return {};
      case Ctx::frame:
        if (k == "step") return {Want::integer, top.path + ".step", "an integer"};
        if (k == "angle_elec_rad") return {Want::number, top.path + ".angle_elec_rad", "a number"};
        if (k == "bmag_t" || k == "az" || k == "jeddy_a_m2")
          return {Want::floats, top.path + "." + k, "a list of numbers"};
        return {};
      case Ctx::listsOfNumbers:
        return {Want::checked, top.path, "a list of lists of numbers"};
      case Ctx::frameList:
        // items is raised only after the slot is made, so the first element is field_frames[0].
        // The third frame in the second sector list is named sector_field_frames[1][2].
        return {Want::frame, indexed(top.path, top.items), "a JSON object"};
      case Ctx::sectorLists:
        return {Want::frameList, indexed(top.path, top.items), "a list of field frames"};
      case Ctx::doubles:
      case Ctx::floats:
      case Ctx::checked:
        return {Want::number, top.path, "a list of numbers"};
      case Ctx::ints:
        return {Want::number, top.path, "a list of integers"};
      case Ctx::skip:
        return {};
    }
    return {};
  }

  // The names here must stay the same set as in waveformTarget, which answers any other key with
  // the emf_c_v list: a name added only here would overwrite that list.
  static bool waveformList(const std::string& k) {
    for (const char* name : {"angle_elec_rad", "time_s", "torque_nm", "mech_torque_nm", "flux_a_wb", "flux_b_wb",
                             "flux_c_wb", "emf_a_v", "emf_b_v", "emf_c_v"}) {
      if (k == name) return true;
    }
    return false;
  }

  std::optional<std::vector<double>>* waveformTarget(const std::string& k) {
    if (k == "angle_elec_rad") return &r_.angle;
    if (k == "time_s") return &r_.time;
    if (k == "torque_nm") return &r_.torque;
    if (k == "mech_torque_nm") return &r_.mech;
    if (k == "flux_a_wb") return &r_.fluxA;
    if (k == "flux_b_wb") return &r_.fluxB;
    if (k == "flux_c_wb") return &r_.fluxC;
    if (k == "emf_a_v") return &r_.emfA;
    if (k == "emf_b_v") return &r_.emfB;
    return &r_.emfC;
  }

  std::optional<std::vector<double>>* airgapTarget(const std::string& k) {
    if (k == "airgap_angle_deg") return &r_.airgapAngle;
    if (k == "airgap_br_t") return &r_.airgapBr;
    return &r_.airgapBt;
  }

  FrameRead& currentFrame() { return *static_cast<FrameRead*>(stack_.back().target); }

  // A list of doubles under the current key: where it goes.
  std::vector<double>* doublesTarget() {
    // This has to run before the new level is pushed, while the top of the stack is still the
    // parent. emplace() starts an empty list, so a repeated key replaces the earlier values and
    // does not add to them.
    const Ctx parent = stack_.back().ctx;
    auto* opt = parent == Ctx::waveforms ? waveformTarget(key_) : airgapTarget(key_);
    return &opt->emplace();
  }

  std::vector<float>* floatsTarget() {
    if (stack_.back().ctx == Ctx::mesh) return &r_.nodes.emplace();
    FrameRead& f = currentFrame();
    // bmag_t and az are plain vectors in the frame, so a repeated key needs the clear() that
    // emplace() makes needless for the optional lists, and a flag has to record that the key came.
    if (key_ == "bmag_t") {
      f.hasBmag = true;
      f.frame.bmagT.clear();
      return &f.frame.bmagT;
    }
    if (key_ == "az") {
      f.hasAz = true;
      f.frame.az.clear();
      return &f.frame.az;
    }
    return &f.frame.jeddyAM2.emplace();
  }

  // A null under a key is as if the key were absent.
  void forget() {
    // Undoes what an earlier value under the same key stored: a frame with a step of 3 and then a
    // step of null ends without a step. Lists that are only checked leave nothing to undo.
    if (stack_.empty()) return;
    const Ctx parent = stack_.back().ctx;
    const std::string& k = key_;
    switch (parent) {
      case Ctx::answer:
        if (k == "result") r_.hasResult = false;
        break;
      case Ctx::result:
        if (k == "summary") r_.summary.reset();
        if (k == "waveforms") r_.hasWaveforms = false;
        if (k == "mesh") r_.hasMesh = false;
        if (k == "field_frames") r_.frames.reset();
        if (k == "sector_field_frames") r_.sectors.reset();
        if (k == "airgap_angle_deg" || k == "airgap_br_t" || k == "airgap_bt_t") airgapTarget(k)->reset();
        if (k == "park_gamma_rad") r_.parkGamma.reset();
        break;
      case Ctx::summary:
        if (r_.summary) r_.summary->erase(k);
        break;
      case Ctx::waveforms:
        if (waveformList(k)) waveformTarget(k)->reset();
        break;
      case Ctx::mesh:
        if (k == "n_nodes") r_.nNodes.reset();
        if (k == "n_elems") r_.nElems.reset();
        if (k == "nodes_xy_mm") r_.nodes.reset();
        if (k == "triangles") r_.triangles.reset();
        if (k == "regions") r_.regions.reset();
        break;
      case Ctx::frame: {
        FrameRead& f = currentFrame();
        if (k == "step") f.hasStep = false;
        if (k == "angle_elec_rad") f.hasAngle = false;
        if (k == "bmag_t") f.hasBmag = false;
        if (k == "az") f.hasAz = false;
        if (k == "jeddy_a_m2") f.frame.jeddyAM2.reset();
        break;
      }
      default:
        break;
    }
  }

  // Takes the values that are neither objects nor lists, except numbers the callbacks above have
  // already dealt with. Only the argument that matches `kind` carries the value; the others are 0.
  bool scalar(Kind kind, std::int64_t i, std::uint64_t u, double d) {
    if (failed_ || skipping_) return true;
    Slot s = slot();
    // The text's root must be an object.
    if (stack_.empty()) return typeError(s.path, s.expected);
    if (isList(stack_.back().ctx)) ++stack_.back().items;
    if (s.want == Want::skip) return true;
    // Comes before the null test: a null in a list of frames becomes a faulty entry that waits for
    // build(), whereas a null in another list is reported through typeError().
    if (s.want == Want::frame) {
      faultyFrame(s);
      return true;
    }
    if (kind == Kind::null) {
      // Null elements of a list are of the wrong kind; a null under a key is absent.
      if (isList(stack_.back().ctx)) return typeError(s.path, s.expected);
      forget();
      return true;
    }
    const bool isNumber = kind == Kind::integer || kind == Kind::unsignedInteger || kind == Kind::real;
    const double asReal = kind == Kind::integer           ? static_cast<double>(i)
                          : kind == Kind::unsignedInteger ? static_cast<double>(u)
                                                          : d;
    switch (s.want) {
      case Want::summaryValue: {
        // Kept as the JSON value it is (its kind decides what the summary
        // reads); any other kind only has to fail as it would there.
        Json v = kind == Kind::integer           ? Json(i)
                 : kind == Kind::unsignedInteger ? Json(u)
                 : kind == Kind::real            ? Json(d)
                                                 : Json(false);
        (*r_.summary)[key_] = std::move(v);
        return true;
      }
      case Want::number:
        if (!isNumber) return typeError(s.path, s.expected);
        if (stack_.back().ctx == Ctx::frame) {
          currentFrame().frame.angleElecRad = asReal;
          currentFrame().hasAngle = true;
        } else {
          // The callbacks have already taken the numbers that stand in lists, so a number that
          // gets here outside a frame can only be park_gamma_rad.
          r_.parkGamma = asReal;
        }
        return true;
      case Want::integer:
      case Want::count: {
        if (kind != Kind::integer && kind != Kind::unsignedInteger) return typeError(s.path, "an integer");
        // Each kind is compared in its own type before the cast. 2147483648 arrives unsigned and
        // fails here; -1 arrives signed, passes, and fails the count test below. A frame's step of
        // -1 is stored and refused later by frameFits.
        const bool inRange = kind == Kind::integer
                                 ? i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()
                                 : u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        if (!inRange) return typeError(s.path, "an integer within the 32-bit range");
        const int n = kind == Kind::integer ? static_cast<int>(i) : static_cast<int>(u);
        if (s.want == Want::count) {
          if (n < 0) return typeError(s.path, "a count of zero or more");
          (key_ == "n_nodes" ? r_.nNodes : r_.nElems) = n;
        } else {
          currentFrame().frame.step = n;
          currentFrame().hasStep = true;
        }
        return true;
      }
      default:
        // A scalar where an object or a list belongs.
        return typeError(s.path, s.expected);
    }
  }

  // A new list level in Ctx belongs here too, or its null elements would be taken for absent keys
  // and its elements would not be counted.
  static bool isList(Ctx c) {
    switch (c) {
      case Ctx::doubles:
      case Ctx::floats:
      case Ctx::ints:
      case Ctx::checked:
      case Ctx::listsOfNumbers:
      case Ctx::frameList:
      case Ctx::sectorLists:
        return true;
      default:
        return false;
    }
  }

  // Starts an object or a list. Unless the depth stops the parse, one level is pushed for each
  // opening, even for something unwanted or after a fault, since close() pops one for each end.
  bool open(Kind kind) {
    // Levels that are read over count as well: with a maxDepth of 3, a fourth nested opening stops
    // the parse wherever it stands.
    if (++depth_ > maxDepth_) {
      depthError_ = true;
      return false;
    }
    if (failed_ || skipping_ || (!stack_.empty() && stack_.back().ctx == Ctx::skip)) {
      stack_.push_back({Ctx::skip, {}});
      return true;
    }
    Slot s = slot();
    if (!stack_.empty() && isList(stack_.back().ctx)) ++stack_.back().items;
    const bool object = kind == Kind::object;
    // Pushes the wanted level with its target or, on the wrong kind, reports the fault and pushes
    // a skip level. Callers make the storage beforehand and only if the kind fits, so a wrong kind
    // does not leave an empty list that looks as if it had come.
    auto expect = [&](bool wantObject, Ctx ctx, void* target) {
      if (object != wantObject) {
        typeError(s.path, s.expected);
        stack_.push_back({Ctx::skip, {}});
      } else {
        stack_.push_back({ctx, s.path, target});
      }
      return true;
    };
    switch (s.want) {
      case Want::skip:
        stack_.push_back({Ctx::skip, {}});
        return true;
      case Want::answer:
        return expect(true, Ctx::answer, nullptr);
      case Want::result:
        if (object) {
          // A second result object replaces the first.
          if (wholeAnswer_) r_ = ResultRead{};
          // Set after the reset above, which would otherwise clear it.
          r_.hasResult = true;
        }
        return expect(true, Ctx::result, nullptr);
      case Want::summary:
        if (object) r_.summary = Json::object();
        return expect(true, Ctx::summary, nullptr);
      case Want::summaryValue:
        // A list or an object where a number belongs: it fails as one would.
        (*r_.summary)[key_] = Json(false);
        stack_.push_back({Ctx::skip, {}});
        return true;
      case Want::waveforms:
        if (object) r_.hasWaveforms = true;
        return expect(true, Ctx::waveforms, nullptr);
      case Want::mesh:
        if (object) r_.hasMesh = true;
        return expect(true, Ctx::mesh, nullptr);
      case Want::frame: {
        if (!object) {
          faultyFrame(s);
          stack_.push_back({Ctx::skip, {}});
          return true;
        }
        auto* list = static_cast<FrameReads*>(stack_.back().target);
        list->emplace_back();
        // The stack's size before the push is the index the frame's level will get: under the
        // answer, the result and field_frames it is 3.
        frameLevel_ = static_cast<int>(stack_.size());
        // The pointer to the last entry stays valid while the frame is open, since nothing is
        // added to its list before it closes.
        return expect(true, Ctx::frame, &list->back());
      }
      case Want::doubles:
        return expect(false, Ctx::doubles, object ? nullptr : doublesTarget());
      case Want::floats:
        return expect(false, Ctx::floats, object ? nullptr : floatsTarget());
      case Want::ints: {
        if (object) return expect(false, Ctx::ints, nullptr);
        auto& opt = key_ == "triangles" ? r_.triangles : r_.regions;
        return expect(false, Ctx::ints, &opt.emplace());
      }
      case Want::checked:
        return expect(false, Ctx::checked, nullptr);
      case Want::listsOfNumbers:
        return expect(false, Ctx::listsOfNumbers, nullptr);
      case Want::frameList: {
        if (object) return expect(false, Ctx::frameList, nullptr);
        FrameReads* list = nullptr;
        if (stack_.back().ctx == Ctx::sectorLists) {
          auto* sectors = static_cast<std::vector<FrameReads>*>(stack_.back().target);
          list = &sectors->emplace_back();
        } else {
          list = &r_.frames.emplace();
        }
        return expect(false, Ctx::frameList, list);
      }
      case Want::sectorLists:
        return expect(false, Ctx::sectorLists, object ? nullptr : &r_.sectors.emplace());
      case Want::integer:
      case Want::count:
      case Want::number:
        typeError(s.path, s.expected);
        stack_.push_back({Ctx::skip, {}});
        return true;
    }
    return true;
  }

  bool close() {
    --depth_;
    if (!stack_.empty()) stack_.pop_back();
    // True once the frame's own level is popped. With frameLevel_ at 3, closing the frame's bmag_t
    // list leaves 4 levels and changes nothing; closing the frame leaves 3 and ends the skipping,
    // so the next frame is read afresh.
    if (frameLevel_ >= 0 && stack_.size() <= static_cast<std::size_t>(frameLevel_)) {
      frameLevel_ = -1;
      skipping_ = false;
    }
    return true;
  }

  // --- The checks of the whole ---------------------------------------------------------
  static std::vector<double> required(std::optional<std::vector<double>>& list, const char* key) {
    // Missing and null look the same here, as forget() empties the optional. The list is moved
    // out, so each may be asked for only once.
    if (!list) throw JsonTypeError(std::string("waveforms.") + key, "a list of numbers");
    return std::move(*list);
  }

  static void checkFrame(const FrameRead& read, const std::string& path, const MeshData& mesh, std::size_t steps) {
    // The kept fault comes first because the rest of a faulty frame was read over, and its keys
    // would otherwise be reported as missing.
    if (read.fault) throw *read.fault;
    if (!read.hasStep) throw JsonTypeError(path + ".step", "an integer");
    if (!read.hasAngle) throw JsonTypeError(path + ".angle_elec_rad", "a number");
    if (!read.hasBmag) throw JsonTypeError(path + ".bmag_t", "a list of numbers");
    if (!read.hasAz) throw JsonTypeError(path + ".az", "a list of numbers");
    result_checks::frameFits(read.frame, path, mesh, steps);
  }

  static std::vector<FieldFrame> frames(FrameReads& reads, const std::string& path, const MeshData& mesh,
                                        std::size_t steps) {
    // The count comes before the frames, so 359 frames for 360 steps fail on the list's length
    // even if one of them also has a fault.
    result_checks::frameCount(reads.size(), path, steps);
    std::vector<FieldFrame> out;
    out.reserve(reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
      checkFrame(reads[i], indexed(path, i), mesh, steps);
      out.push_back(std::move(reads[i].frame));
    }
    reads = {};
    return out;
  }

  // The order of the blocks is the order in which faults are reported, and later blocks use
  // earlier ones: the frames need the step count from the angle list and a mesh that has passed
  // meshShape.
  SimulationResult build() {
    SimulationResult out;
    if (!r_.summary) throw JsonTypeError("summary", "a JSON object");
    out.summary = SimulationSummary::fromJson(*r_.summary, "summary.");

    if (!r_.hasWaveforms) throw JsonTypeError("waveforms", "a JSON object");
    Waveforms& w = out.waveforms;
    w.angleElecRad = required(r_.angle, "angle_elec_rad");
    // A missing time_s is filled with a copy of the angles, so this must follow the assignment of
    // angleElecRad.
    w.timeS = r_.time ? std::move(*r_.time) : w.angleElecRad;
    w.torqueNm = required(r_.torque, "torque_nm");
    // A missing mech_torque_nm becomes a copy of torque_nm, but an empty list that came stays
    // empty and passes waveformLengths.
    w.mechTorqueNm = r_.mech ? std::move(*r_.mech) : w.torqueNm;
    w.fluxAWb = required(r_.fluxA, "flux_a_wb");
    w.fluxBWb = required(r_.fluxB, "flux_b_wb");
    w.fluxCWb = required(r_.fluxC, "flux_c_wb");
    w.emfAV = required(r_.emfA, "emf_a_v");
    w.emfBV = required(r_.emfB, "emf_b_v");
    w.emfCV = required(r_.emfC, "emf_c_v");
    const std::size_t steps = w.angleElecRad.size();
    result_checks::waveformLengths(w, "waveforms.");

    if (!r_.hasMesh) throw JsonTypeError("mesh", "a JSON object");
    MeshData& m = out.mesh;
    if (!r_.nNodes) throw JsonTypeError("mesh.n_nodes", "an integer");
    if (!r_.nElems) throw JsonTypeError("mesh.n_elems", "an integer");
    if (!r_.nodes) throw JsonTypeError("mesh.nodes_xy_mm", "a list of numbers");
    if (!r_.triangles) throw JsonTypeError("mesh.triangles", "a list of integers");
    if (!r_.regions) throw JsonTypeError("mesh.regions", "a list of integers");
    m.nNodes = *r_.nNodes;
    m.nElems = *r_.nElems;
    m.nodesXyMm = std::move(*r_.nodes);
    m.triangles = std::move(*r_.triangles);
    m.regions = std::move(*r_.regions);
    result_checks::meshShape(m, "mesh.");

    if (!r_.frames) throw JsonTypeError("field_frames", "a list of field frames");
    out.fieldFrames = frames(*r_.frames, "field_frames", m, steps);
    // Without the key sectorFieldFrames is left as constructed. When it came, each sector's list
    // must hold one frame per step; the number of sectors is not checked.
    if (r_.sectors) {
      std::vector<std::vector<FieldFrame>> sectors;
      sectors.reserve(r_.sectors->size());
      for (std::size_t j = 0; j < r_.sectors->size(); ++j) {
        sectors.push_back(frames((*r_.sectors)[j], indexed("sector_field_frames", j), m, steps));
      }
      out.sectorFieldFrames = std::move(sectors);
    }

    result_checks::airgapLists(r_.airgapAngle, r_.airgapBr, r_.airgapBt);
    out.airgapAngleDeg = std::move(r_.airgapAngle);
    out.airgapBrT = std::move(r_.airgapBr);
    out.airgapBtT = std::move(r_.airgapBt);
    if (r_.parkGamma) out.parkGammaRad = *r_.parkGamma;
    return out;
  }

  const bool wholeAnswer_;
  const int maxDepth_;
  int depth_ = 0;
  std::vector<Level> stack_;
  std::string key_;
  bool failed_ = false;
  int frameLevel_ = -1;    // the open frame's place in the stack
  bool skipping_ = false;  // the open frame has a fault: the rest of it is read over
  bool depthError_ = false;
  std::string parseError_;
  std::optional<JsonTypeError> typeError_;
  ResultRead r_;
};

SimulationResult readResult(std::istream& in, bool wholeAnswer, int maxDepth) {
  ResultSax sax(wholeAnswer, maxDepth);
  bool parsed = false;
  try {
    // The last argument makes the parser refuse anything but whitespace after the root value. The
    // call returns false both when a callback stopped it and when the text was invalid; finish()
    // tells the two apart by what the callbacks noted.
    parsed = Json::sax_parse(in, &sax, Json::input_format_t::json, true);
  } catch (const Json::exception&) {
    // The reader reports every fault through the SAX calls; nothing else of
    // nlohmann's may pass for one of ours.
    throw JsonParseError("Not valid JSON");
  }
  return sax.finish(parsed);
}

}  // namespace

SimulationResult readResultAnswer(std::istream& in, int maxDepth) { return readResult(in, true, maxDepth); }

// Here the root is the result itself, so a key named result inside it is read over like any
// unknown key.
SimulationResult readSimulationResult(std::istream& in, int maxDepth) { return readResult(in, false, maxDepth); }

}  // namespace corvane
