#include "linking/squish/squish_kludges.h"

#include <cstring>

#include "linking/kludge_value.h"
#include "linking/little_endian.h"

namespace skeindo {

namespace {

constexpr std::uint8_t kKludgeStart = 0x01;
constexpr std::size_t kNameSize = 6;  // "MSGID:" and "REPLY:"

bool EndsValue(std::uint8_t c) {
  return c == kKludgeStart || c == '\0' || c == '\r' || c == '\n';
}

// The value starting at control[at], up to `end`; `cut` tells whether `end`
// is a cut of damaged control information rather than its real end.
KludgeSpan ValueAt(const std::uint8_t* control, std::size_t at,
                   std::size_t end, bool cut, std::size_t control_offset) {
  std::size_t stop = at;
  while (stop < end && !EndsValue(control[stop])) ++stop;
  const std::size_t length = stop - at;
  if ((stop == end && cut) || length == 0 || length > kMaxKludgeValue) {
    return {0, 0};
  }
  return {static_cast<std::uint32_t>(control_offset + at),
          static_cast<std::uint32_t>(length)};
}

}  // namespace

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
  if (!FitsInFile(offset, kControlOffset, size)) return;
  const std::size_t in_file = size - offset - kControlOffset;
  if (end > in_file) end = in_file;
  bool cut = false;
  if (clen <= end) {
    end = clen;
  } else {
    cut = true;
  }

  const std::uint8_t* control = frame + kControlOffset;
  const std::size_t control_offset = std::size_t{offset} + kControlOffset;
  bool msgid_seen = false;
  bool reply_seen = false;
  std::size_t at = 0;
  while (at < end && !(msgid_seen && reply_seen)) {
    const void* found = std::memchr(control + at, kKludgeStart, end - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) -
                                  control) + 1;
    if (end - at < kNameSize) break;
    if (!msgid_seen && std::memcmp(control + at, "MSGID:", kNameSize) == 0) {
      msgid_seen = true;
      *msgid = ValueAt(control, at + kNameSize, end, cut, control_offset);
    } else if (!reply_seen &&
               std::memcmp(control + at, "REPLY:", kNameSize) == 0) {
      reply_seen = true;
      *reply = ValueAt(control, at + kNameSize, end, cut, control_offset);
    }
  }
}

}  // namespace skeindo
