// The bounds test every reader of a mapped file makes before it touches a
// field: written so that no sum can overflow.
#ifndef SKEINDO_LINKING_FILE_RANGE_H_
#define SKEINDO_LINKING_FILE_RANGE_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// True when `length` bytes from `offset` lie inside a file of `size` bytes.
inline bool FitsInFile(std::uint32_t offset, std::size_t length,
                       std::size_t size) {
  return length <= size && offset <= size - length;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_FILE_RANGE_H_
