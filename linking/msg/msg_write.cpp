/*
 * Brings the stored reply links of an area in line with newly computed ones. Each kept record's
 * links come from a callback, and only records that differ reach the file writer, whose outcome
 * decides whether the message is counted, passed over or ends the loop.
 */
#include "linking/msg/msg_write.h"

#include "linking/link_buffer.h"
#include "linking/link_record.h"
#include "linking/msg/msg_files.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

bool WriteMsgArea(MsgPass* pass, MsgLinks (*links)(void*, std::uint32_t),
                  void* context, std::uint32_t* changed) {
  const std::size_t stride = LinkRecordSize;
  // A dry run opens and checks the same files and writes nothing.
  const bool dry_run = g_settings.DryRun;
  *changed = 0;
  for (std::uint32_t i = 0; i < pass->kept; ++i) {
    const std::uint8_t* record = pass->records + std::size_t{i} * stride;
    const MsgLinks l = links(context, i);
    // Both links must match for the file to be left unopened; one difference rewrites the pair.
    if (l.reply_to == RecOldReplyTo(record) &&
        l.next_reply == RecOldFirstReply(record)) {
      continue;
    }
    const std::uint32_t position = RecPosition(record);
    const char* path = MsgPath(pass->paths, PositionNumber(position),
                               PositionLower(position));
    switch (WriteMsgLinks(path, RecordHeaderHash(*pass, i),
                          static_cast<std::uint16_t>(l.reply_to),
                          static_cast<std::uint16_t>(l.next_reply),
                          dry_run)) {
      case MsgFileWrite::kWritten:
        ++*changed;
        break;
      // A vanished file is passed over silently and not counted; the remaining messages are still
      // processed.
      case MsgFileWrite::kGone:
        break;
      case MsgFileWrite::kLink:
        Report(9, "Message %s left out: it is a symbolic link\n", path);
        break;
      case MsgFileWrite::kChanged:
        Note(9, "Message %s left out: changed while the area was linked\n",
               path);
        break;
      case MsgFileWrite::kOpenFailed:
        // Stopping here undoes nothing: files already written keep their new links, and *changed
        // still holds their count.
        return false;
      case MsgFileWrite::kWriteFault:
        Report(1, "! Error updating area %s\n", pass->tag);
        return false;
    }
  }
  return true;
}

}  // namespace skeindo
