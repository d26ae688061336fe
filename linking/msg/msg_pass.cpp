/*
 * Reads the candidate files in rising number order and packs what linking needs into parallel
 * arrays that share one record index. CountMsgCandidates gives the upper bound for sizing them;
 * ReadMsgArea fills them and sets kept, which is lower when files are dropped. The caller must set
 * the array pointers first, and a non-null kludges pointer is what turns on reading text and
 * filling the reply-tree data.
 */
#include "linking/msg/msg_pass.h"

#include "linking/kludge_scan.h"
#include "linking/kludge_value.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/msg/msg_fields.h"
#include "linking/msg/msg_files.h"
#include "linking/person_name.h"
#include "linking/quote_text.h"
#include "linking/reply_tree.h"
#include "linking/subject_key.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

// Both spellings of one number (POSIX): the one the husky tools would
// write counts, as for the files of the other formats.
bool ChooseLower(std::uint8_t seen) {
  if (seen == kLowerSeen) return true;
  if (seen == kUpperSeen) return false;
  return g_settings.LowerCaseBaseNames;
}


// Needs got to be at least the header size, or the subtraction below would wrap; ReadMsgArea drops
// shorter files first.
void FillKludges(const std::uint8_t* bytes, std::uint32_t got,
                 MsgKludgeRecord* k) {
  const std::uint8_t* text = bytes + kMsgHeaderSize;
  const std::size_t in_buffer = got - kMsgHeaderSize;
  // The text ends at its NUL; without one in the bytes read, the read may
  // have cut it.
  std::size_t end = in_buffer;
  // Only a full 1024 bytes without a NUL count as cut: a file of 500 bytes gives 310 bytes of
  // text, and the text simply ends there.
  bool cut = in_buffer == kMsgKludgeBytes;
  for (std::size_t i = 0; i < in_buffer; ++i) {
    if (text[i] == '\0') {
      end = i;
      cut = false;
      break;
    }
  }
  KludgeSpan msgid, reply;
  FindKludgeValues(text, end, cut, &msgid, &reply);
  KludgeValueHashes(text + msgid.offset, msgid.length, &k->msgid_hash,
                    &k->msgid_check);
  KludgeValueHashes(text + reply.offset, reply.length, &k->reply_hash,
                    &k->reply_check);
}

}  // namespace

std::uint32_t CountMsgCandidates(const MsgListing& listing) {
  std::uint32_t count = 0;
  for (std::uint32_t number = 1; number <= kMaxMsgNumber; ++number) {
    if (listing.found[number] != 0) ++count;
  }
  return count;
}

bool ReadMsgArea(MsgPass* pass) {
  const bool trees = pass->kludges != nullptr;
  const std::uint32_t want = static_cast<std::uint32_t>(
      kMsgHeaderSize + (trees ? kMsgKludgeBytes : 0));
  std::uint8_t bytes[kMsgHeaderSize + kMsgKludgeBytes];
  const std::size_t stride = LinkRecordSize;
  pass->kept = 0;
  // The tosser's library keeps its mark in the area's first message, the
  // lowest-numbered file: 1.MSG while that exists, another number once it
  // has been deleted. Only that file can be the mark.
  bool first = true;
  for (std::uint32_t number = 1; number <= kMaxMsgNumber; ++number) {
    const std::uint8_t seen = pass->listing->found[number];
    if (seen == 0) continue;
    const bool lower = ChooseLower(seen);
    if (seen == (kUpperSeen | kLowerSeen)) {
      // Copied into a string because the next MsgPath call reuses the same buffer.
      const std::string other = MsgPath(pass->paths, number, !lower);
      Note(9, "Message %s left out: %s has the same number\n",
             other.c_str(), MsgPath(pass->paths, number, lower));
    }
    const char* path = MsgPath(pass->paths, number, lower);
    std::uint32_t got = 0;
    switch (ReadMsgFile(path, bytes, want, &got)) {
      case MsgFileRead::kRead:
        break;
      case MsgFileRead::kGone:
        // The first flag stays set, so when 1.MSG has vanished the next file read can still be the
        // mark.
        continue;
      case MsgFileRead::kLink:
        Report(9, "Message %s left out: it is a symbolic link\n", path);
        continue;
      case MsgFileRead::kFailed:
        return false;
    }
    const bool lowest = first;
    // Cleared before the size check: a short lowest file uses up the turn, and the next number is
    // taken as a message whatever its From field holds.
    first = false;
    if (got < kMsgHeaderSize) {
      Note(9, "Message %s left out: shorter than a message header\n", path);
      continue;
    }
    if (lowest && HasHighWaterMarkFrom(bytes)) continue;

    // The index is taken only after the last reason to drop a file, so the arrays have no gaps and
    // a higher index means a higher message number.
    const std::uint32_t i = pass->kept++;
    std::uint8_t* record = pass->records + std::size_t{i} * stride;
    // 5.msg is stored as 65536 + 5 = 65541; numbers fit in the low 16 bits, so the flag cannot
    // collide with them.
    StoreLe32(record + kRecPosition, number | (lower ? kLowerCaseName : 0));
    StoreLe32(record + kRecNumber, number);
    StoreLe32(record + kRecOldReplyTo, MsgReplyTo(bytes));
    StoreLe32(record + kRecOldFirstReply, MsgNextReply(bytes));
    record[kRecKeyLength] = static_cast<std::uint8_t>(
        MakeSubjectKey(MsgSubject(bytes), record + kRecKey, pass->key_room));
    // Hashes the key just stored in the record, so it must follow MakeSubjectKey; the index i
    // leads from the entry back to its record after sorting.
    pass->entries[i] = KeyEntry(HashRecordKey(record), i);
    const std::uint64_t hash = HashMsgHeader(bytes);
    std::memcpy(pass->hashes + std::size_t{i} * 8, &hash, sizeof hash);
    if (trees) {
      MsgKludgeRecord& k = pass->kludges[i];
      FillKludges(bytes, got, &k);
      k.from_name = PersonNameHash(bytes + kMsgFromOffset, kMsgFromLength);
      k.to_name = PersonNameHash(bytes + kMsgToOffset, kMsgToLength);
      k.initials = InitialsCode(bytes + kMsgFromOffset, kMsgFromLength);
      k.written = MsgMinutesWritten(bytes);
      k.subject_flags =
          SubjectHasReplyPrefix(MsgSubject(bytes)) ? kSubjectReplyPrefix : 0;
    }
  }
  return true;
}

}  // namespace skeindo
