/*
 * Checks the JSON writer by comparing exact output text: number formatting, sorted compact objects
 * and string escaping. The number cases are also parsed back with strtod to show each text returns
 * the same double. write_sorted is checked to apply format_double's rule for non-finite values and
 * to sort keys at every level.
 */
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace ludora::json {
namespace {

TEST(FormatDouble, WritesTheShortestRoundTripInEveryLayout) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers keep a trailing .0. 1e15 stays plain while 1e16 and 1e21 switch to exponent
  // form. At the small end, 0.00001 and 0.0001 stay plain while 1e-7 and 1.5e-7 use exponents.
  const Case cases[] = {
      {3.0, "3.0"},
      {100.0, "100.0"},
      {12.5, "12.5"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1e21, "1e21"},
      {1e-7, "1e-7"},
      {0.0000001, "1e-7"},
      {0.00001, "0.00001"},
      {0.001234, "0.001234"},
      {0.0001, "0.0001"},
      {1.5e-7, "1.5e-7"},
      {-2.0, "-2.0"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1234567890123456.0, "1234567890123456.0"},
      {123456789012345.67, "123456789012345.67"},
      {12345678901234567890.0, "1.2345678901234567e19"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
  // Equality here is exact, so strtod of the written text must give back the same double. -0.0
  // compares equal to 0.0, so only the first loop checks that sign.
  for (const auto& c : cases) EXPECT_EQ(std::strtod(format_double(c.value).c_str(), nullptr), c.value) << c.text;
}

TEST(FormatDouble, NonFiniteValuesAreNull) {
  // NaN compares unequal to everything, so the value is streamed only as a label. Both signs of
  // each non-finite value are covered.
  for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(format_double(value), "null") << value;
  }
  // Inside an object, a non-finite member is written as null and its key stays.
  EXPECT_EQ(write_sorted(nlohmann::json{{"a", std::numeric_limits<double>::infinity()}, {"b", 1.5}}),
            R"({"a":null,"b":1.5})");
}

TEST(WriteSorted, IsCompactSortedAndEscaped) {
  // 'A' sorts before 'b' and 'é' after 'z', which matches ordering by UTF-8 bytes. Control
  // characters come back escaped, while non-ASCII text is written as raw UTF-8.
  auto value = nlohmann::json::parse(R"({"z":[1,-2,2.5,true,null],"a":{"b":"x\"y","A":"\u001f\n\t"},"\u00e9":"中"})");
  EXPECT_EQ(write_sorted(value), R"({"a":{"A":"\u001f\n\t","b":"x\"y"},"z":[1,-2,2.5,true,null],"é":"中"})");
}

TEST(AppendString, EscapesControlsAndRepairsBadUtf8) {
  std::string out;
  append_string(out, std::string("\b\f\x01\x7f/\xff", 6));
  EXPECT_EQ(out, "\"\\b\\f\\u0001\x7f/\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace ludora::json
