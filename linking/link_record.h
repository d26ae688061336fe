// The working record of one message, packed at LinkRecordSize stride in the
// link buffer; filled by the base format (area_format.h). Fields, without
// gaps:
//
//   0  Position       where the message's links lie in the format's file
//   4  Number         the message's order number (what links hold);
//                     replaced by NewReplyTo while the chains are built
//   8  OldReplyTo     the message's reply-to link as read
//  12  OldFirstReply  its first-reply (next in chain) link as read
//  16  KeyLength      one byte, 0..LinkLength
//  17  Key            LinkLength bytes
//
// Once a record's key has been compared for the last time, NewFirstReply is
// stored over KeyLength and the first three key bytes; hence the minimum
// record size of 20. Records are not aligned: every access goes through the
// little-endian helpers.
#ifndef SKEINDO_LINKING_LINK_RECORD_H_
#define SKEINDO_LINKING_LINK_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "linking/little_endian.h"

namespace skeindo {

constexpr std::size_t kRecPosition = 0;
constexpr std::size_t kRecNumber = 4;
constexpr std::size_t kRecNewReplyTo = kRecNumber;
constexpr std::size_t kRecOldReplyTo = 8;
constexpr std::size_t kRecOldFirstReply = 12;
constexpr std::size_t kRecKeyLength = 16;
constexpr std::size_t kRecNewFirstReply = kRecKeyLength;
constexpr std::size_t kRecKey = 17;
constexpr std::size_t kMinLinkRecordSize = kRecNewFirstReply + 4;

inline std::uint32_t RecPosition(const std::uint8_t* r) {
  return LoadLe32(r + kRecPosition);
}
inline std::uint32_t RecNumber(const std::uint8_t* r) {
  return LoadLe32(r + kRecNumber);
}
inline std::uint32_t RecNewReplyTo(const std::uint8_t* r) {
  return LoadLe32(r + kRecNewReplyTo);
}
inline std::uint32_t RecOldReplyTo(const std::uint8_t* r) {
  return LoadLe32(r + kRecOldReplyTo);
}
inline std::uint32_t RecOldFirstReply(const std::uint8_t* r) {
  return LoadLe32(r + kRecOldFirstReply);
}
inline std::uint32_t RecNewFirstReply(const std::uint8_t* r) {
  return LoadLe32(r + kRecNewFirstReply);
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_LINK_RECORD_H_
