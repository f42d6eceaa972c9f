// Program entry: the logging filter for every process started from here, the removal of older
// copies left by a self-update, then the shell, which never returns.
#include "platform/process.h"
#include "shell/old_copies.h"
#include "shell/run.h"

int main() {
  (void)ludora::platform::set_environment("SPDLOG_LEVEL", "libpng=error");
  ludora::cleanup_old_versions();
  ludora::run();
}
