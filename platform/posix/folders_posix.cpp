// Listing a folder over opendir/readdir.
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_calls.h"

namespace skeindo {
namespace posix {

std::uint32_t ListFolder(const char* path,
                         void (*each)(void* context, const char* name),
                         void* context) {
  DIR* folder = ::opendir(path);
  if (folder == nullptr) return static_cast<std::uint32_t>(errno);
  std::uint32_t code = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      code = static_cast<std::uint32_t>(errno);
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    each(context, name);
  }
  ::closedir(folder);
  return code;
}

}  // namespace posix
}  // namespace skeindo
