// Little-endian loads and stores at any byte address, never assuming
// alignment: frames start at any offset of the data file, and working records
// have strides such as 22 or 34. On little-endian hosts they are plain
// memcpy, which compilers turn into single moves (byte-wise shifts are not
// always merged, stores in particular); elsewhere the bytes are put together
// one by one.
#ifndef SKEINDO_LINKING_LITTLE_ENDIAN_H_
#define SKEINDO_LINKING_LITTLE_ENDIAN_H_

#include <cstdint>
#include <cstring>

namespace skeindo {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndianHost = true;
#else
constexpr bool kLittleEndianHost = false;
#endif

inline std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline void StoreLe16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  if (kLittleEndianHost) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  return static_cast<std::uint32_t>(p[0]) |
         (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

// One 4-byte store on every host and at every optimisation level: a link
// field written through the mapping is never left half-written when the
// process is killed between two instructions; it holds its old value or its
// new one. (Byte-wise stores could be cut between any two.)
inline void StoreLe32(std::uint8_t* p, std::uint32_t value) {
  if (kLittleEndianHost) {
    std::memcpy(p, &value, sizeof value);
    return;
  }
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 24)};
  std::memcpy(p, bytes, sizeof bytes);
}

inline std::uint64_t LoadLe64(const std::uint8_t* p) {
  if (kLittleEndianHost) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  return std::uint64_t{LoadLe32(p)} | (std::uint64_t{LoadLe32(p + 4)} << 32);
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_LITTLE_ENDIAN_H_
