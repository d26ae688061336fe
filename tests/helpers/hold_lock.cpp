// Test helper: opens a file for reading and writing the way Skeindo opens a
// data file (through the platform layer, so the same lock or sharing mode),
// creates the file named by its second argument to say that it holds the
// file, waits until the file named by its third argument exists, then holds
// on for the milliseconds given by its fourth argument before it lets go.
// Gives up waiting after 60 seconds. Exit status 0, or 1 when the file cannot
// be opened.
//
//   hold_lock <file> <ready-marker> <wait-for> <hold-ms>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/file_handle.h"
#include "platform/os.h"

namespace {

// Looked up without opening it: the file waited for may be the log, which
// Skeindo must be able to open for appending meanwhile.
bool Exists(const char* path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

int main(int argc, char** argv) {
  using skeindo::g_os;
  if (argc < 5) return 120;
  skeindo::FileHandle held;
  if (g_os.open_file(argv[1], skeindo::FileAccess::kReadWrite, &held.handle) !=
      0) {
    return 1;
  }
  std::ofstream(argv[2]) << "held\n";
  constexpr std::uint32_t kPollMs = 10;
  for (std::uint32_t waited = 0; !Exists(argv[3]) && waited < 60000;
       waited += kPollMs) {
    g_os.sleep_ms(kPollMs);
  }
  g_os.sleep_ms(static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
  return 0;
}
