/*
 * Writes one failure line to standard error and ends the process with exit code 1.
 */
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ludora {

void stop_program(std::string_view message, std::string_view error) {
  std::string line(message);
  if (!error.empty()) {
    line += ": ";
    line += error;
  }
  line += '\n';
  // Pending standard output goes out first.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace ludora
