/*
 * Turns text into Json trees, reads typed values out of them and writes them back as text.
 * parseJson scans the brackets first and hands the text to nlohmann only when the nesting fits,
 * turning the library's exceptions into JsonParseError. The json_read functions then take values
 * from an object by key: the required and optional readers ask present first, and the numeric ones
 * leave the kind and range checks to asDouble and asInt. writeJson goes the other way through the
 * recursive writeValue, which appends to one shared string.
 */
#include "models/json.h"

#include <cmath>
#include <limits>

#include "models/number_text.h"

namespace corvane {

JsonTypeError::JsonTypeError(const std::string& key, const std::string& expected)
    : std::runtime_error("Type error: \"" + key + "\" must be " + expected), key_(key) {}

JsonDepthError::JsonDepthError(int maxDepth)
    : JsonParseError("Nested deeper than " + std::to_string(maxDepth) + " levels") {}

Json parseJson(std::string_view text, int maxDepth) {
  // Bracket depth outside strings.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Steps over the escaped character: in "a\"[" the inner quote must not end the string, or
        // the bracket after it would be counted.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The count is raised before the test, so a limit of 64 admits 64 open brackets and the 65th
      // throws.
      if (++depth > maxDepth) throw JsonDepthError(maxDepth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // parse_error derives from exception, so its handler has to come first or the byte position
  // would be lost.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // nlohmann's own text quotes what it last read: keep only the place.
    throw JsonParseError("Not valid JSON (at byte " + std::to_string(e.byte) + ")");
  } catch (const Json::exception&) {
    // A number beyond the range of a double (1e400).
    throw JsonParseError("Not valid JSON (a number out of range)");
  }
}

namespace json_read {

const Json& object(const Json& value, const std::string& what) {
  if (!value.is_object()) throw JsonTypeError(what, "a JSON object");
  return value;
}

// find gives end() on a value that is not an object, so such a value reads as having no keys at
// all.
bool present(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && !it->is_null();
}

double asDouble(const Json& value, const std::string& key) {
  if (!value.is_number()) throw JsonTypeError(key, "a number");
  return value.get<double>();
}

// The unsigned test comes first because is_number_integer is also true for unsigned values, and a
// huge one read as int64 would wrap: 18446744073709551615 would become -1 and pass the range
// check. 2147483647 is accepted, 2147483648 is not, and 2.0 is stored as a float and so ends at
// the last throw.
int asInt(const Json& value, const std::string& key) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      throw JsonTypeError(key, "an integer within the 32-bit range");
    }
    return static_cast<int>(u);
  }
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      throw JsonTypeError(key, "an integer within the 32-bit range");
    }
    return static_cast<int>(i);
  }
  throw JsonTypeError(key, "an integer");
}

double requiredDouble(const Json& obj, const char* key) {
  if (!present(obj, key)) throw JsonTypeError(key, "a number");
  return asDouble(obj.at(key), key);
}

double optionalDouble(const Json& obj, const char* key, double fallback) {
  // The fallback covers only a missing or null key; a text such as "5" still throws from asDouble.
  return present(obj, key) ? asDouble(obj.at(key), key) : fallback;
}

int requiredInt(const Json& obj, const char* key) {
  if (!present(obj, key)) throw JsonTypeError(key, "an integer");
  return asInt(obj.at(key), key);
}

int optionalInt(const Json& obj, const char* key, int fallback) {
  return present(obj, key) ? asInt(obj.at(key), key) : fallback;
}

bool optionalBool(const Json& obj, const char* key, bool fallback) {
  if (!present(obj, key)) return fallback;
  const Json& v = obj.at(key);
  if (!v.is_boolean()) throw JsonTypeError(key, "true or false");
  return v.get<bool>();
}

std::string optionalString(const Json& obj, const char* key, const std::string& fallback) {
  if (!present(obj, key)) return fallback;
  const Json& v = obj.at(key);
  if (!v.is_string()) throw JsonTypeError(key, "a text");
  return v.get<std::string>();
}

std::optional<std::string> textOrNothing(const Json& obj, const char* key) {
  auto it = obj.find(key);
  // Null is not a string either, so this one test covers it. A number gives nothing here, where
  // optionalString would throw.
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace json_read

namespace {

void writeString(std::string& out, const std::string& s) {
  // nlohmann's string escaping is standard JSON; replace invalid UTF-8 rather
  // than throwing, so a text of unknown origin can always be written.
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends v to out and calls itself for nested values. depth is the level of v itself, so members
// are indented at depth + 1 and the closing bracket at depth.
void writeValue(std::string& out, const Json& v, JsonLayout layout, int depth) {
  const bool indented = layout == JsonLayout::indented;
  // Does nothing in the compact layout, which lets both layouts share the code below; at level 2
  // it writes a line break and four spaces.
  auto newline = [&](int d) {
    if (!indented) return;
    out.push_back('\n');
    out.append(static_cast<size_t>(2 * d), ' ');
  };
  switch (v.type()) {
    case Json::value_t::object: {
      // Without this early return the indented layout would put a line break between the two
      // braces.
      if (v.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        // The comma goes before each member but the first, so none trails the last one.
        if (!first) out.push_back(',');
        first = false;
        newline(depth + 1);
        writeString(out, it.key());
        out += indented ? ": " : ":";
        writeValue(out, it.value(), layout, depth + 1);
      }
      newline(depth);
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        newline(depth + 1);
        writeValue(out, item, layout, depth + 1);
      }
      newline(depth);
      out.push_back(']');
      return;
    }
    case Json::value_t::string:
      writeString(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    // Integers stay out of the double path, which could not hold all digits of a large 64-bit
    // value.
    case Json::value_t::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      return;
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      out += std::isfinite(d) ? formatShortest(d) : "null";
      return;
    }
    // These kinds have no JSON text of their own. The switch lists the kinds without a default, so
    // a compiler can warn about one that is not handled.
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
      out += "null";
      return;
  }
}

}  // namespace

std::string writeJson(const Json& value, JsonLayout layout) {
  std::string out;
  // Level 0 puts the outermost closing bracket in the first column; no line break follows it.
  writeValue(out, value, layout, 0);
  return out;
}

}  // namespace corvane
