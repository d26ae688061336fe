// The contract between a message-base format and the linking core.
//
// The core (this folder) knows no file format: it makes subject keys,
// builds chains and reply trees, and owns the link buffer. Each format is a
// room of its own (linking/squish/, linking/jam/, ...) that reads its files,
// hands the core one working record per message, and writes back what the
// core decides. The core never includes a room and rooms never include each
// other; the driver reaches a room only through its *_area.h, whose entry
// point is Link<Format>Area.
//
// What a room does to link one area of n messages:
//
//  1. Memory. ReserveLinkBuffer(n) for subject chains, or
//     ReserveLinkBuffer(n, kTreeBytesPerMessage) for reply trees
//     (link_buffer.h, tree_layout.h). Out of memory abandons the area.
//  2. Entries. It fills the n 8-byte entries at the front of the block with
//     (position << 32 | order number), sorted ascending
//     (OrderByFilePosition, entry_sort.h). The position is where the
//     message's link fields lie in the file the room writes (Squish: the
//     frame offset in the data file; JAM: the header offset in the header
//     file); the order number is the value a link to the message holds and
//     the order of a chain (Squish: umsgid; JAM: base number + index
//     position). Number 0 means "no message" in every link. A format of
//     one file per message (*.MSG) has no positions in a file: its position
//     names the message's file, and its records are in number order.
//  3. Records. Front to back in entry order it fills record i (link_record.h):
//     Position, Number, OldReplyTo and OldFirstReply (the two link values
//     the chain write-back compares with), KeyLength and Key from
//     MakeSubjectKey(subject, ..., LinkKeyRoom()) (subject_key.h), and turns
//     entry i into KeyEntry(HashRecordKey(record), i) (link_chain.h). A
//     message the room leaves out (deleted, unreadable) gets no record.
//     Damage that makes the area untrustworthy is handed back as AreaDamage
//     (area_damage.h) before anything is written, for the caller's retry.
//     Reply trees: in the same pass the room fills the message's 40-byte
//     kludge record (tree_layout.h):
//       msgid_hash, msgid_check, reply_hash, reply_check: the MSGID and
//         REPLY values hashed by KludgeValueHashes (kludge_value.h; 0 when
//         absent);
//       from_name, to_name: PersonNameHash (person_name.h) of the bare bytes
//         of the author's and the addressee's name, wherever the format keeps
//         them (Squish: the 36-byte From and To fields of the message header;
//         JAM: the first sender and receiver subfields; a missing name is
//         PersonNameHash(nullptr, 0)); the hash stops at a NUL, drops the
//         blanks at both ends and folds ASCII case, so the room hands the
//         field as it stands;
//       subject_flags: kSubjectReplyPrefix (reply_tree.h) when
//         SubjectHasReplyPrefix (subject_key.h) holds for the 72 subject
//         bytes the key was made from;
//       written: the time of day the message was written, in minutes from
//         midnight (kNoTime when the header holds none; quote_text.h), from
//         the header (Squish: the DOS time word of DateWritten; JAM:
//         DateWritten, a Unix time; *.MSG: the date text);
//       initials: InitialsCode (quote_text.h) of the author's name;
//     and up to four bytes of its own (Squish keeps which reply slots lie
//     in the file, JAM the old ReplyNext link).
//  4. The core. Subject chains: SortByKeyHash, then ChainRecords stores in
//     each record NewReplyTo (the previous message of its chain, 0 for the
//     first) and NewFirstReply (the next, 0 for the last). Reply trees:
//     PrepareNumberOrder, SortByHigh32 (radix_sort.h), FillByPosition and
//     BuildTreeGuarded give, by position in number order, parent,
//     first_child and next_sibling (kNoMessage for none; NumberAt turns a
//     position into the link value; TreeLayout::position maps a record to
//     its position). The room hands BuildTreeGuarded a ReadMessageText
//     (tree_layout.h): the author's name and the text (after the header
//     and kludges) of the message of a record. The builder calls it only
//     for the messages its REPLY rule leaves without a parent and for the
//     candidates they weigh, a bounded number per message (reply_tree.h);
//     the room reads the text where it lies (Squish: the mapped frame; JAM:
//     the text file, mapped read-only; *.MSG: the file read again), and
//     the core reads the quotes (quote_text.h).
//  5. Write-back. Front to back through its file, the room writes only the
//     link fields whose new value differs from the value it read, nothing
//     else in any file, and nothing at all in a dry run (g_settings.DryRun);
//     it counts the messages with at least one differing field. Which of its
//     fields hold the links is the room's own business (Squish: ReplyTo and
//     nine Replies slots; JAM: ReplyTo, Reply1st, ReplyNext), as is what it
//     does with a tree's children beyond its slots.
//
// A room of small files (*.MSG) reads and writes them through the OS table
// (one listing, one read per message, small writes), with no mapping.
// Reading and writing a mapped file go through g_os.guard_memory_faults
// (another program may cut the file short): the guarded functions hold
// nothing that needs destruction and leave their outcome in their context.
// Every field is read and written through little_endian.h, every offset
// checked with FitsInFile (file_range.h) before it is touched.
#ifndef SKEINDO_LINKING_AREA_FORMAT_H_
#define SKEINDO_LINKING_AREA_FORMAT_H_

#include "linking/area_damage.h"
#include "linking/entry_sort.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/subject_key.h"

#endif  // SKEINDO_LINKING_AREA_FORMAT_H_
