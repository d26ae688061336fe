// Test helper: writes to the file named by its argument the open descriptors
// above standard error that it inherited, e.g. "fds: 3 7\n", or "fds:\n" for
// none, or "unknown\n" where /proc/self/fd does not exist. The record file
// is opened only after the descriptors have been looked at.
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 120;
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string text;
  if (!fs::is_directory("/proc/self/fd", ec)) {
    text = "unknown\n";
  } else {
    text = "fds:";
    for (int fd = 3; fd < 1024; ++fd) {
      // lstat of the link opens nothing, so it adds no descriptor.
      if (fs::exists(fs::symlink_status("/proc/self/fd/" + std::to_string(fd),
                                        ec))) {
        text += " " + std::to_string(fd);
      }
    }
    text += "\n";
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 121;
  std::fputs(text.c_str(), out);
  std::fclose(out);
  return 0;
}
