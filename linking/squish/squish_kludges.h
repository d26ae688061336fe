// Finding the MSGID and REPLY kludges of a Squish message.
//
// A message frame holds, after its 28-byte frame header and the 238-byte
// message header, clen bytes of control information: kludge lines, read as
// linking/kludge_scan.h tells.
//
// Damaged frames are read within bounds: the control information is cut to
// the frame (frame length and message length) and to the data file; a value
// that runs into such a cut, or longer than kMaxKludgeValue, is taken as
// absent.
#ifndef SKEINDO_LINKING_SQUISH_SQUISH_KLUDGES_H_
#define SKEINDO_LINKING_SQUISH_SQUISH_KLUDGES_H_

#include <cstddef>
#include <cstdint>

#include "linking/kludge_scan.h"
#include "linking/squish/squish_fields.h"

namespace skeindo {

// Frame header fields read for the control information.
constexpr std::size_t kFrameLengthOffset = 12;     // bytes after the header
constexpr std::size_t kFrameMsgLengthOffset = 16;  // message header and text
constexpr std::size_t kFrameClenOffset = 20;       // control information
constexpr std::size_t kMessageHeaderSize = 238;
constexpr std::size_t kControlOffset = kFrameHeaderSize + kMessageHeaderSize;

// The reply list of the message header: nine umsgids, the first of them the
// first-reply field linking by subject writes.
constexpr std::size_t kReplySlots = 9;
constexpr std::size_t kReplySlotOffset = kFirstReplyOffset;
// Bytes of a frame up to the end of its last reply slot.
constexpr std::size_t kFrameRepliesEnd = kReplySlotOffset + 4 * kReplySlots;
static_assert(kFrameRepliesEnd == kFrameHeaderSize + 214, "reply list");

// Finds the values in the control information (spans counted from the first
// byte of the data file) of the frame at `offset` of
// the data file [data, data + size). The frame's first kFrameUsedSize bytes
// must lie inside the file.
void FindSquishKludges(const std::uint8_t* data, std::size_t size,
                       std::uint32_t offset, KludgeSpan* msgid,
                       KludgeSpan* reply);

// The message text of the frame at `offset` (the bytes after the control
// information, cut like it to the frame and to the file), as a span counted
// from the data file's first byte; empty when there is none. The frame's
// first kControlOffset bytes must lie inside the file.
KludgeSpan FindSquishText(std::size_t size, const std::uint8_t* frame,
                          std::uint32_t offset);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SQUISH_SQUISH_KLUDGES_H_
