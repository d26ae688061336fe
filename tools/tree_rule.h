// Reply trees worked out the slow, obvious way, for checking the linker's
// -m mode: kludges read by plain string handling, parents found by scanning
// every message, descendants by walking up, children by sorting. Used by
// tests, sqdump and the benchmark's link checker.
#ifndef SKEINDO_TOOLS_TREE_RULE_H_
#define SKEINDO_TOOLS_TREE_RULE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skeindo {

// The MSGID and REPLY values of the frame at `offset` of the data file, as
// they stand ("" when the kludge is missing, empty, cut off by a damaged
// length or longer than 200 bytes).
void ReferenceFrameKludges(const std::string& data, std::uint32_t offset,
                           std::string* msgid, std::string* reply);

// A value as compared: blanks around dropped, blank runs between fields made
// one space, the last of two or more fields (the serial number) in lower
// case; a leading double-quoted address is one field. "" when absent.
std::string ReferenceKludgeValue(const std::string& value);

// A From or To name as compared: cut at its first NUL, blanks (space, tab)
// at both ends dropped, ASCII letters in lower case.
std::string ReferencePersonName(const std::string& field);

// Whether a subject field begins, after blanks, with one whole reply prefix
// ("Re:", "Re^n:", "Re[n]:", R and e in either case) within its 72 bytes.
bool ReferenceReplyPrefix(const std::string& subject);

// One message, in ascending umsgid order (ties by frame offset).
struct TreeRuleMessage {
  std::string msgid;  // ReferenceKludgeValue form
  std::string reply;
  std::string key;    // subject key
  std::string from;   // ReferencePersonName form
  std::string to;
  bool reply_prefix = false;  // ReferenceReplyPrefix of the subject
  std::string author;         // the From field as it stands
  std::string text;           // the message text (tools/quote_rule.h)
  int written = -1;           // minutes from midnight, -1: none
};

// The text of the frame at `offset` (after the control information, cut to
// the frame and the file) and the time of its DateWritten, into m.
void ReferenceFrameText(const std::string& data, std::uint32_t offset,
                        TreeRuleMessage* m);

// The parent of each message (index into messages, -1 for a root): by REPLY
// (the first message with that MSGID), circles cut at their earliest
// message. Then, in order, each message still without a parent whose REPLY
// is missing or names no message, and whose text quotes (quote_rule.h):
// among the first 32 earlier messages of its key (not empty) that do not
// descend from it, nearest first, the one with the best evidence, weighed
// H (its time is in the quote header), T (a tenth of the quote's level-1
// shingles are in its own text), I (its author's initials are among the
// level-1 prefixes), D (written by the addressee to the author), A (written
// by the addressee), in that order, the nearest on ties; it is the parent
// when H, T or I holds. Else, when the quote has level-1 initials, the
// nearest of the 50 messages before it that does not descend from it and
// for which T and I hold. Else, a message still without a parent whose
// subject carries a reply prefix or whose REPLY names no message, and whose
// key is not empty, takes among the earlier messages of its key that do not
// descend from it the nearest written by its addressee to its author, else
// the nearest written by its addressee, else the nearest.
std::vector<long> ReferenceTreeParents(
    const std::vector<TreeRuleMessage>& messages);

// The data file `before` (with its index) as -m linking must leave it:
// ReplyTo and the nine Replies slots of every message set by the tree rule
// (slots past the end of the file untouched), nothing else changed. False
// with a reason when a frame lies outside the data file or the index is
// short.
bool ExpectedTreeData(const std::string& before, const std::string& index,
                      std::size_t link_length, bool fold_russian,
                      std::string* expected, std::string* error);

// The files of a *.MSG area (file name to bytes) as -m linking must leave
// them: in every message file with a whole header, replyTo the parent's
// number and nextReply the first reply's (the lowest-numbered child), by the
// tree rule over the messages in number order with the first MSGID and
// REPLY kludges of their texts; everything else untouched, the high-water
// mark included.
void ExpectedTreeMsgFiles(const std::map<std::string, std::string>& before,
                          std::size_t link_length, bool fold_russian,
                          std::map<std::string, std::string>* expected);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_TREE_RULE_H_
