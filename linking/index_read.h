// Reading an area's index file, whole, into the link buffer.
#ifndef SKEINDO_LINKING_INDEX_READ_H_
#define SKEINDO_LINKING_INDEX_READ_H_

#include <cstddef>
#include <cstdint>

#include "platform/os.h"

namespace skeindo {

// Reads `bytes` bytes from the current position of the open file into
// `place`, in as many calls as it takes. False when a read fails or the file
// ends first (a writer may have cut it short).
[[nodiscard]] bool ReadIndexBytes(OsHandle file, std::uint8_t* place,
                                  std::size_t bytes);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_INDEX_READ_H_
