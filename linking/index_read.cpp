#include "linking/index_read.h"

namespace skeindo {

namespace {

// Pieces of the index read per call: a size the read call can take.
constexpr std::size_t kIndexReadPiece = std::size_t{1} << 30;

}  // namespace

bool ReadIndexBytes(OsHandle file, std::uint8_t* place, std::size_t bytes) {
  std::size_t want = bytes;
  while (want > 0) {
    const std::size_t piece = want < kIndexReadPiece ? want : kIndexReadPiece;
    std::uint32_t got = 0;
    if (!g_os.read_file(file, place, static_cast<std::uint32_t>(piece), &got) ||
        got == 0 || got > piece) {
      return false;
    }
    place += got;
    want -= got;
  }
  return true;
}

}  // namespace skeindo
