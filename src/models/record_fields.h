#pragma once
// How a design record is made from its field table. A record lists its fields
// once, one row per member in declaration order:
//
//   X(type, member, default, "json_key", Rule)
//
// and the table makes the record's members with their defaults
// (CORVANE_RECORD_MEMBER), its Changes record of one optional per member
// (CORVANE_RECORD_CHANGE), and in the record's source copyWith, fromJson and
// toJson (CORVANE_RECORD_FUNCTIONS), each going through the rows in table
// order. A default that holds a comma is written in parentheses. A row may
// carry more columns for a record's own use (the geometry's place in the
// file); these macros read over them.
//
// `Rule` says how the field meets JSON and copyWith. `Plain` reads and writes
// the member by the form of its type (below); a field with a rule of its own
// (a legacy key, a value written differently from the member, a stricter
// check) names a small struct beside its table, by hand, that derives from
// Plain and hides what differs. The stored files are the table's key order and
// these forms: a row moved or renamed changes what is written.
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "models/json.h"

namespace corvane::record_fields {

// The texts of an enumeration as files and requests carry them. Specialise
// beside the enumeration's records with
//   static const char* text(E);        // each value's text
//   static constexpr E all[] = {...};  // every value, the order a text is looked up in
template <typename E>
struct EnumTexts;

template <typename E>
concept TextEnum = std::is_enum_v<E> && requires(E e) {
  { EnumTexts<E>::text(e) } -> std::convertible_to<const char*>;
  EnumTexts<E>::all;
};

// --- The plain forms ---------------------------------------------------------------
// A missing or null key keeps `fallback` (the member's default); a value of the
// wrong kind fails with JsonTypeError naming the key (json.h's reading rules).
// An enumeration never fails: anything but one of its texts keeps `fallback`.

inline int readValue(const Json& obj, const char* key, int fallback) {
  return json_read::optionalInt(obj, key, fallback);
}
inline double readValue(const Json& obj, const char* key, double fallback) {
  return json_read::optionalDouble(obj, key, fallback);
}
inline bool readValue(const Json& obj, const char* key, bool fallback) {
  return json_read::optionalBool(obj, key, fallback);
}
inline std::string readValue(const Json& obj, const char* key, const std::string& fallback) {
  return json_read::optionalString(obj, key, fallback);
}
template <TextEnum E>
E readValue(const Json& obj, const char* key, E fallback) {
  if (const auto text = json_read::textOrNothing(obj, key)) {
    for (E e : EnumTexts<E>::all) {
      if (*text == EnumTexts<E>::text(e)) return e;
    }
  }
  return fallback;
}

inline Json jsonValue(int v) { return v; }
inline Json jsonValue(double v) { return v; }
inline Json jsonValue(bool v) { return v; }
inline Json jsonValue(const std::string& v) { return v; }
template <TextEnum E>
Json jsonValue(E v) {
  return EnumTexts<E>::text(v);
}

// --- Rules --------------------------------------------------------------------------
// read(record, member, obj, key) sets the member from the JSON object (the
// member holds its default on entry); write(record, member, obj, key) adds the
// field's keys to the object; apply(member, change) is copyWith's step.

struct Plain {
  template <typename R, typename T>
  static void read(R&, T& member, const Json& obj, const char* key) {
    member = readValue(obj, key, member);
  }
  template <typename R, typename T>
  static void write(const R&, const T& member, Json& obj, const char* key) {
    obj[key] = jsonValue(member);
  }
  template <typename T>
  static void apply(T& member, const std::optional<T>& change) {
    if (change) member = *change;
  }
};

// A key that must be present: missing or null fails like a value of the wrong
// kind.
struct Required : Plain {
  template <typename R>
  static void read(R&, double& member, const Json& obj, const char* key) {
    member = json_read::requiredDouble(obj, key);
  }
  template <typename R>
  static void read(R&, int& member, const Json& obj, const char* key) {
    member = json_read::requiredInt(obj, key);
  }
};

// An enumeration whose key, when present, must hold a text; a text it does not
// know still keeps the default.
struct CheckedText : Plain {
  template <typename R, TextEnum E>
  static void read(R&, E& member, const Json& obj, const char* key) {
    if (json_read::present(obj, key) && !obj.at(key).is_string()) throw JsonTypeError(key, "a text");
    member = readValue(obj, key, member);
  }
};

// --- Hashing ------------------------------------------------------------------------
// Equal members hash alike: -0.0 folds onto 0.0.

inline std::size_t hashValue(double v) { return std::hash<double>{}(v == 0.0 ? 0.0 : v); }
inline std::size_t hashValue(int v) { return std::hash<int>{}(v); }
template <typename E>
requires std::is_enum_v<E> std::size_t hashValue(E v) { return static_cast<std::size_t>(v); }
inline void hashCombine(std::size_t& seed, std::size_t h) {
  seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace corvane::record_fields

// --- What a table makes -----------------------------------------------------------------

// In the record: `type member = default;`
#define CORVANE_RECORD_MEMBER(type, member, init, key, rule, ...) type member = init;
// In the Changes record: an empty optional keeps the member.
#define CORVANE_RECORD_CHANGE(type, member, init, key, rule, ...) std::optional<type> member{};
// One more for each row: `0 FIELDS(CORVANE_RECORD_COUNT)` is the field count.
#define CORVANE_RECORD_COUNT(...) +1

// The steps of the functions below, one row each; they name the record `r`,
// the changes `c`, the JSON read `json` and the JSON written `j`.
#define CORVANE_RECORD_APPLY(type, member, init, key, rule, ...) rule::apply(r.member, c.member);
#define CORVANE_RECORD_READ(type, member, init, key, rule, ...) rule::read(r, r.member, json, key);
#define CORVANE_RECORD_WRITE(type, member, init, key, rule, ...) rule::write(*this, member, j, key);
#define CORVANE_RECORD_HASH(type, member, init, key, rule, ...) \
  ::corvane::record_fields::hashCombine(h, ::corvane::record_fields::hashValue(member));

// copyWith and fromJson of `Record` from its table; `what` names the record
// in the error when the JSON is no object.
#define CORVANE_RECORD_COPY_AND_READ(Record, FIELDS, what)  \
  Record Record::copyWith(const Record##Changes& c) const { \
    Record r = *this;                                       \
    FIELDS(CORVANE_RECORD_APPLY)                            \
    return r;                                               \
  }                                                         \
  Record Record::fromJson(const Json& json) {               \
    ::corvane::json_read::object(json, what);               \
    Record r;                                               \
    FIELDS(CORVANE_RECORD_READ)                             \
    return r;                                               \
  }

// The above and toJson, the keys in table order.
#define CORVANE_RECORD_FUNCTIONS(Record, FIELDS, what) \
  CORVANE_RECORD_COPY_AND_READ(Record, FIELDS, what)   \
  Json Record::toJson() const {                        \
    Json j = Json::object();                           \
    FIELDS(CORVANE_RECORD_WRITE)                       \
    return j;                                          \
  }
