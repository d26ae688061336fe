#include "linking/kludge_value.h"

#include <cstring>

namespace skeindo {

namespace {

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t'; }

// The end of a quoted address starting at value[at] (a '"'): just past the
// closing quote, or `length` when it has none. A doubled quote is a quote
// inside the address.
std::size_t QuotedEnd(const std::uint8_t* value, std::size_t at,
                      std::size_t length) {
  std::size_t i = at + 1;
  while (i < length) {
    if (value[i] == '"') {
      if (i + 1 < length && value[i + 1] == '"') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return length;
}

}  // namespace

std::size_t NormaliseKludgeValue(const std::uint8_t* value, std::size_t length,
                                 std::uint8_t* out) {
  if (length > kMaxKludgeValue) return 0;
  std::size_t begin = 0;
  std::size_t end = length;
  while (begin < end && IsBlank(value[begin])) ++begin;
  while (end > begin && IsBlank(value[end - 1])) --end;

  std::size_t size = 0;
  std::size_t last_field = 0;
  unsigned fields = 0;
  std::size_t at = begin;
  while (at < end) {
    if (fields > 0) out[size++] = ' ';
    last_field = size;
    std::size_t field_end = at;
    // Only the first field, the address, may be quoted.
    if (fields == 0 && value[at] == '"') field_end = QuotedEnd(value, at, end);
    while (field_end < end && !IsBlank(value[field_end])) ++field_end;
    std::memcpy(out + size, value + at, field_end - at);
    size += field_end - at;
    ++fields;
    at = field_end;
    while (at < end && IsBlank(value[at])) ++at;
  }
  if (fields >= 2) {
    for (std::size_t i = last_field; i < size; ++i) {
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = out[i] - 'A' + 'a';
    }
  }
  return size;
}

std::uint64_t KludgeValueHash(const std::uint8_t* value, std::size_t length) {
  std::uint8_t normal[kMaxKludgeValue];
  const std::size_t size = NormaliseKludgeValue(value, length, normal);
  if (size == 0) return 0;
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ normal[i]) * 0x100000001B3ull;
  }
  hash ^= hash >> 32;
  return hash == 0 ? 1 : hash;
}

bool SameKludgeValue(const std::uint8_t* a, std::size_t a_length,
                     const std::uint8_t* b, std::size_t b_length) {
  std::uint8_t normal_a[kMaxKludgeValue];
  std::uint8_t normal_b[kMaxKludgeValue];
  const std::size_t size_a = NormaliseKludgeValue(a, a_length, normal_a);
  const std::size_t size_b = NormaliseKludgeValue(b, b_length, normal_b);
  return size_a != 0 && size_a == size_b &&
         std::memcmp(normal_a, normal_b, size_a) == 0;
}

}  // namespace skeindo
