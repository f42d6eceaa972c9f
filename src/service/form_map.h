#pragma once
// The body map of a member command: the interface's `data` text (a JSON object) turned into
// member names and text values.
#include <map>
#include <string>
#include <string_view>

namespace ludora::service {

using FormMap = std::map<std::string, std::string>;

// Each member of the object as text: strings as they are, true/false, null as "", integers in
// plain digits, other numbers in their shortest form, arrays and objects as compact sorted JSON.
// Anything that is not one JSON object (nested at most 127 deep, blanks alone around it, a
// byte-order mark being no blank) gives
// the empty map; a name given twice keeps its later value.
FormMap json_to_form_map(std::string_view data);

}  // namespace ludora::service
