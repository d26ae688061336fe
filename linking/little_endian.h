// Little-endian loads and stores at any byte address. The shifts compile to
// single moves on little-endian machines and never assume alignment: frames
// start at any offset of the data file, and working records have strides
// such as 22 or 34.
#ifndef SKEINDO_LINKING_LITTLE_ENDIAN_H_
#define SKEINDO_LINKING_LITTLE_ENDIAN_H_

#include <cstdint>

namespace skeindo {

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) |
         (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_LITTLE_ENDIAN_H_
