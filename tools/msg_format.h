// The *.MSG message-base layout, as the tools write and read it.
//
// An area is a folder with one file per message, named after the message
// number: "1.MSG", "2.MSG", ... (decimal, no leading zeros, 1..65535). DOS
// programs wrote the names in upper case; the husky tools write "1.msg".
// Other files in the folder (a last-read file, for one) are no messages.
//
// Each file holds a 190-byte header and then the message text, which ends
// with a NUL. Kludges are lines at the start of the text, each a 0x01 byte,
// a name and a value ("\x01MSGID: 2:5020/9999 1a2b3c4d"), lines ending in a
// CR. All integers are 16-bit little-endian.
//
// Header:
//     0  from       36 bytes, NUL-terminated
//    36  to         36 bytes, NUL-terminated
//    72  subject    72 bytes, NUL-terminated unless all 72 are used
//   144  date       20 bytes of text, "16 Dec 26  08:15:08" and a NUL
//   164  timesRead, 166 destNode, 168 origNode, 170 cost, 172 origNet,
//   174  destNet
//   176  eight bytes that the zone and point words (destZone, origZone,
//        destPoint, origPoint) hold in one layout, and two DOS date/time
//        stamps (date written at 176, date arrived at 180, each a date word
//        and a time word) in the other, the one the husky tools write
//   184  replyTo    number of the message this one answers
//   186  attribute  (bits below)
//   188  nextReply  number of the next message of the thread
//
// Links hold message numbers; 0 is no link. Linking by subject sets replyTo
// to the previous message of the chain and nextReply to the next one; reply
// trees set replyTo to the parent and nextReply to the first reply: the
// format has a single slot for replies.
//
// The high-water mark: a tosser that scans an area for new messages keeps
// the number of the last message it has seen in the replyTo field of
// message 1, a file that is no message. It is written with a marker as its
// from (and to) field, and is recognised by that marker alone: file number
// 1 whose from field, up to its first NUL, is one of kHighWaterFrom. The
// tosser library of the husky tools writes the first marker; its older
// versions, and the message library it grew from, wrote the others. Such
// tossers never give an echomail message the number 1, so that 1.MSG stays
// free for the mark; netmail areas may carry one too.
#ifndef SKEINDO_TOOLS_MSG_FORMAT_H_
#define SKEINDO_TOOLS_MSG_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/squish_format.h"

namespace skeindo {
namespace dotmsg {

using sq::Get16;
using sq::Put16;

constexpr std::size_t kHeaderSize = 190;
constexpr std::size_t kFrom = 0;
constexpr std::size_t kTo = 36;
constexpr std::size_t kNameSize = 36;
constexpr std::size_t kSubject = 72;
constexpr std::size_t kSubjectSize = 72;
constexpr std::size_t kDate = 144;
constexpr std::size_t kDateSize = 20;
constexpr std::size_t kTimesRead = 164;
constexpr std::size_t kDestNode = 166;
constexpr std::size_t kOrigNode = 168;
constexpr std::size_t kCost = 170;
constexpr std::size_t kOrigNet = 172;
constexpr std::size_t kDestNet = 174;
constexpr std::size_t kDestZone = 176;    // or: date written (DOS date)
constexpr std::size_t kOrigZone = 178;    //     date written (DOS time)
constexpr std::size_t kDestPoint = 180;   //     date arrived (DOS date)
constexpr std::size_t kOrigPoint = 182;   //     date arrived (DOS time)
constexpr std::size_t kDateWritten = 176;
constexpr std::size_t kDateArrived = 180;
constexpr std::size_t kReplyTo = 184;
constexpr std::size_t kAttribute = 186;
constexpr std::size_t kNextReply = 188;
static_assert(kNextReply + 2 == kHeaderSize, "header size");

// Message numbers and so file names run from 1 to 65535.
constexpr std::uint32_t kMaxNumber = 65535;

// Attribute bits.
constexpr std::uint16_t kAttrPrivate = 0x0001;
constexpr std::uint16_t kAttrCrash = 0x0002;
constexpr std::uint16_t kAttrRead = 0x0004;
constexpr std::uint16_t kAttrSent = 0x0008;
constexpr std::uint16_t kAttrFileAttached = 0x0010;
constexpr std::uint16_t kAttrInTransit = 0x0020;
constexpr std::uint16_t kAttrOrphan = 0x0040;
constexpr std::uint16_t kAttrKillSent = 0x0080;
constexpr std::uint16_t kAttrLocal = 0x0100;
constexpr std::uint16_t kAttrHold = 0x0200;

// The high-water mark: its number, the from markers it is recognised by
// (the first is the one written), and what else the tossers put into it.
constexpr std::uint32_t kHighWaterNumber = 1;
constexpr const char* kHighWaterFrom[] = {
    "-=|smapi internal|=-",
    "-=|\xFFSquishMail\xFF|=-",
    "-=|\xA0SquishMail\xA0|=-",
};
constexpr const char kHighWaterSubject[] = "High wadda' mark";
constexpr std::uint16_t kHighWaterAttribute =
    kAttrPrivate | kAttrRead | kAttrSent | kAttrLocal;

// "N.MSG", or "N.msg" with lower_case.
std::string FileName(std::uint32_t number, bool lower_case);

// folder joined with FileName(number, lower_case).
std::string FilePath(const std::string& folder, std::uint32_t number,
                     bool lower_case);

// What a name in an area's folder is.
enum class NameKind : std::uint8_t {
  kOther,      // no ".MSG" extension (either case): not part of the area
  kMessage,    // "N.MSG", N decimal 1..65535 without leading zeros
  kNotNumber,  // ".MSG" after something that is not such a number
  kTooLarge,   // a number past 65535
};

// Sorts out a file name (without folder); *number receives N for kMessage.
NameKind ClassifyName(const std::string& name, std::uint32_t* number);

// Whether the header (at least kNameSize bytes) bears the high-water mark's
// name in its From field. Only the lowest-numbered file of an area can be
// the mark: 1.MSG as the tosser's library writes it, or the lowest file
// left once 1.MSG has been deleted (the library keeps the mark in the
// area's first message).
bool IsHighWaterMark(const std::string& header);

}  // namespace dotmsg
}  // namespace skeindo

#endif  // SKEINDO_TOOLS_MSG_FORMAT_H_
