#pragma once
// How deep a JSON text nests, read without parsing: a guard in front of the JSON reader, whose
// values copy, compare and write themselves recursively.
#include <string_view>

namespace ludora {

// True when the arrays and objects of text nest no deeper than limit levels; brackets inside
// strings do not count. The text need not be valid JSON.
bool json_depth_within(std::string_view text, int limit);

}  // namespace ludora
