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
  while (length > 0 && IsBlank(value[length - 1])) --length;
  std::size_t i = 0;
  while (i < length && IsBlank(value[i])) ++i;
  std::size_t size = 0;
  std::size_t last_field = 0;
  unsigned fields = 0;
  // Only the first field, the address, may be quoted; its blanks are kept.
  if (i < length && value[i] == '"') {
    const std::size_t quoted_end = QuotedEnd(value, i, length);
    while (i < quoted_end) out[size++] = value[i++];
    fields = 1;
  }
  // One pass: a blank run is written as one space when a field follows it.
  bool blank_run = false;
  for (; i < length; ++i) {
    const std::uint8_t c = value[i];
    if (IsBlank(c)) {
      blank_run = true;
      continue;
    }
    if (blank_run || fields == 0) {
      if (fields > 0) out[size++] = ' ';
      last_field = size;
      ++fields;
      blank_run = false;
    }
    out[size++] = c;
  }
  if (fields >= 2) {
    for (std::size_t k = last_field; k < size; ++k) {
      if (out[k] >= 'A' && out[k] <= 'Z') out[k] = out[k] - 'A' + 'a';
    }
  }
  return size;
}

void KludgeValueHashes(const std::uint8_t* value, std::size_t length,
                       std::uint64_t* hash, std::uint32_t* check) {
  // Room for the value and zeros up to a whole 8-byte word.
  std::uint8_t normal[kMaxKludgeValue + 8];
  const std::size_t size = NormaliseKludgeValue(value, length, normal);
  if (size == 0) {
    *hash = 0;
    *check = 0;
    return;
  }
  std::memset(normal + size, 0, 8);
  // Two multiply-xorshift hashes with different constants, a word at a time.
  std::uint64_t h = 0xCBF29CE484222325ull ^ size;
  std::uint64_t c = 0x2545F4914F6CDD1Dull + size;
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, normal + at, sizeof word);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    c = (c ^ word) * 0xD6E8FEB86659FD93ull;
    c ^= c >> 29;
  }
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  *hash = h == 0 ? 1 : h;
  const auto top = static_cast<std::uint32_t>(c >> 32);
  *check = top == 0 ? 1 : top;
}

std::uint64_t KludgeValueHash(const std::uint8_t* value, std::size_t length) {
  std::uint64_t hash;
  std::uint32_t check;
  KludgeValueHashes(value, length, &hash, &check);
  return hash;
}

std::uint32_t KludgeValueCheck(const std::uint8_t* value, std::size_t length) {
  std::uint64_t hash;
  std::uint32_t check;
  KludgeValueHashes(value, length, &hash, &check);
  return check;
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
