// The parts of a JAM message base that linking reads or writes.
//
// Header file (".JHR"): a 1,024-byte file header ("JAM" and a NUL, then among
// others the base message number at offset 20), then message headers. A
// message header is 76 fixed bytes (the same signature first, the length of
// its subfields, the three link fields, the attribute bits) followed by that
// many bytes of subfields. A subfield is an 8-byte head (16-bit id, 16-bit
// reserved id, 32-bit data length) and its data; the subject, MSGID and REPLY
// are subfields; DateWritten (offset 36) is a Unix time in local time, and
// TxtOffset and TxtLen (60, 64) place the message text in the text file
// (".JDT"), which is read only by reply trees (-m) and never written. Index
// file (".JDX"): one 8-byte record per message number,
// from the base number up: the CRC of the addressee and the offset of the
// message header in the header file; a header offset of all ones stands for
// a deleted message, whatever the CRC field holds (writers leave either all
// ones or the old CRC there). Link fields hold message numbers. All integers
// are little-endian; everything else in both files is opaque here and never
// touched.
#ifndef SKEINDO_LINKING_JAM_JAM_FIELDS_H_
#define SKEINDO_LINKING_JAM_JAM_FIELDS_H_

#include <cstddef>
#include <cstdint>

#include "linking/little_endian.h"

namespace skeindo {

constexpr const char kJamHeaderExtension[] = ".JHR";
constexpr const char kJamIndexExtension[] = ".JDX";
constexpr const char kJamTextExtension[] = ".JDT";

// "JAM" followed by a NUL, read as a little-endian number: the first four
// bytes of the file header and of every message header.
constexpr std::uint32_t kJamSignature = 0x004D414A;

// File header.
constexpr std::size_t kJamFileHeaderSize = 1024;
constexpr std::size_t kJamBaseNumberOffset = 20;

// Message header: offsets count from its first byte.
constexpr std::size_t kJamSignatureOffset = 0;
constexpr std::size_t kJamSubfieldLengthOffset = 8;
constexpr std::size_t kJamReplyToOffset = 24;
constexpr std::size_t kJamReply1stOffset = 28;
constexpr std::size_t kJamReplyNextOffset = 32;
constexpr std::size_t kJamDateWrittenOffset = 36;
constexpr std::size_t kJamAttributeOffset = 52;
constexpr std::size_t kJamTextOffsetOffset = 60;
constexpr std::size_t kJamTextLengthOffset = 64;
constexpr std::size_t kJamMessageHeaderSize = 76;
constexpr std::uint32_t kJamDeletedAttribute = 0x80000000u;

// Subfield head and the ids linking reads.
constexpr std::size_t kJamSubfieldIdOffset = 0;
constexpr std::size_t kJamSubfieldLengthOfData = 4;
constexpr std::size_t kJamSubfieldHeadSize = 8;
constexpr std::uint16_t kJamSenderSubfield = 2;
constexpr std::uint16_t kJamReceiverSubfield = 3;
constexpr std::uint16_t kJamMsgidSubfield = 4;
constexpr std::uint16_t kJamReplySubfield = 5;
constexpr std::uint16_t kJamSubjectSubfield = 6;

// Index record.
constexpr std::size_t kJamIndexRecordSize = 8;
constexpr std::size_t kJamIndexHeaderOffset = 4;
constexpr std::uint32_t kJamDeletedHeaderOffset = 0xFFFFFFFF;

static_assert(kJamReplyNextOffset + 4 <= kJamMessageHeaderSize &&
                  kJamAttributeOffset + 4 <= kJamMessageHeaderSize,
              "the fields linking touches lie in the fixed header");
static_assert(kJamTextLengthOffset + 4 <= kJamMessageHeaderSize,
              "the text's place lies in the fixed header");

inline std::uint32_t JamBaseNumber(const std::uint8_t* file) {
  return LoadLe32(file + kJamBaseNumberOffset);
}
inline std::uint32_t JamSignature(const std::uint8_t* header) {
  return LoadLe32(header + kJamSignatureOffset);
}
inline std::uint32_t JamSubfieldLength(const std::uint8_t* header) {
  return LoadLe32(header + kJamSubfieldLengthOffset);
}
inline std::uint32_t JamAttribute(const std::uint8_t* header) {
  return LoadLe32(header + kJamAttributeOffset);
}
inline std::uint32_t JamReplyTo(const std::uint8_t* header) {
  return LoadLe32(header + kJamReplyToOffset);
}
// The minutes from midnight of DateWritten.
inline std::uint16_t JamMinutesWritten(const std::uint8_t* header) {
  const std::uint32_t seconds = LoadLe32(header + kJamDateWrittenOffset);
  return static_cast<std::uint16_t>(seconds % 86400u / 60u);
}
inline std::uint32_t JamTextOffset(const std::uint8_t* header) {
  return LoadLe32(header + kJamTextOffsetOffset);
}
inline std::uint32_t JamTextLength(const std::uint8_t* header) {
  return LoadLe32(header + kJamTextLengthOffset);
}
inline std::uint32_t JamReply1st(const std::uint8_t* header) {
  return LoadLe32(header + kJamReply1stOffset);
}
inline std::uint32_t JamReplyNext(const std::uint8_t* header) {
  return LoadLe32(header + kJamReplyNextOffset);
}
inline std::uint16_t JamSubfieldId(const std::uint8_t* head) {
  return static_cast<std::uint16_t>(head[kJamSubfieldIdOffset] |
                                    (head[kJamSubfieldIdOffset + 1] << 8));
}
inline std::uint32_t JamSubfieldDataLength(const std::uint8_t* head) {
  return LoadLe32(head + kJamSubfieldLengthOfData);
}
inline std::uint32_t JamIndexHeaderOffset(const std::uint8_t* record) {
  return LoadLe32(record + kJamIndexHeaderOffset);
}
inline bool JamIndexDeleted(const std::uint8_t* record) {
  return JamIndexHeaderOffset(record) == kJamDeletedHeaderOffset;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_JAM_JAM_FIELDS_H_
