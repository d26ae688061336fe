// The JAM message-base layout, in full, as the tools write and read it.
//
// An area is four files named after its base: the header file (.JHR), the
// text file (.JDT), the index file (.JDX) and the last-read file (.JLR).
// Some programs name them in lower case (.jhr, .jdt, .jdx, .jlr).
//
// Header file: a 1,024-byte file header, then one message header per
// message, each a fixed 76-byte part followed by SubfieldLen bytes of
// subfields. A subfield is an 8-byte head (16-bit id, 16-bit reserved id,
// 32-bit data length) and its data; the subject, the sender and addressee,
// the MSGID and REPLY values and every other kludge are subfields. Headers
// are found only through the index; the bytes between them mean nothing.
//
// Text file: the message texts, each TxtLen bytes at TxtOffset, lines ended
// by CR, no kludges.
//
// Index file: one 8-byte record per message number, starting with the file
// header's base message number: the CRC-32 of the addressee's name in lower
// case and the header's offset in the header file. A header offset of
// 0xFFFFFFFF stands for a message that was deleted, whatever the CRC field
// holds (writers leave it as it was or set it to 0xFFFFFFFF too).
//
// Last-read file: 16 bytes per user (name CRC, user id, last read message,
// highest read message); the tools write it empty.
//
// Links hold message numbers: ReplyTo names the message this one answers,
// Reply1st its first reply, ReplyNext the next reply to the same message.
// All integers are little-endian.
//
// CRC-32 in JAM is the common reflected CRC-32 (polynomial 0xEDB88320)
// started at 0xFFFFFFFF and NOT inverted at the end, taken over the bytes
// with A-Z made lower case.
#ifndef SKEINDO_TOOLS_JAM_FORMAT_H_
#define SKEINDO_TOOLS_JAM_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/squish_format.h"

namespace skeindo {
namespace jam {

using sq::Get16;
using sq::Get32;
using sq::Put16;
using sq::Put32;

// "JAM" and a NUL, as the first four bytes of the file header and of every
// message header; as a little-endian 32-bit value.
constexpr char kSignature[4] = {'J', 'A', 'M', '\0'};
constexpr std::uint32_t kSignatureValue = 0x004D414Au;

// File header.
constexpr std::size_t kFileHeaderSize = 1024;
constexpr std::size_t kFileSignature = 0;
constexpr std::size_t kFileDateCreated = 4;   // Unix time
constexpr std::size_t kFileModCounter = 8;    // bumped on every change
constexpr std::size_t kFileActiveMsgs = 12;   // messages not deleted
constexpr std::size_t kFilePasswordCrc = 16;  // 0xFFFFFFFF: no password
constexpr std::size_t kFileBaseMsgNum = 20;   // number of the first record
constexpr std::size_t kFileReserved = 24;     // 1,000 bytes, zero
constexpr std::size_t kFileReservedSize = 1000;

// Message header, offsets from its start.
constexpr std::size_t kHeaderSize = 76;
constexpr std::size_t kHdrSignature = 0;
constexpr std::size_t kHdrRevision = 4;       // 16 bits: 1
constexpr std::size_t kHdrReservedWord = 6;   // 16 bits
constexpr std::size_t kHdrSubfieldLen = 8;    // bytes of subfields after
constexpr std::size_t kHdrTimesRead = 12;
constexpr std::size_t kHdrMsgIdCrc = 16;      // CRC-32 of the MSGID value
constexpr std::size_t kHdrReplyCrc = 20;      // CRC-32 of the REPLY value
constexpr std::size_t kHdrReplyTo = 24;
constexpr std::size_t kHdrReply1st = 28;
constexpr std::size_t kHdrReplyNext = 32;
constexpr std::size_t kHdrDateWritten = 36;   // Unix times
constexpr std::size_t kHdrDateReceived = 40;
constexpr std::size_t kHdrDateProcessed = 44;
constexpr std::size_t kHdrMessageNumber = 48;
constexpr std::size_t kHdrAttribute = 52;
constexpr std::size_t kHdrAttribute2 = 56;
constexpr std::size_t kHdrTxtOffset = 60;
constexpr std::size_t kHdrTxtLen = 64;
constexpr std::size_t kHdrPasswordCrc = 68;
constexpr std::size_t kHdrCost = 72;
constexpr std::uint16_t kRevision = 1;
// CRC fields of a message without that kludge.
constexpr std::uint32_t kNoCrc = 0xFFFFFFFFu;

static_assert(kHdrCost + 4 == kHeaderSize, "message header size");
static_assert(kFileReserved + kFileReservedSize == kFileHeaderSize,
              "file header size");

// Attribute bits (the ones the tools use).
constexpr std::uint32_t kAttrLocal = 0x00000001u;
constexpr std::uint32_t kAttrPrivate = 0x00000004u;
constexpr std::uint32_t kAttrTypeEcho = 0x01000000u;
constexpr std::uint32_t kAttrDeleted = 0x80000000u;

// Subfield head.
constexpr std::size_t kSubfieldHeadSize = 8;
constexpr std::size_t kSubLoId = 0;    // 16 bits
constexpr std::size_t kSubHiId = 2;    // 16 bits, 0
constexpr std::size_t kSubDatLen = 4;  // data bytes after the head

// Subfield ids.
constexpr std::uint16_t kSubOAddress = 0;     // origin address
constexpr std::uint16_t kSubDAddress = 1;     // destination address
constexpr std::uint16_t kSubSenderName = 2;
constexpr std::uint16_t kSubReceiverName = 3;
constexpr std::uint16_t kSubMsgId = 4;        // MSGID value
constexpr std::uint16_t kSubReplyId = 5;      // REPLY value
constexpr std::uint16_t kSubSubject = 6;
constexpr std::uint16_t kSubPid = 7;
constexpr std::uint16_t kSubTrace = 8;        // "Via" lines
constexpr std::uint16_t kSubEnclosedFile = 9;
constexpr std::uint16_t kSubFtsKludge = 2000;  // any other kludge, "NAME: x"
constexpr std::uint16_t kSubSeenBy2D = 2001;
constexpr std::uint16_t kSubPath2D = 2002;
constexpr std::uint16_t kSubFlags = 2003;
constexpr std::uint16_t kSubTzUtcInfo = 2004;

// Index record.
constexpr std::size_t kIndexRecordSize = 8;
constexpr std::size_t kIdxUserCrc = 0;
constexpr std::size_t kIdxHdrOffset = 4;
constexpr std::uint32_t kDeletedRecord = 0xFFFFFFFFu;  // header offset

// Last-read record.
constexpr std::size_t kLastReadRecordSize = 16;

// The four files and their extensions.
enum class JamFile : std::uint8_t { kHeader, kText, kIndex, kLastRead };

// base + ".JHR" (".jhr" with lower_case), and so on.
std::string FileName(const std::string& base, JamFile file, bool lower_case);

// The JAM CRC-32 of bytes (see above).
std::uint32_t Crc32(const std::string& bytes);

}  // namespace jam
}  // namespace skeindo

#endif  // SKEINDO_TOOLS_JAM_FORMAT_H_
