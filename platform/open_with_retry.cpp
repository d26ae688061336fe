#include "platform/open_with_retry.h"

namespace skeindo {

namespace {

bool IsTransient(std::uint32_t code) {
  return code == kErrorSharingViolation || code == kErrorLockViolation ||
         code == kErrorAlreadyExists;
}

using OpenCall = std::uint32_t (*)(const char*, FileAccess, OsHandle*);

std::uint32_t Retry(OpenCall open, const char* path, FileAccess access,
                    FileHandle* file) {
  std::uint32_t code = 0;
  for (int attempt = 1;; ++attempt) {
    OsHandle handle = kInvalidHandle;
    code = open(path, access, &handle);
    if (code == 0) {
      file->handle = handle;
      return 0;
    }
    if (!IsTransient(code) || attempt == kOpenAttempts) return code;
    g_os.sleep_ms(kOpenRetryWaitMs);
  }
}

}  // namespace

std::uint32_t OpenWithRetry(const char* path, FileAccess access,
                            FileHandle* file) {
  return Retry(g_os.open_file, path, access, file);
}

std::uint32_t OpenSmallWithRetry(const char* path, FileAccess access,
                                 FileHandle* file) {
  return Retry(g_os.open_small_file, path, access, file);
}

}  // namespace skeindo
