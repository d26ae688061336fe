// The parts of a Squish message base that linking reads or writes.
//
// Data file (".SQD"): a header whose 32-bit field at offset 8 is the message
// count, then message frames. A frame starts with a 28-byte frame header
// (frame id first), followed by the message header, which holds the From and
// To names (read for reply trees), the subject and the two link fields. Index
// file (".SQI"): one 12-byte record per message, in message-number order:
// frame offset, umsgid, and a field that linking never reads. All integers are
// little-endian. Everything else in both files is opaque here and is never
// touched.
#ifndef SKEINDO_LINKING_SQUISH_SQUISH_FIELDS_H_
#define SKEINDO_LINKING_SQUISH_SQUISH_FIELDS_H_

#include <cstddef>
#include <cstdint>

#include "linking/file_range.h"
#include "linking/little_endian.h"
#include "linking/subject_key.h"

namespace skeindo {

constexpr const char kDataExtension[] = ".SQD";
constexpr const char kIndexExtension[] = ".SQI";

// Data-file header.
constexpr std::size_t kMessageCountOffset = 8;

// Message frame: offsets count from the first byte of the frame.
constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr std::size_t kFrameIdOffset = 0;
constexpr std::size_t kFrameIdSize = 4;
constexpr std::size_t kFrameHeaderSize = 28;
constexpr std::size_t kFromOffset = kFrameHeaderSize + 4;  // author
constexpr std::size_t kToOffset = kFrameHeaderSize + 40;   // addressee
constexpr std::size_t kNameLength = 36;
constexpr std::size_t kSubjectOffset = kFrameHeaderSize + 76;
// DateWritten: a DOS date word, then a DOS time word (hours in bits 11..15,
// minutes in bits 5..10, seconds / 2 in bits 0..4).
constexpr std::size_t kDateWrittenOffset = kFrameHeaderSize + 164;
constexpr std::size_t kTimeWrittenOffset = kDateWrittenOffset + 2;
constexpr std::size_t kReplyToOffset = kFrameHeaderSize + 174;
constexpr std::size_t kFirstReplyOffset = kFrameHeaderSize + 178;
// A frame is usable only when this many of its bytes lie inside the file:
// everything linking touches ends with the first-reply field.
constexpr std::size_t kFrameUsedSize = kFirstReplyOffset + 4;

// Index record.
constexpr std::size_t kIndexRecordSize = 12;
constexpr std::size_t kIndexFrameOffset = 0;
constexpr std::size_t kIndexUmsgid = 4;

static_assert(kSubjectOffset == 104 && kReplyToOffset == 202 &&
                  kFirstReplyOffset == 206 && kFrameUsedSize == 210,
              "frame layout");
static_assert(kSubjectOffset + kSubjectLength <= kReplyToOffset,
              "the subject lies inside the used part of a frame");
static_assert(kToOffset + kNameLength == kSubjectOffset,
              "the names lie before the subject");

// The message count of a data file of `size` bytes (at least 1), read as a
// signed number. Bytes of the field that lie past the end of a short file
// count as zero.
inline std::int32_t ReadMessageCount(const std::uint8_t* data,
                                     std::size_t size) {
  std::uint8_t field[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && kMessageCountOffset + i < size; ++i) {
    field[i] = data[kMessageCountOffset + i];
  }
  return static_cast<std::int32_t>(LoadLe32(field));
}

inline std::uint32_t ReadFrameId(const std::uint8_t* frame) {
  return LoadLe32(frame + kFrameIdOffset);
}
inline const std::uint8_t* FrameSubject(const std::uint8_t* frame) {
  return frame + kSubjectOffset;
}
// The minutes from midnight of the time written, 0xFFFF when the time word
// holds no clock time.
inline std::uint16_t ReadMinutesWritten(const std::uint8_t* frame) {
  const std::uint16_t time = LoadLe16(frame + kTimeWrittenOffset);
  const unsigned hours = time >> 11;
  const unsigned minutes = (time >> 5) & 63u;
  if (hours > 23 || minutes > 59) return 0xFFFF;
  return static_cast<std::uint16_t>(hours * 60 + minutes);
}
inline std::uint32_t ReadReplyTo(const std::uint8_t* frame) {
  return LoadLe32(frame + kReplyToOffset);
}
inline std::uint32_t ReadFirstReply(const std::uint8_t* frame) {
  return LoadLe32(frame + kFirstReplyOffset);
}
inline void WriteReplyTo(std::uint8_t* frame, std::uint32_t umsgid) {
  StoreLe32(frame + kReplyToOffset, umsgid);
}
inline void WriteFirstReply(std::uint8_t* frame, std::uint32_t umsgid) {
  StoreLe32(frame + kFirstReplyOffset, umsgid);
}

inline std::uint32_t IndexFrameOffset(const std::uint8_t* record) {
  return LoadLe32(record + kIndexFrameOffset);
}
inline std::uint32_t IndexUmsgid(const std::uint8_t* record) {
  return LoadLe32(record + kIndexUmsgid);
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SQUISH_SQUISH_FIELDS_H_
