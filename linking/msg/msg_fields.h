// The parts of a *.MSG message base that linking reads or writes.
//
// The area is a folder holding one file per message, N.MSG, N its number
// written in decimal (1..65535, no leading zero). A file starts with a
// 190-byte header, followed by the message text (kludge lines, "\x01NAME:
// value", at its start) up to a NUL:
//
//     0  from          36 bytes        164  timesRead   166  destNode
//    36  to            36 bytes        168  origNode    170  cost
//    72  subject       72 bytes        172  origNet     174  destNet
//   144  date          20 bytes        176  destZone    178  origZone
//                                      180  destPoint   182  origPoint
//                                      184  replyTo     186  attribute
//                                      188  nextReply
//
// The 16-bit fields are little-endian. Linking reads the subject and the two
// link fields, which hold message numbers (0: none), and writes only the
// link fields. Everything else in the file is opaque here.
//
// The high-water mark. A tosser keeps in 1.MSG of an echomail area the
// number of the last message it has scanned (in the replyTo field): there
// 1.MSG is no message, and the husky message-base library never writes a
// message under number 1 in such an area. In a netmail area 1.MSG is a
// message like any other, unless it is a high-water mark all the same,
// which the library marks by the From name kHighWaterMarkFrom.
#ifndef SKEINDO_LINKING_MSG_MSG_FIELDS_H_
#define SKEINDO_LINKING_MSG_MSG_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "linking/little_endian.h"
#include "linking/subject_key.h"

namespace skeindo {

constexpr std::size_t kMsgHeaderSize = 190;
constexpr std::size_t kMsgFromOffset = 0;
constexpr std::size_t kMsgFromLength = 36;
constexpr std::size_t kMsgSubjectOffset = 72;
constexpr std::size_t kMsgReplyToOffset = 184;
constexpr std::size_t kMsgAttributeOffset = 186;
constexpr std::size_t kMsgNextReplyOffset = 188;

static_assert(kMsgSubjectOffset + kSubjectLength <= 144, "subject");
static_assert(kMsgNextReplyOffset + 2 == kMsgHeaderSize, "header layout");

// Message numbers: 16-bit link fields, 0 for none.
constexpr std::uint32_t kMaxMsgNumber = 65535;
constexpr std::uint32_t kHighWaterMarkNumber = 1;
constexpr char kHighWaterMarkFrom[] = "-=|smapi internal|=-";

// Bytes of the text read after the header in tree mode (-m) to find the
// MSGID and REPLY kludges, which stand at the start of the text.
constexpr std::size_t kMsgKludgeBytes = 1024;

inline const std::uint8_t* MsgSubject(const std::uint8_t* header) {
  return header + kMsgSubjectOffset;
}
inline std::uint16_t MsgReplyTo(const std::uint8_t* header) {
  return LoadLe16(header + kMsgReplyToOffset);
}
inline std::uint16_t MsgNextReply(const std::uint8_t* header) {
  return LoadLe16(header + kMsgNextReplyOffset);
}

// True when the From field holds the library's high-water mark name (a
// NUL-terminated string within the 36 bytes).
inline bool HasHighWaterMarkFrom(const std::uint8_t* header) {
  constexpr std::size_t length = sizeof kHighWaterMarkFrom;  // NUL included
  static_assert(length <= kMsgFromLength, "mark fits the From field");
  return std::memcmp(header + kMsgFromOffset, kHighWaterMarkFrom, length) == 0;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_FIELDS_H_
