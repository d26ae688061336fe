// The reading pass of a *.MSG area, shared by the subject chains
// (msg_area.cpp) and the reply trees (msg_tree.cpp): one open and one read
// per message file, in number order, filling one working record per
// message kept (link_record.h).
#ifndef SKEINDO_LINKING_MSG_MSG_PASS_H_
#define SKEINDO_LINKING_MSG_MSG_PASS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "linking/link_record.h"
#include "linking/msg/msg_names.h"

namespace skeindo {

// A record's Position names its file: the message number, plus
// kLowerCaseName when the file's name is spelt in lower case.
constexpr std::uint32_t kLowerCaseName = 1u << 16;

inline std::uint32_t PositionNumber(std::uint32_t position) {
  return position & 0xFFFFu;
}
inline bool PositionLower(std::uint32_t position) {
  return (position & kLowerCaseName) != 0;
}

// What the tree mode keeps per message: the MSGID and REPLY hashes
// (kludge_value.h), the From and To names (person_name.h), whether the
// subject carries a reply prefix, the time written and the initials of the
// author (quote_text.h). The header hashes stay in `hashes`, as for the
// chains.
struct MsgKludgeRecord {
  std::uint64_t msgid_hash;
  std::uint64_t reply_hash;
  std::uint32_t msgid_check;
  std::uint32_t reply_check;
  std::uint32_t from_name;
  std::uint32_t to_name;
  std::uint8_t subject_flags;
  std::uint8_t initials;
  std::uint16_t written;
  std::uint8_t unused[4];
};

struct MsgPass {
  const char* tag;
  MsgPaths* paths;
  const MsgListing* listing;
  std::uint64_t* entries;   // out: the key entry of each record kept
  std::uint8_t* records;    // out: one record per message kept
  std::uint8_t* hashes;     // out: 8 bytes per record, the header hash
  MsgKludgeRecord* kludges; // trees: out, one per record
  unsigned key_room;
  std::uint32_t kept;       // out
};

// The numbers the listing offers as messages (each once, whatever its
// spellings).
std::uint32_t CountMsgCandidates(const MsgListing& listing);

// Reads every candidate. False when a file could not be opened or read (the
// failure is reported, nothing has been written).
bool ReadMsgArea(MsgPass* pass);

inline std::uint64_t RecordHeaderHash(const MsgPass& pass,
                                      std::uint32_t record) {
  std::uint64_t hash;
  std::memcpy(&hash, pass.hashes + std::size_t{record} * 8, sizeof hash);
  return hash;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_PASS_H_
