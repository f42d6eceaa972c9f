#pragma once
// The operating system the program runs on, as one text: its lower-case name, a blank, and its
// version ("linux 6.1.0-18-amd64"); "Unknown" stands in for a version that cannot be read.
#include <string>

namespace ludora::platform {

std::string os_text();

}  // namespace ludora::platform
