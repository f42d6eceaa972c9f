/*
 * Tests json_to_form_map, which turns a JSON object's members into a name-to-text map. Strings
 * keep their content, and null becomes empty. Other values become compact JSON text with object
 * keys sorted and numbers written by fixed rules. A repeated name keeps its later value. Anything
 * that is not one well-formed object is refused with an empty map, including a leading byte order
 * mark, trailing text or a number out of range, and so is nesting past 127 levels.
 */
#include "service/form_map.h"

#include <gtest/gtest.h>

namespace ludora::service {
namespace {

TEST(JsonToFormMap, TurnsEachMemberIntoText) {
  // The nested object's keys come out sorted, so z and a swap.
  auto map = json_to_form_map(R"({"a":"x","b":1,"c":true,"d":null,"e":1.5,"f":[1,"y"],"g":{"z":1,"a":2}})");
  EXPECT_EQ(map, (FormMap{{"a", "x"},
                          {"b", "1"},
                          {"c", "true"},
                          {"d", ""},
                          {"e", "1.5"},
                          {"f", R"([1,"y"])"},
                          {"g", R"({"a":2,"z":1})"}}));
}

TEST(JsonToFormMap, NumbersFollowTheTextRules) {
  struct Case {
    const char* json;
    const char* text;
  };
  // Floating values keep a ".0", and very small or very large ones switch to exponent form.
  // Integers stay exact up to the unsigned 64-bit maximum and down to the signed 64-bit minimum,
  // and one step beyond becomes floating.
  const Case cases[] = {
      {"3.0", "3.0"},
      {"100.0", "100.0"},
      {"12.5", "12.5"},
      {"1e21", "1e21"},
      {"1e-7", "1e-7"},
      {"0.0000001", "1e-7"},
      {"0.00001", "0.00001"},
      {"-2", "-2"},
      {"-0.0", "-0.0"},
      {"1E2", "100.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"[0.5,{\"b\":2e0,\"a\":-1}]", R"([0.5,{"a":-1,"b":2.0}])"},
  };
  for (const auto& c : cases) {
    auto map = json_to_form_map(std::string(R"({"n":)") + c.json + "}");
    EXPECT_EQ(map["n"], c.text) << c.json;
  }
}

TEST(JsonToFormMap, StringsKeepTheirContentAndNestedOnesAreEscaped) {
  auto map = json_to_form_map(R"({"s":"a\"b\\c\n中","t":["q\"\u0001"]})");
  EXPECT_EQ(map["s"], "a\"b\\c\n中");
  EXPECT_EQ(map["t"], R"(["q\"\u0001"])");
}

TEST(JsonToFormMap, ARepeatedNameKeepsTheLaterValue) {
  EXPECT_EQ(json_to_form_map(R"({"k":"first","k":"second"})"), (FormMap{{"k", "second"}}));
}

// A leading byte order mark, trailing text, a second object, a trailing comma and an overflowing
// number all give the empty map.
TEST(JsonToFormMap, UnusableInputGivesTheEmptyMap) {
  const char* cases[] = {
      "",
      "[1,2]",
      "\"text\"",
      "42",
      "not json",
      R"({"a":1} trailing)",
      R"({"a":1}{})",
      R"({"a":1,})",
      R"({"a":1e400})",
      "\xEF\xBB\xBF{\"a\":1}",
      " \xEF\xBB\xBF{\"a\":1}",
  };
  for (const char* c : cases) EXPECT_TRUE(json_to_form_map(c).empty()) << c;
  // Whitespace around the object is allowed.
  EXPECT_EQ(json_to_form_map(" \t\r\n{\"a\":1} \n"), (FormMap{{"a", "1"}}));
}

// nested(3) gives {"a":[[]]}: one object and two arrays.
std::string nested(int depth) {
  // depth levels in all: the outer object, then arrays.
  return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// 127 levels parse and 128 give the empty map, and the inner arrays come back as text.
TEST(JsonToFormMap, NestsAtMost127Levels) {
  auto deepest = json_to_form_map(nested(127));
  ASSERT_EQ(deepest.size(), 1u);
  EXPECT_EQ(deepest["a"], std::string(126, '[') + std::string(126, ']'));
  EXPECT_TRUE(json_to_form_map(nested(128)).empty());
  // Brackets inside strings are text, not nesting.
  EXPECT_EQ(json_to_form_map("{\"a\":\"" + std::string(200, '[') + "\"}").size(), 1u);
}

}  // namespace
}  // namespace ludora::service
