#include "linking/entry_sort.h"

namespace skeindo {

namespace {

std::uint32_t g_bucket_starts[std::uint32_t{1} << kMaxBucketBits];

}  // namespace

std::uint32_t* EntryBuckets() { return g_bucket_starts; }

}  // namespace skeindo
