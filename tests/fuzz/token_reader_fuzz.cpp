// The token reader on arbitrary file bytes, checked call by call against a
// plain reading of the same rules: blank and tab separate tokens, CR and LF
// each end a line, every other byte (NUL included) belongs to a token, a token
// holds at most capacity - 1 bytes and a longer run comes out in pieces; a
// UTF-8 byte-order mark at the start of the file is passed over.
//
// Input: byte 0 picks the caller's buffer capacity, byte 1 how the reads are
// cut up and whether the file ends in a read error; the rest is the file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "config/token_reader.h"
#include "tests/fuzz/memory_files.h"

namespace {

using skeindo::fuzz::Check;

// The capacities the readers of this program use come first.
int CapacityFor(std::uint8_t selector) {
  static const int kUsed[] = {512, 100, 260, 2, 3, 4, 5, 6};
  if (selector < 8) return kUsed[selector];
  return 2 + selector % 511;
}

bool IsBlank(std::uint8_t b) { return b == ' ' || b == '\t'; }
bool IsLineEnd(std::uint8_t b) { return b == '\r' || b == '\n'; }

// The same contract, written out without a table.
struct PlainReader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  std::uint8_t end_status;  // 1 at the end of file, 3 after a read error
  std::uint8_t status = 0;

  int Next(std::string* token, int capacity) {
    if (status != 0) return 0;
    while (at < end && IsBlank(*at)) ++at;
    if (at == end) {
      status = end_status;
      return 0;
    }
    if (IsLineEnd(*at)) {
      ++at;
      return 0;
    }
    token->clear();
    while (at < end && !IsBlank(*at) && !IsLineEnd(*at) &&
           token->size() + 1 < static_cast<std::size_t>(capacity)) {
      token->push_back(static_cast<char>(*at++));
    }
    // A token that runs into the end of the input makes the reader look
    // past it, and so meet the end.
    if (at == end) status = end_status;
    return 1;
  }
};

constexpr unsigned char kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  skeindo::InitTokenTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const int capacity = CapacityFor(data[0]);
  skeindo::fuzz::ReadPattern pattern;
  pattern.piece = data[1] & 0x3F;  // 0: whole blocks
  pattern.fail_at_end = (data[1] & 0x40) != 0;
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  skeindo::fuzz::ServeFromMemory({{"list", file}}, pattern);

  skeindo::TokenReader reader;
  Check(skeindo::g_os.open_file("list", skeindo::FileAccess::kRead,
                                &reader.handle) == 0,
        "open");
  // A UTF-8 byte-order mark at the start is no part of the text.
  const bool mark = file.compare(0, 3, "\xEF\xBB\xBF") == 0;
  PlainReader plain{data + 2 + (mark ? 3 : 0), data + size,
                    static_cast<std::uint8_t>(pattern.fail_at_end ? 3 : 1)};

  // The caller's buffer is exactly `capacity` bytes, so a byte stored past it
  // is caught by AddressSanitizer.
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::unique_ptr<char[]> untouched(new char[capacity]);
  std::memset(untouched.get(), kUntouched, static_cast<std::size_t>(capacity));
  std::string expected;
  // Each call consumes a byte or ends the input, so this many calls reach
  // the end; two more must keep returning 0.
  const std::size_t calls = file.size() + 3;
  for (std::size_t call = 0; call < calls; ++call) {
    std::memset(buffer.get(), kUntouched, static_cast<std::size_t>(capacity));
    const int got = reader.NextToken(buffer.get(), capacity);
    const int want = plain.Next(&expected, capacity);
    Check(got == want, "result differs from the plain reader");
    Check(reader.status == plain.status, "status differs");
    if (got == 1) {
      Check(std::memcmp(buffer.get(), expected.data(), expected.size()) == 0 &&
                buffer[expected.size()] == '\0',
            "token differs from the plain reader");
    } else {
      Check(std::memcmp(buffer.get(), untouched.get(),
                        static_cast<std::size_t>(capacity)) == 0,
            "buffer changed by a call that found no token");
    }
  }
  Check(reader.status != 0, "input not used up");
  Check(skeindo::fuzz::ReadsAfterEnd() == 0, "read again after the end");
  Check(skeindo::fuzz::LargestReadAsked() <= skeindo::kTokenBlockSize,
        "read larger than a block");
  return 0;
}
