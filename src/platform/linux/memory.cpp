/*
 * Gives free heap memory back to the system through glibc's malloc_trim.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace ludora::platform {

void release_free_memory() { malloc_trim(0); }

}  // namespace ludora::platform
