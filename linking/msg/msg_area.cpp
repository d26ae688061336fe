/*
 * Links one message folder, from listing to write-back. The folder is listed once, and the number
 * of candidates found sizes the link buffer, which is then divided among the per-message arrays.
 * With reply trees on, the rest is handed to the tree code; otherwise the messages are read,
 * sorted by key hash, chained and written. Both results are zeroed first, so an early return
 * leaves them defined.
 */
#include "linking/msg/msg_area.h"

#include <string>

#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/msg/msg_names.h"
#include "linking/msg/msg_pass.h"
#include "linking/msg/msg_tree.h"
#include "linking/msg/msg_write.h"
#include "linking/tree_layout.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

// Bytes per message beyond its entry and record in chain mode: the header
// hash.
constexpr std::size_t kChainBytesPerMessage = 8;

void ReportLeftOutNames(MsgPaths* paths, const MsgListing& listing) {
  for (const std::string& name : listing.no_number) {
    Note(9, "Message %s%s left out: its name is no message number\n",
           paths->prefix.c_str(), name.c_str());
  }
  for (const std::string& name : listing.past_limit) {
    Note(9, "Message %s%s left out: number past 65535\n",
           paths->prefix.c_str(), name.c_str());
  }
}

// Handed to WriteMsgArea as the source of the new links. The context is the MsgPass itself and the
// values come from record i, so it can be used only once ChainRecords has run.
MsgLinks ChainLinks(void* context, std::uint32_t i) {
  const MsgPass& pass = *static_cast<const MsgPass*>(context);
  const std::uint8_t* record = pass.records + std::size_t{i} * LinkRecordSize;
  return {RecNewReplyTo(record), RecNewFirstReply(record)};
}

}  // namespace

bool LinkMsgArea(const char* tag, const char* folder, std::uint32_t* changed,
                 std::uint32_t* total) {
  *changed = 0;
  *total = 0;
  MsgListing listing;
  const std::uint32_t code = ListMsgFolder(folder, &listing);
  if (code != 0) {
    Report(1, "! Cannot open folder %s (%u)\n", folder, code);
    return false;
  }
  MsgPaths paths;
  StartMsgPaths(folder, &paths);
  ReportLeftOutNames(&paths, listing);
  const std::uint32_t n = CountMsgCandidates(listing);
  // A folder without messages is a success, and no buffer is reserved for it.
  if (n == 0) return true;

  const bool trees = g_settings.ReplyTrees;
  std::uint8_t* block =
      ReserveLinkBuffer(n, trees ? kMsgTreeBytesPerMessage : kChainBytesPerMessage);
  if (block == nullptr) {
    Report(1, "! Not enough memory\n");
    return false;
  }
  MsgPass pass = {};
  pass.tag = tag;
  pass.paths = &paths;
  pass.listing = &listing;
  pass.key_room = LinkKeyRoom();

  if (trees) {
    switch (LinkMsgTree(&pass, block, n, changed)) {
      case MsgTreeOutcome::kLinked:
        *total = pass.kept;
        return true;
      case MsgTreeOutcome::kReadFailed:
      case MsgTreeOutcome::kWriteFailed:
        return false;
      // Only a fault reaches the damage report below; the other two failures return without a
      // further line.
      case MsgTreeOutcome::kFault:
        break;
    }
    Report(1, "! Error reading %s. Area is possibly damaged\n", tag);
    return false;
  }

  // Chains: n entries of 8 bytes (see link_chain.h), n records, then the n
  // header hashes.
  const std::size_t stride = LinkRecordSize;
  // The arrays are spaced by n, not by kept, which is known only after reading: with n = 10 the
  // records start at byte 80 even if 3 messages are kept.
  pass.entries = reinterpret_cast<std::uint64_t*>(block);
  pass.records = block + std::size_t{n} * kLinkEntrySize;
  pass.hashes = pass.records + std::size_t{n} * stride;
  if (!ReadMsgArea(&pass)) return false;
  *total = pass.kept;
  if (pass.kept == 0) return true;
  SortByKeyHash(pass.entries, pass.kept);
  ChainRecords(pass.entries, pass.kept, pass.records);
  return WriteMsgArea(&pass, ChainLinks, &pass, changed);
}

}  // namespace skeindo
