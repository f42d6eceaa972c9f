#include "common/log.h"

#include "shell/logger.h"

namespace ludora::log {

void write(Level level, std::string_view target, std::string_view message) {
  logging::write_record(level, target, message);
}

}  // namespace ludora::log
