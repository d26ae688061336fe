// Opening a file that another program may hold for a moment.
#ifndef SKEINDO_PLATFORM_OPEN_WITH_RETRY_H_
#define SKEINDO_PLATFORM_OPEN_WITH_RETRY_H_

#include <cstdint>

#include "platform/file_handle.h"
#include "platform/os.h"

namespace skeindo {

constexpr int kOpenAttempts = 7;
constexpr std::uint32_t kOpenRetryWaitMs = 200;

// Opens an existing file into `file` (which must hold no handle) for
// sequential scan, sharing reading only. A sharing violation (32), lock
// violation (33) or "already exists" (183) is retried after a 200 ms wait, at
// most 7 attempts in all. Returns 0 on success, else the error code of the
// last attempt; `file` is left without a handle then.
[[nodiscard]] std::uint32_t OpenWithRetry(const char* path, FileAccess access,
                                          FileHandle* file);

// The same for one small file of a *.MSG folder (g_os.open_small_file).
[[nodiscard]] std::uint32_t OpenSmallWithRetry(const char* path,
                                               FileAccess access,
                                               FileHandle* file);

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_OPEN_WITH_RETRY_H_
