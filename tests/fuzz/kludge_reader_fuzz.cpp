// The Squish kludge reader and the kludge-value comparison on arbitrary
// frames, against the plain reading of tools/tree_rule.h: the values found
// lie inside the frame's control information and the file, are those the
// plain reading finds, and normalise to the plain form; two values compare
// equal exactly when their plain forms do.
//
// Input: bytes 0-1 the frame offset (little-endian, must leave the frame's
// first 210 bytes inside the file); the rest is the data file, a heap block
// of exactly its size.
#include <cstdint>
#include <string>
#include <vector>

#include "linking/kludge_value.h"
#include "linking/squish/squish_kludges.h"
#include "tests/fuzz/memory_files.h"
#include "tools/tree_rule.h"

namespace {

using skeindo::fuzz::Check;

std::string Text(const std::uint8_t* data, skeindo::KludgeSpan span) {
  return std::string(reinterpret_cast<const char*>(data) + span.offset,
                     span.length);
}

void CheckValue(const std::uint8_t* data, std::size_t size,
                std::uint32_t offset, skeindo::KludgeSpan span,
                const std::string& plain) {
  if (span.length == 0) {
    Check(plain.empty(), "a value the plain reading finds is missing");
    return;
  }
  Check(span.offset >= offset + skeindo::kControlOffset &&
            span.length <= size && span.offset <= size - span.length,
        "value outside the control information or the file");
  Check(span.length <= skeindo::kMaxKludgeValue, "value too long");
  Check(Text(data, span) == plain, "value differs from the plain reading");
  std::uint8_t normal[skeindo::kMaxKludgeValue];
  const std::size_t n =
      skeindo::NormaliseKludgeValue(data + span.offset, span.length, normal);
  Check(std::string(reinterpret_cast<const char*>(normal), n) ==
            skeindo::ReferenceKludgeValue(plain),
        "normalised value differs from the plain form");
  Check((skeindo::KludgeValueHash(data + span.offset, span.length) == 0) ==
            (n == 0),
        "hash of a present value is 0, or of an absent one not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t offset = input[0] | (std::uint32_t{input[1]} << 8);
  const std::vector<std::uint8_t> data(input + 2, input + size);
  if (!skeindo::FitsInFile(offset, skeindo::kFrameUsedSize, data.size())) {
    return 0;
  }
  skeindo::KludgeSpan msgid, reply;
  skeindo::FindSquishKludges(data.data(), data.size(), offset, &msgid, &reply);
  const std::string image(data.begin(), data.end());
  std::string plain_msgid, plain_reply;
  skeindo::ReferenceFrameKludges(image, offset, &plain_msgid, &plain_reply);
  CheckValue(data.data(), data.size(), offset, msgid, plain_msgid);
  CheckValue(data.data(), data.size(), offset, reply, plain_reply);

  const std::string a = skeindo::ReferenceKludgeValue(plain_msgid);
  const std::string b = skeindo::ReferenceKludgeValue(plain_reply);
  const bool same = skeindo::SameKludgeValue(
      data.data() + msgid.offset, msgid.length, data.data() + reply.offset,
      reply.length);
  Check(same == (!a.empty() && a == b), "comparison differs from the plain one");
  if (same) {
    Check(skeindo::KludgeValueHash(data.data() + msgid.offset, msgid.length) ==
              skeindo::KludgeValueHash(data.data() + reply.offset,
                                       reply.length),
          "equal values with different hashes");
  }
  return 0;
}
