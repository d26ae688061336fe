// The header pass of JAM linking: the message headers the index names,
// visited front to back through the header file, checked, and turned into
// the working records of the chain and tree builders.
//
// A header is sound when it lies past the file header, its 76 fixed bytes
// and its subfields lie inside the file, it begins with the signature, and
// its subfields (8-byte heads and their data) fill its subfield length
// exactly. A header with the deleted attribute is no message: it is skipped
// once its fixed part has been checked. Of a sound header the pass takes the
// first subject subfield (its first 72 bytes make the key; a shorter subject
// counts as padded with NULs), the three links and, when asked, the first
// MSGID, REPLY, sender and receiver subfields.
#ifndef SKEINDO_LINKING_JAM_JAM_HEADERS_H_
#define SKEINDO_LINKING_JAM_JAM_HEADERS_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

enum class JamOutcome {
  kDone,
  kBadFileHeader,  // header file shorter than the file header or without
                   // the signature
  kBadHeader,      // a message header without the signature, inside the file
                   // header, or with subfields that run past its end
  kOutsideFile,    // a message header or its subfields past the file's end
};

// What the tree builder needs of a message besides its record: the two
// hashes of its MSGID and REPLY values (kludge_value.h; 0 when there is no
// such value, or it is longer than kMaxKludgeValue), the hashes of its
// sender and receiver names (person_name.h; a missing subfield is an empty
// name), whether its subject carries a reply prefix (tree_layout.h), its
// old ReplyNext link, the time it was written and the initials of its sender
// (quote_text.h).
struct JamKludgeRecord {
  std::uint64_t msgid_hash;
  std::uint64_t reply_hash;
  std::uint32_t msgid_check;
  std::uint32_t reply_check;
  std::uint32_t from_name;
  std::uint32_t to_name;
  std::uint32_t old_reply_next;
  std::uint8_t subject_flags;
  std::uint8_t initials;
  std::uint16_t written;
};

struct JamHeaderPass {
  const std::uint8_t* headers;  // the header file
  std::size_t size;
  // In: n entries (header offset << 32 | message number) in header-offset
  // order. Out: entry k is the key entry of record k (link_chain.h).
  std::uint64_t* entries;
  std::uint32_t n;
  std::uint8_t* records;  // out: record k for the k-th message kept
  // Out, by record: the old ReplyNext links, 4 bytes each (chains), or null.
  std::uint8_t* old_next;
  // Out, by record: the kludges and old ReplyNext (trees), or null.
  JamKludgeRecord* kludges;
  unsigned key_room;
  std::uint32_t kept;  // out: messages kept
  JamOutcome outcome;  // out
  // Out, for kBadHeader and kOutsideFile: the header concerned.
  std::uint32_t bad_offset;
  std::uint32_t bad_number;
};

// Runs the pass; to be called under g_os.guard_memory_faults with a
// JamHeaderPass. Stops at the first damaged header in file order, with
// nothing written anywhere but the link buffer.
void ReadJamHeaders(void* pass);

// Checks the file header of [headers, headers + size): kDone with the base
// number, else kBadFileHeader. To be called under the guard as well.
struct JamFileHeader {
  const std::uint8_t* headers;
  std::size_t size;
  JamOutcome outcome;
  std::uint32_t base_number;
};
void ReadJamFileHeader(void* file_header);

// The sender's name (the first sender subfield; empty when there is none) of
// a header the pass has read, and the span of its text in a text file of
// `text_size` bytes (empty when it lies outside). Under the guard.
void FindJamText(const std::uint8_t* header, std::size_t text_size,
                 const std::uint8_t** name, std::size_t* name_length,
                 std::size_t* text_offset, std::size_t* text_length);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_JAM_JAM_HEADERS_H_
