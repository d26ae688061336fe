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
// The high-water mark. A tosser may keep in the area's first message, in
// place of a message, the number of the last message it has scanned (in the
// replyTo field). The first message is the lowest-numbered file: 1.MSG,
// where the husky library writes the mark, as long as that file exists;
// once 1.MSG has been deleted the library reads and writes the mark in
// whichever file is now the lowest (3.MSG, say). Such a file is known by its
// From field, which holds, up to its first NUL, one of the names the
// message-base libraries give it: "-=|smapi internal|=-" (the husky
// library), or "-=|", 0xFF or 0xA0, "SquishMail", the same byte and "|=-"
// (the library it derives from, and a version between them). The husky
// library never numbers an echomail message 1, and its scanner keeps a mark
// in netmail folders too: the rule is the same for every area. Any other
// file is a message like the others, a later one with the mark's name too.
#ifndef SKEINDO_LINKING_MSG_MSG_FIELDS_H_
#define SKEINDO_LINKING_MSG_MSG_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "linking/little_endian.h"
#include "linking/quote_text.h"
#include "linking/subject_key.h"

namespace skeindo {

constexpr std::size_t kMsgHeaderSize = 190;
constexpr std::size_t kMsgFromOffset = 0;
constexpr std::size_t kMsgFromLength = 36;
constexpr std::size_t kMsgToOffset = 36;
constexpr std::size_t kMsgToLength = 36;
constexpr std::size_t kMsgSubjectOffset = 72;
constexpr std::size_t kMsgDateOffset = 144;
constexpr std::size_t kMsgDateLength = 20;
constexpr std::size_t kMsgReplyToOffset = 184;
constexpr std::size_t kMsgAttributeOffset = 186;
constexpr std::size_t kMsgNextReplyOffset = 188;

static_assert(kMsgSubjectOffset + kSubjectLength <= 144, "subject");
static_assert(kMsgNextReplyOffset + 2 == kMsgHeaderSize, "header layout");

// Message numbers: 16-bit link fields, 0 for none.
constexpr std::uint32_t kMaxMsgNumber = 65535;
constexpr const char* kHighWaterMarkNames[] = {
    "-=|smapi internal|=-", "-=|\xFFSquishMail\xFF|=-",
    "-=|\xA0SquishMail\xA0|=-"};

// Bytes of the text read after the header in tree mode (-m) to find the
// MSGID and REPLY kludges, which stand at the start of the text.
constexpr std::size_t kMsgKludgeBytes = 1024;

inline const std::uint8_t* MsgSubject(const std::uint8_t* header) {
  return header + kMsgSubjectOffset;
}
// The date written is text: "DD Mon YY  HH:MM:SS", or "Www DD Mon YY HH:MM"
// as SEAdog writes it. The time is the first "h:mm" or "hh:mm" of the field;
// its minutes from midnight, or kNoTime.
inline std::uint16_t MsgMinutesWritten(const std::uint8_t* header) {
  const std::uint8_t* date = header + kMsgDateOffset;
  for (std::size_t k = 0; k < kMsgDateLength && date[k] != 0; ++k) {
    if (k > 0 && date[k - 1] >= '0' && date[k - 1] <= '9') continue;
    const std::uint16_t time = ClockTimeAt(date + k, kMsgDateLength - k);
    if (time != kNoTime) return time;
  }
  return kNoTime;
}
inline std::uint16_t MsgReplyTo(const std::uint8_t* header) {
  return LoadLe16(header + kMsgReplyToOffset);
}
inline std::uint16_t MsgNextReply(const std::uint8_t* header) {
  return LoadLe16(header + kMsgNextReplyOffset);
}

// True when the From field holds one of the high-water mark's names (a
// NUL-terminated string within the 36 bytes).
inline bool HasHighWaterMarkFrom(const std::uint8_t* header) {
  for (const char* name : kHighWaterMarkNames) {
    const std::size_t length = std::strlen(name) + 1;  // NUL included
    if (length <= kMsgFromLength &&
        std::memcmp(header + kMsgFromOffset, name, length) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_FIELDS_H_
