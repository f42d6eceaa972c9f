// Versions: the build's semantic form, the manifests' dotted form, and their order.
#include "common/version.h"

#include <gtest/gtest.h>

namespace ludora {
namespace {

TEST(Version, ReadsTheSemanticFormOnly) {
  // Version holds the numbers, the pre-release identifiers split at dots, and the build metadata
  // as one unsplit string.
  EXPECT_EQ(parse_version("2.2.0", VersionForm::semantic).value(), (Version{{2, 2, 0}, {}, ""}));
  EXPECT_EQ(parse_version("2.10.0-beta.1+build.5", VersionForm::semantic).value(),
            (Version{{2, 10, 0}, {"beta", "1"}, "build.5"}));
  struct Case {
    const char* text;
    const char* error;
  };
  // Each failure has an exact message. Too few numbers runs out of input. A fourth number, a
  // leading zero, a prefix letter, a non-digit or an empty number is an invalid number. An empty
  // pre-release or build part, or an empty identifier between dots, gets its own message.
  const Case bad[] = {
      {"2.2", "unexpected end of input while parsing version"},
      {"", "unexpected end of input while parsing version"},
      {"2.2.0.1", "invalid version number"},
      {"02.2.0", "invalid version number"},
      {"v2.2.0", "invalid version number"},
      {"2.2.x", "invalid version number"},
      {"2..0", "invalid version number"},
      {"2.2.0-", "invalid pre-release"},
      {"2.2.0-a..b", "invalid pre-release"},
      {"2.2.0+", "invalid build metadata"},
  };
  for (const auto& c : bad) {
    auto parsed = parse_version(c.text, VersionForm::semantic);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

TEST(Version, TheDottedFormTakesAnyCountOfNumbersAndLeadingZeros) {
  // Any count of numbers is accepted, and leading zeros are dropped: 02.2 reads as {2, 2}.
  EXPECT_EQ(parse_version("3", VersionForm::dotted).value(), (Version{{3}, {}, ""}));
  EXPECT_EQ(parse_version("2.2.0.1", VersionForm::dotted).value(), (Version{{2, 2, 0, 1}, {}, ""}));
  EXPECT_EQ(parse_version("02.2", VersionForm::dotted).value(), (Version{{2, 2}, {}, ""}));
  // Still rejected: an empty number at either end, surrounding blanks, trailing path text, a
  // number of twenty nines, and a dangling - or +.
  for (const char* bad : {"", "2.", ".2", " 2.3.0", "2.3.0/../x", "99999999999999999999.0", "2.3.0-", "2.3.0+"}) {
    EXPECT_FALSE(parse_version(bad, VersionForm::dotted).ok()) << bad;
  }
}

TEST(Version, OrdersByPrecedence) {
  // Both sides go through the dotted parser, which also accepts the -pre and +build parts the list
  // below uses.
  auto order = [](const char* a, const char* b) {
    return compare_versions(parse_version(a, VersionForm::dotted).value(),
                            parse_version(b, VersionForm::dotted).value());
  };
  // Each one precedes the next.
  const char* ascending[] = {"1.0.0-1",          "1.0.0-a",    "1.0.0-alpha",  "1.0.0-alpha.1",
                             "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
                             "1.0.0-rc.1",       "1.0.0",      "1.0.1",        "1.2",
                             "1.10.0",           "2"};
  // Each adjacent pair is checked both ways. Numeric identifiers sort before alphanumeric ones and
  // compare by value (2 before 11). When all shared identifiers match, the shorter list comes
  // first. A pre-release sorts before its release, and release numbers compare as numbers (1.2
  // before 1.10.0).
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(order(ascending[i], ascending[i + 1]), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(order(ascending[i + 1], ascending[i]), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(order("2.2", "2.2.0.0"), 0);
  // Build metadata takes no part in ordering.
  EXPECT_EQ(order("2.2.0+build.1", "2.2.0+build.2"), 0);
  // Numeric pre-release identifiers compare by value, so a leading zero there changes nothing.
  EXPECT_EQ(order("1.0.0-beta.02", "1.0.0-beta.2"), 0);
}

}  // namespace
}  // namespace ludora
