#pragma once
// The system's text for an error number, and the kind of failure it is.
#include <cerrno>
#include <string>
#include <system_error>

#include "common/result.h"

namespace ludora {

// Unlike strerror, safe on any thread.
inline std::string system_error_text(int code) { return std::generic_category().message(code); }

inline ErrorKind system_error_kind(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return ErrorKind::not_found;
    case EEXIST: return ErrorKind::exists;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case EROFS: return ErrorKind::refused;
    default: return ErrorKind::io;
  }
}

// The failure of a system call with error number code: prefix, then the system's text.
inline Error system_failure(int code, const std::string& prefix = {}) {
  return Error{prefix + system_error_text(code), system_error_kind(code)};
}

}  // namespace ludora
