// MakeSubjectKey on arbitrary 72-byte subjects, at every link length from 1
// to 72, with and without the Russian folding. Each key must equal the plain
// reading of the rules (plain_subject_key.cpp, no table) and keep the
// invariants callers rely on: no NUL, no blank at either end, no two blanks in
// a row, at most the link length. The subject and the key room are heap
// blocks of exactly 72 and link-length bytes, so a read or write past either
// is caught by AddressSanitizer.
//
// Input: the subject field; a shorter input is padded with NUL bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "linking/subject_key.h"
#include "tests/fuzz/memory_files.h"
#include "tools/chain_rule.h"

namespace {

using skeindo::fuzz::Check;

void CheckInvariants(const std::uint8_t* key, unsigned length,
                     unsigned link_length) {
  Check(length <= link_length, "key longer than the link length");
  Check(std::memchr(key, 0, length) == nullptr, "NUL in the key");
  if (length == 0) return;
  Check(key[0] != ' ' && key[length - 1] != ' ', "blank at an end of the key");
  for (unsigned i = 1; i < length; ++i) {
    Check(key[i] != ' ' || key[i - 1] != ' ', "two blanks in a row");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::size_t field = skeindo::kSubjectLength;
  std::unique_ptr<std::uint8_t[]> subject(new std::uint8_t[field]());
  std::memcpy(subject.get(), data, size < field ? size : field);

  for (const bool fold : {false, true}) {
    skeindo::BuildSubjectKeyTable(fold);
    for (unsigned link_length = 1; link_length <= skeindo::kMaxLinkLength;
         ++link_length) {
      std::unique_ptr<std::uint8_t[]> key(new std::uint8_t[link_length]);
      const unsigned length =
          skeindo::MakeSubjectKey(subject.get(), key.get(), link_length);
      CheckInvariants(key.get(), length, link_length);
      const std::string plain = skeindo::ReferenceSubjectKey(
          std::string(reinterpret_cast<const char*>(subject.get()), field),
          link_length, fold);
      Check(plain.size() == length &&
                std::memcmp(plain.data(), key.get(), length) == 0,
            "key differs from the plain rules");
    }
  }
  return 0;
}
