#include "tools/jam_format.h"

#include <array>

namespace skeindo {
namespace jam {

namespace {

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[i] = c;
  }
  return table;
}

}  // namespace

std::string FileName(const std::string& base, JamFile file, bool lower_case) {
  static const char* const kUpper[] = {".JHR", ".JDT", ".JDX", ".JLR"};
  static const char* const kLower[] = {".jhr", ".jdt", ".jdx", ".jlr"};
  const auto which = static_cast<std::size_t>(file);
  return base + (lower_case ? kLower[which] : kUpper[which]);
}

std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    // Only A-Z fold: the names are compared as the format's programs do,
    // without a locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

}  // namespace jam
}  // namespace skeindo
