// hold_file DATA READY RELEASE [read]: opens DATA for reading and writing the
// way Skeindo opens a data file (with "read": for reading only, as a reader
// that shares reading only), creates the file READY, keeps DATA open until
// the file RELEASE exists (at most a minute), then closes it and ends.
// Exit status 0, or 1 when DATA could not be opened.
#include <cstdio>
#include <cstring>

#include "platform/file_handle.h"
#include "platform/os.h"

namespace {

bool Exists(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const bool read = argc == 5 && std::strcmp(argv[4], "read") == 0;
  skeindo::FileHandle data;
  if (skeindo::g_os.open_file(argv[1],
                              read ? skeindo::FileAccess::kRead
                                   : skeindo::FileAccess::kReadWrite,
                              &data.handle) != 0) {
    return 1;
  }
  std::FILE* ready = std::fopen(argv[2], "wb");
  if (ready != nullptr) std::fclose(ready);
  for (int waited = 0; waited < 60000 && !Exists(argv[3]); waited += 10) {
    skeindo::g_os.sleep_ms(10);
  }
  return 0;
}
