#include "linking/kludge_scan.h"

#include <cstring>

#include "linking/kludge_value.h"

namespace skeindo {

namespace {

constexpr std::uint8_t kKludgeStart = 0x01;
constexpr std::size_t kNameSize = 6;  // "MSGID:" and "REPLY:"

bool EndsValue(std::uint8_t c) {
  return c == kKludgeStart || c == '\0' || c == '\r' || c == '\n';
}

KludgeSpan ValueAt(const std::uint8_t* text, std::size_t at, std::size_t end,
                   bool cut) {
  std::size_t stop = at;
  while (stop < end && !EndsValue(text[stop])) ++stop;
  const std::size_t length = stop - at;
  if ((stop == end && cut) || length == 0 || length > kMaxKludgeValue) {
    return {0, 0};
  }
  return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length)};
}

}  // namespace

void FindKludgeValues(const std::uint8_t* text, std::size_t end, bool cut,
                      KludgeSpan* msgid, KludgeSpan* reply) {
  *msgid = {0, 0};
  *reply = {0, 0};
  bool msgid_seen = false;
  bool reply_seen = false;
  std::size_t at = 0;
  while (at < end && !(msgid_seen && reply_seen)) {
    const void* found = std::memchr(text + at, kKludgeStart, end - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) -
                                  text) + 1;
    if (end - at < kNameSize) break;
    if (!msgid_seen && std::memcmp(text + at, "MSGID:", kNameSize) == 0) {
      msgid_seen = true;
      *msgid = ValueAt(text, at + kNameSize, end, cut);
    } else if (!reply_seen &&
               std::memcmp(text + at, "REPLY:", kNameSize) == 0) {
      reply_seen = true;
      *reply = ValueAt(text, at + kNameSize, end, cut);
    }
  }
}

}  // namespace skeindo
