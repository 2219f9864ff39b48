#pragma once
// JSON values of the design model: ordered objects (key order is part of every
// file and payload the system writes), the typed readers that the records'
// fromJson use, and the writer that produces our number text.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

using Json = nlohmann::ordered_json;

// A JSON value of the wrong kind (or a required key that is missing). The
// message names the key so that the user can find the fault in the file.
class JsonTypeError : public std::runtime_error {
 public:
  JsonTypeError(const std::string& key, const std::string& expected);
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// Text that is not JSON, or JSON nested deeper than a reader takes. The
// message is plain ("Not valid JSON (at byte 17)") and never quotes the text,
// which may come from anywhere (an HTML page, a binary file).
class JsonParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// JSON nested deeper than the reader's limit.
class JsonDepthError : public JsonParseError {
 public:
  explicit JsonDepthError(int maxDepth);
};

// The nesting every reader of outside JSON accepts (answers, project files):
// far beyond any record of the model, and shallow enough that no copy, text
// form or comparison of a parsed value recurses deeply.
inline constexpr int kMaxJsonDepth = 64;

// Parses UTF-8 JSON text. Nesting deeper than `maxDepth` is refused before
// anything is built (one pass over the text, no recursion), so a hostile text
// costs no more memory than its own bytes; text that is not JSON, invalid
// UTF-8 in a string included, fails with JsonParseError.
Json parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// Reading rules shared by every record:
//  - a missing or null optional key takes the default;
//  - a required key that is missing or null fails;
//  - a real field accepts any JSON number, an integer field only a JSON
//    integer that fits a 32-bit int; a bool field only true or false;
//  - a value of the wrong kind fails with JsonTypeError naming the key.
namespace json_read {

// `value` itself must be an object; `what` names it in the error.
const Json& object(const Json& value, const std::string& what);

// True when `obj` holds `key` with a non-null value.
bool present(const Json& obj, const char* key);

double requiredDouble(const Json& obj, const char* key);
double optionalDouble(const Json& obj, const char* key, double fallback);
int requiredInt(const Json& obj, const char* key);
int optionalInt(const Json& obj, const char* key, int fallback);
bool optionalBool(const Json& obj, const char* key, bool fallback);
std::string optionalString(const Json& obj, const char* key, const std::string& fallback);

// The text under `key`, or nothing when it is absent or not text (the rule of
// the enumerations, which never fail).
std::optional<std::string> textOrNothing(const Json& obj, const char* key);

// A number converted to double / a JSON integer converted to int; `key` names
// the value in the error.
double asDouble(const Json& value, const std::string& key);
int asInt(const Json& value, const std::string& key);

}  // namespace json_read

// How `writeJson` lays out its text.
enum class JsonLayout {
  indented,  // two-space indent, "key": value, one item per line, [] and {} when empty
  compact,   // no whitespace at all
};

// The JSON text of `value`: integers as integers, reals in the shortest
// round-trip form that keeps a fraction or exponent (formatShortest), texts
// escaped as JSON requires (non-ASCII kept as UTF-8). Non-finite reals are
// written as null since JSON has no text for them.
std::string writeJson(const Json& value, JsonLayout layout = JsonLayout::indented);

}  // namespace corvane
