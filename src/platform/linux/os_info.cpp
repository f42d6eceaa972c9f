/*
 * Reports the kernel's name, lowercased, and its release from uname, with "linux" or "Unknown" in
 * place of empty fields or a failed call.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

#include <cctype>

namespace ludora::platform {

std::string os_text() {
  utsname names{};
  if (::uname(&names) != 0) return "linux Unknown";
  std::string name = names.sysname[0] != '\0' ? names.sysname : "linux";
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string release = names.release[0] != '\0' ? names.release : "Unknown";
  return name + " " + release;
}

}  // namespace ludora::platform
