/*
 * Reduces a name field to a 32-bit hash by cutting it at its NUL, trimming blanks and folding
 * ASCII capitals, so that names can be compared as integers.
 */
#include "linking/person_name.h"

#include <cstring>

namespace skeindo {

namespace {

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace

std::uint32_t PersonNameHash(const std::uint8_t* field, std::size_t length) {
  // With length 0 the field is never dereferenced.
  const void* nul = length == 0 ? nullptr : std::memchr(field, 0, length);
  std::size_t end = nul == nullptr
                        ? length
                        : static_cast<std::size_t>(
                              static_cast<const std::uint8_t*>(nul) - field);
  // For " Al " begin becomes 1 and end 3; an all-blank field leaves them equal, so no byte is
  // hashed.
  std::size_t begin = 0;
  while (begin < end && IsBlank(field[begin])) ++begin;
  while (end > begin && IsBlank(field[end - 1])) --end;
  // FNV-1a over the folded bytes, then a final mix.
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = begin; i < end; ++i) {
    std::uint8_t c = field[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    hash = (hash ^ c) * 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  return hash;
}

}  // namespace skeindo
