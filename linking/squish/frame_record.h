// One Squish frame and its working record (link_record.h): the frame pass
// that fills the record, and the write-back of the two links a frame holds
// in its fixed part. Shared by the subject chains (squish_area.cpp) and the
// reply trees (squish_tree.cpp); both run under the memory-fault guard.
#ifndef SKEINDO_LINKING_SQUISH_FRAME_RECORD_H_
#define SKEINDO_LINKING_SQUISH_FRAME_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "linking/file_range.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/little_endian.h"
#include "linking/squish/squish_fields.h"
#include "linking/subject_key.h"

namespace skeindo {

enum class FrameRead {
  kRead,        // the record is filled
  kBadFrame,    // the frame id is wrong; frame offset and umsgid are filled
  kOutsideFile  // the frame's fixed part does not lie in the file
};

// Fills `record` from the frame that *entry (frame offset << 32 | umsgid)
// names in the data file of `size` bytes, and on kRead replaces *entry by
// the record's key entry for record number `index` (link_chain.h).
inline FrameRead ReadFrameRecord(const std::uint8_t* data, std::size_t size,
                                 std::uint64_t* entry, std::uint32_t index,
                                 std::uint8_t* record, unsigned key_room) {
  const auto offset = static_cast<std::uint32_t>(*entry >> 32);
  StoreLe32(record + kRecPosition, offset);
  StoreLe32(record + kRecNumber, static_cast<std::uint32_t>(*entry));
  if (!FitsInFile(offset, kFrameIdSize, size)) return FrameRead::kOutsideFile;
  const std::uint8_t* frame = data + offset;
  if (ReadFrameId(frame) != kFrameId) return FrameRead::kBadFrame;
  if (!FitsInFile(offset, kFrameUsedSize, size)) {
    return FrameRead::kOutsideFile;
  }
  record[kRecKeyLength] = static_cast<std::uint8_t>(
      MakeSubjectKey(FrameSubject(frame), record + kRecKey, key_room));
  StoreLe32(record + kRecOldReplyTo, ReadReplyTo(frame));
  StoreLe32(record + kRecOldFirstReply, ReadFirstReply(frame));
  *entry = KeyEntry(HashRecordKey(record), index);
  return FrameRead::kRead;
}

// Writes the frame's reply-to and first-reply links where they differ from
// the old ones in `record` (nothing is written when `write` is false, in a
// dry run); true when either differs.
inline bool WriteFrameLinks(std::uint8_t* frame, const std::uint8_t* record,
                            std::uint32_t reply_to, std::uint32_t first_reply,
                            bool write) {
  bool differs = false;
  if (reply_to != RecOldReplyTo(record)) {
    if (write) WriteReplyTo(frame, reply_to);
    differs = true;
  }
  if (first_reply != RecOldFirstReply(record)) {
    if (write) WriteFirstReply(frame, first_reply);
    differs = true;
  }
  return differs;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SQUISH_FRAME_RECORD_H_
