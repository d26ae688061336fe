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

// One message, in ascending umsgid order (ties by frame offset).
struct TreeRuleMessage {
  std::string msgid;  // ReferenceKludgeValue form
  std::string reply;
  std::string key;    // subject key
};

// The parent of each message (index into messages, -1 for a root).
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
