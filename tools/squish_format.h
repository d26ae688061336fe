// The Squish message-base layout, in full, as the tools write and read it.
// (The linker itself knows only the few fields it uses; these tools describe
// every field so that the areas they make are complete and valid.)
//
// Data file (.SQD): a 256-byte base header, then frames. Each frame is a
// 28-byte frame header followed by frame_length bytes; a message frame holds
// the 238-byte message header, then clen bytes of control information, then
// the message text, msg_length bytes in all. Message frames form a doubly
// linked list in message-number order (next/prev frame offsets, 0 at the
// ends); free frames form a second list. Index file (.SQI): one 12-byte
// record per message, in message-number order: frame offset, umsgid, hash of
// the addressee's name. All integers are little-endian.
#ifndef SKEINDO_TOOLS_SQUISH_FORMAT_H_
#define SKEINDO_TOOLS_SQUISH_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace skeindo {
namespace sq {

// Base header.
constexpr std::size_t kBaseHeaderSize = 256;
constexpr std::size_t kBaseLength = 0;         // 16 bits: 256
constexpr std::size_t kBaseNumMsg = 4;         // number of messages
constexpr std::size_t kBaseHighMsg = 8;        // highest message number
constexpr std::size_t kBaseSkipMsg = 12;       // messages kept when purging
constexpr std::size_t kBaseHighWater = 16;     // high-water mark (umsgid)
constexpr std::size_t kBaseUid = 20;           // next umsgid to assign
constexpr std::size_t kBaseName = 24;          // 80 bytes: base path
constexpr std::size_t kBaseNameSize = 80;
constexpr std::size_t kBaseBeginFrame = 104;   // first message frame
constexpr std::size_t kBaseLastFrame = 108;    // last message frame
constexpr std::size_t kBaseFreeFrame = 112;    // first free frame
constexpr std::size_t kBaseLastFreeFrame = 116;
constexpr std::size_t kBaseEndFrame = 120;     // end of the data file
constexpr std::size_t kBaseMaxMsg = 124;       // message limit, 0 = none
constexpr std::size_t kBaseKeepDays = 128;     // 16 bits
constexpr std::size_t kBaseFrameHeaderSize = 130;  // 16 bits: 28

// Frame header.
constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr std::size_t kFrameHeaderSize = 28;
constexpr std::size_t kFrameIdField = 0;
constexpr std::size_t kFrameNext = 4;
constexpr std::size_t kFramePrev = 8;
constexpr std::size_t kFrameLength = 12;   // bytes after the frame header
constexpr std::size_t kFrameMsgLength = 16;
constexpr std::size_t kFrameClen = 20;     // control information length
constexpr std::size_t kFrameType = 24;     // 16 bits
constexpr std::size_t kFrameReserved = 26;  // 16 bits
constexpr std::uint16_t kFrameTypeMessage = 0;
constexpr std::uint16_t kFrameTypeFree = 1;

// Message header, offsets from its start (frame offset 28).
constexpr std::size_t kMsgHeaderSize = 238;
constexpr std::size_t kMsgAttr = 0;
constexpr std::size_t kMsgFrom = 4;        // 36 bytes
constexpr std::size_t kMsgTo = 40;         // 36 bytes
constexpr std::size_t kNameSize = 36;
constexpr std::size_t kMsgSubject = 76;    // 72 bytes
constexpr std::size_t kSubjectSize = 72;
constexpr std::size_t kMsgOrig = 148;      // zone, net, node, point: 16 bits each
constexpr std::size_t kMsgDest = 156;
constexpr std::size_t kMsgDateWritten = 164;  // DOS date, then DOS time
constexpr std::size_t kMsgDateArrived = 168;
constexpr std::size_t kMsgUtcOffset = 172;    // 16 bits
constexpr std::size_t kMsgReplyTo = 174;
constexpr std::size_t kMsgReplies = 178;      // 9 umsgids
constexpr std::size_t kReplyCount = 9;
constexpr std::size_t kMsgUmsgid = 214;
constexpr std::size_t kMsgFtscDate = 218;     // 20 bytes
constexpr std::size_t kFtscDateSize = 20;

// Index record.
constexpr std::size_t kIndexRecordSize = 12;
constexpr std::size_t kIndexOffset = 0;
constexpr std::size_t kIndexUmsgid = 4;
constexpr std::size_t kIndexHash = 8;

static_assert(kMsgFtscDate + kFtscDateSize == kMsgHeaderSize, "header size");
static_assert(kMsgReplies + 4 * kReplyCount == kMsgUmsgid, "replies");

// Little-endian access to a byte string or buffer.
inline std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The same over std::string images, for tests that patch files.
inline std::uint32_t Get32(const std::string& s, std::size_t at) {
  return Get32(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}
inline void Put32(std::string* s, std::size_t at, std::uint32_t v) {
  Put32(reinterpret_cast<std::uint8_t*>(&(*s)[0]) + at, v);
}

// The hash of an addressee's name kept in index records.
std::uint32_t NameHash(const std::string& name);

}  // namespace sq
}  // namespace skeindo

#endif  // SKEINDO_TOOLS_SQUISH_FORMAT_H_
