#pragma once
// Per-user protection of secrets at rest: a value protected here unprotects only for the same
// user (under the same key) and only when not a single byte of it has changed.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

class Protector {
 public:
  // key_file holds the user's random key; it is created (readable by the user alone) when missing.
  explicit Protector(std::filesystem::path key_file);

  // Base64 text of the protected bytes of text; the empty text stays empty.
  Result<std::string> protect(std::string_view text) const;
  // The text that protect was given; an error for a value that does not unprotect.
  Result<std::string> unprotect(std::string_view protected_text) const;

 private:
  Result<std::string> key() const;
  std::filesystem::path key_file_;
};

// The key file of the current user, in a folder of its own beside the settings; a key at its
// former place beside config.dat is moved there first.
Result<std::filesystem::path> default_key_file();

Result<std::string> protect(std::string_view text);
Result<std::string> unprotect(std::string_view protected_text);

}  // namespace ludora::platform
