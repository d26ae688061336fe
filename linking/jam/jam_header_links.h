// The write-back of the three links a JAM message header holds (ReplyTo,
// Reply1st, ReplyNext), shared by the subject chains (jam_area.cpp) and the
// reply trees (jam_tree.cpp); both run under the memory-fault guard.
#ifndef SKEINDO_LINKING_JAM_JAM_HEADER_LINKS_H_
#define SKEINDO_LINKING_JAM_JAM_HEADER_LINKS_H_

#include <cstdint>

#include "linking/jam/jam_fields.h"
#include "linking/link_record.h"
#include "linking/little_endian.h"

namespace skeindo {

// Writes each link of `header` whose new value differs from the old one:
// ReplyTo and Reply1st as read into `record`, ReplyNext as `old_reply_next`.
// Nothing is written when `write` is false (a dry run); true when any
// differs.
inline bool WriteHeaderLinks(std::uint8_t* header, const std::uint8_t* record,
                             std::uint32_t reply_to, std::uint32_t reply_1st,
                             std::uint32_t reply_next,
                             std::uint32_t old_reply_next, bool write) {
  bool differs = false;
  if (reply_to != RecOldReplyTo(record)) {
    if (write) StoreLe32(header + kJamReplyToOffset, reply_to);
    differs = true;
  }
  if (reply_1st != RecOldFirstReply(record)) {
    if (write) StoreLe32(header + kJamReply1stOffset, reply_1st);
    differs = true;
  }
  if (reply_next != old_reply_next) {
    if (write) StoreLe32(header + kJamReplyNextOffset, reply_next);
    differs = true;
  }
  return differs;
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_JAM_JAM_HEADER_LINKS_H_
