/*
 * Locates the control information and the text of a message frame from stored lengths that may not
 * be true. Both functions take the smaller of the two frame lengths, subtract the message header
 * and cut what is left to the file, so a span ends inside both. A span of length 0 means nothing
 * was found.
 */
#include "linking/squish/squish_kludges.h"

#include <algorithm>

#include "linking/kludge_scan.h"
#include "linking/little_endian.h"

namespace skeindo {

void FindSquishKludges(const std::uint8_t* data, std::size_t size,
                       std::uint32_t offset, KludgeSpan* msgid,
                       KludgeSpan* reply) {
  *msgid = {0, 0};
  *reply = {0, 0};
  const std::uint8_t* frame = data + offset;
  const std::uint32_t clen = LoadLe32(frame + kFrameClenOffset);
  std::uint32_t room = LoadLe32(frame + kFrameLengthOffset);
  const std::uint32_t msg_length = LoadLe32(frame + kFrameMsgLengthOffset);
  if (msg_length < room) room = msg_length;
  if (room < kMessageHeaderSize) return;
  std::size_t end = room - kMessageHeaderSize;
  // Without this check the subtraction below would wrap for a frame that ends before its control
  // information.
  if (!FitsInFile(offset, kControlOffset, size)) return;
  const std::size_t in_file = size - offset - kControlOffset;
  if (end > in_file) end = in_file;
  bool cut = false;
  // With room 338 the limit is 100: a clen of 60 ends the scan at 60, while 150 leaves it at 100
  // and sets cut, so that a value running into that end is not taken for whole.
  if (clen <= end) {
    end = clen;
  } else {
    cut = true;
  }

  FindKludgeValues(frame + kControlOffset, end, cut, msgid, reply);
  // The spans count from the data file's first byte.
  const std::uint32_t control_offset = offset + kControlOffset;
  if (msgid->length != 0) msgid->offset += control_offset;
  if (reply->length != 0) reply->offset += control_offset;
}

KludgeSpan FindSquishText(std::size_t size, const std::uint8_t* frame,
                          std::uint32_t offset) {
  const std::uint32_t clen = LoadLe32(frame + kFrameClenOffset);
  std::uint32_t room = LoadLe32(frame + kFrameLengthOffset);
  const std::uint32_t msg_length = LoadLe32(frame + kFrameMsgLengthOffset);
  if (msg_length < room) room = msg_length;
  if (room < kMessageHeaderSize) return {0, 0};
  const std::size_t body = room - kMessageHeaderSize;
  // With room 338 and clen 60 the body is 100 bytes and the text 40; clen 100 leaves no text.
  if (clen >= body) return {0, 0};
  const std::size_t text = std::size_t{offset} + kControlOffset + clen;
  if (text >= size) return {0, 0};
  const std::size_t length = std::min(body - clen, size - text);
  return {static_cast<std::uint32_t>(text),
          static_cast<std::uint32_t>(length)};
}

}  // namespace skeindo
