// What the area fuzz targets set up alike around the linker: working memory
// capped as on a machine short of memory, a link length picked by the input,
// and the mapped file as plain memory.
#ifndef SKEINDO_TESTS_FUZZ_LINK_SETUP_H_
#define SKEINDO_TESTS_FUZZ_LINK_SETUP_H_

#include <cstddef>
#include <cstdint>

#include "platform/os.h"

namespace skeindo {
namespace fuzz {

// Working memory beyond this is refused, as by a machine short of memory.
constexpr std::size_t kLinkMemoryLimit = 32u << 20;

// Makes every block of the link buffer come from malloc, and a block of more
// than kLinkMemoryLimit bytes fail; called from LLVMFuzzerInitialize.
void LimitLinkMemory();

// The link length bits 0-2 of `flags` pick: the usual 15, the shortest
// ones, one past 15, a long one and 5.
int LinkLengthOf(std::uint8_t flags);

// Runs fn straight away, for g_os.guard_memory_faults: the mapped file is a
// heap block here, and no fault can interrupt.
GuardResult Unguarded(void (*fn)(void*), void* context);

}  // namespace fuzz
}  // namespace skeindo

#endif  // SKEINDO_TESTS_FUZZ_LINK_SETUP_H_
