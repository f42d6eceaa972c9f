#pragma once
// Versions: the build's own "MAJOR.MINOR.PATCH[-PRE][+BUILD]" and the looser dotted forms that
// update manifests carry, read by one grammar and ordered by precedence.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ludora {

struct Version {
  std::vector<std::uint64_t> numbers;
  std::vector<std::string> pre_release;  // its dot-separated identifiers
  std::string build;
  bool operator==(const Version&) const = default;
};

enum class VersionForm {
  semantic,  // exactly three numbers, none with a leading zero
  dotted     // one or more numbers
};

// An error for anything that is not a version of that form.
Result<Version> parse_version(std::string_view text, VersionForm form);

// Negative, zero or positive as a precedes, equals or follows b: numbers as numbers (a missing
// one counts as 0), a pre-release before its release, numeric identifiers as numbers and before
// alphanumeric ones, a shorter set of identifiers first. Build metadata does not count.
int compare_versions(const Version& a, const Version& b);

}  // namespace ludora
