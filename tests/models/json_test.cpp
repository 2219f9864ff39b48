/*
 * Checks JSON text in both directions: the writer's two layouts, the typed readers that turn a
 * member into an int, double, bool or string, and the parser's refusals. The writer cases compare
 * whole strings, so key order, spacing and number form are pinned together, and one case parses
 * written text back to an equal value. The reader cases require a JsonTypeError that carries the
 * offending key. The parser cases keep a text nested too deeply, JsonDepthError, apart from one
 * that is not JSON, JsonParseError.
 */
#include "models/json.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(JsonWriter, IndentedLayoutKeepsOrderAndKinds) {
  Json j = Json::object();
  // The keys go in out of alphabetical order, so the expected text holds only while members keep
  // insertion order. 24 and 24.0 differ in kind, and the text has to show it.
  j["zeta"] = 24;
  j["alpha"] = 24.0;
  j["tiny"] = 1e-7;
  j["neg_zero"] = -0.0;
  j["flag"] = true;
  j["none"] = nullptr;
  j["list"] = Json::array({1, 2.5, "x"});
  j["empty_list"] = Json::array();
  j["empty_obj"] = Json::object();
  j["nested"] = Json::object({{"k", "v\"q\n"}});
  const std::string expected =
      "{\n"
      "  \"zeta\": 24,\n"
      "  \"alpha\": 24.0,\n"
      "  \"tiny\": 1e-7,\n"
      "  \"neg_zero\": -0.0,\n"
      "  \"flag\": true,\n"
      "  \"none\": null,\n"
      "  \"list\": [\n"
      "    1,\n"
      "    2.5,\n"
      "    \"x\"\n"
      "  ],\n"
      "  \"empty_list\": [],\n"
      "  \"empty_obj\": {},\n"
      "  \"nested\": {\n"
      "    \"k\": \"v\\\"q\\n\"\n"
      "  }\n"
      "}";
  EXPECT_EQ(writeJson(j), expected);
}

TEST(JsonWriter, CompactLayoutAndSpecialValues) {
  Json j = Json::object();
  // Exponent form begins at 1e21, 1000000.0 stays plain with its .0, and NaN, which JSON cannot
  // express, becomes null.
  j["a"] = Json::array({1e21, 1000000.0, std::numeric_limits<double>::quiet_NaN()});
  j["b"] = "\u00D8 \u2265";
  // This is 2^64 - 1, beyond the signed range, so it survives only if the unsigned kind is kept.
  j["c"] = static_cast<std::uint64_t>(18446744073709551615ULL);
  j["d"] = -7;
  EXPECT_EQ(writeJson(j, JsonLayout::compact),
            "{\"a\":[1e+21,1000000.0,null],\"b\":\"\u00D8 \u2265\",\"c\":18446744073709551615,\"d\":-7}");
}

TEST(JsonWriter, WrittenTextParsesBackToTheSameValue) {
  Json j = Json::parse(R"({"x": 1.5e-300, "y": [0.1, 2, -3.25e+100], "z": {"w": 123456789012}})");
  const Json back = Json::parse(writeJson(j));
  EXPECT_EQ(back, j);
  // Equality alone would not show a 2 that came back as 2.0, since the library compares numbers of
  // different kinds by value.
  EXPECT_TRUE(back["y"][1].is_number_integer());
  EXPECT_TRUE(back["y"][0].is_number_float());
}

TEST(JsonRead, KindsAreCheckedAndNamed) {
  const Json obj = Json::parse(R"({"i": 24, "f": 24.0, "s": "t", "b": true, "n": null,
                                   "big": 4294967296, "neg": -5})");
  using namespace json_read;
  EXPECT_EQ(requiredInt(obj, "i"), 24);
  EXPECT_EQ(requiredInt(obj, "neg"), -5);
  EXPECT_DOUBLE_EQ(requiredDouble(obj, "i"), 24.0);      // real fields take integers
  EXPECT_DOUBLE_EQ(optionalDouble(obj, "n", 7.0), 7.0);  // null takes the default
  EXPECT_EQ(optionalInt(obj, "missing", 3), 3);
  EXPECT_TRUE(optionalBool(obj, "b", false));

  struct Bad {
    const char* key;
    std::function<void()> read;
  };
  const Bad bad[] = {
      {"f", [&] { requiredInt(obj, "f"); }},  // 24.0 is not an integer
      {"s", [&] { requiredDouble(obj, "s"); }},
      {"n", [&] { requiredDouble(obj, "n"); }},  // required and null
      {"missing", [&] { requiredInt(obj, "missing"); }},
      {"big", [&] { requiredInt(obj, "big"); }},  // does not fit an int
      {"i", [&] { optionalBool(obj, "i", true); }},
      {"b", [&] { optionalString(obj, "b", ""); }},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.key);
    try {
      c.read();
      ADD_FAILURE() << "no error";
    } catch (const JsonTypeError& e) {
      EXPECT_EQ(e.key(), c.key);
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos);
    }
  }
  EXPECT_THROW(object(Json::array(), "geometry"), JsonTypeError);
}

// Outside text: the nesting limit holds before anything is built, brackets in
// strings do not count, and a text that is not JSON gets a plain message that
// never quotes the text.
TEST(JsonParser, HostileTexts) {
  // With the default limit 64 levels pass and 65 do not. The outermost array holds one element,
  // hence size 1.
  const std::string deep64 = std::string(64, '[') + std::string(64, ']');
  EXPECT_EQ(parseJson(deep64).size(), 1u);
  EXPECT_THROW(parseJson(std::string(65, '[') + std::string(65, ']')), JsonDepthError);
  EXPECT_EQ(parseJson("[1]", 1).size(), 1u);
  EXPECT_THROW(parseJson("[[1]]", 1), JsonDepthError);
  // Twenty million levels: refused in one pass, nothing allocated per level.
  EXPECT_THROW(parseJson(std::string(20'000'000, '[')), JsonDepthError);
  // The brackets, an escaped quote and two braces all lie inside one string. The escape reads back
  // as one character: 1000 + 1 + 2 = 1003.
  const std::string quoted = "{\"a\": \"" + std::string(1000, '[') + "\\\"{{\"}";
  EXPECT_EQ(parseJson(quoted)["a"].get<std::string>().size(), 1003u);

  struct Bad {
    const char* name;
    std::string text;
  };
  // The binary row passes its length because a C string would end at the leading zero byte.
  const Bad bad[] = {
      {"html page", "<html><body>502 Bad Gateway</body></html>"},
      {"empty", ""},
      {"truncated object", R"({"geometry": {"slots": 24)"},
      {"truncated string", R"({"name": "half)"},
      {"trailing garbage", "{} x"},
      {"invalid UTF-8", "[\"caf\xe9\"]"},
      {"closing more than opened", "]]]]"},
      {"binary", std::string("\x00\x01\xff\xfe", 4)},
      {"number out of range", "[1e400]"},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.name);
    try {
      parseJson(c.text);
      ADD_FAILURE() << "no error";
    } catch (const JsonDepthError&) {
      // Handlers are tried in order, so a depth error lands here whatever its relation to
      // JsonParseError.
      ADD_FAILURE() << "not a depth error";
    } catch (const JsonParseError& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // check.
      EXPECT_EQ(message.rfind("Not valid JSON (", 0), 0u) << message;
      EXPECT_EQ(message.find("html"), std::string::npos) << message;
      EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace corvane
