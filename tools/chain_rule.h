// The linking result worked out the slow, obvious way, for checking the
// linker: subject keys by plain string handling (no state table), chains by
// grouping equal keys and sorting each group by umsgid. Used by tests and by
// the benchmark's link checker.
#ifndef SKEINDO_TOOLS_CHAIN_RULE_H_
#define SKEINDO_TOOLS_CHAIN_RULE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skeindo {

// The key of a 72-byte subject field: leading blanks and reply prefixes
// ("Re:", "Re^<digits>:", "Re[<digits>]:", R and e of either case) dropped,
// blank runs made one blank, blanks at the end dropped, with fold_russian the
// code page 866 er/u after the first key byte made Latin p/y, cut to
// link_length bytes without a final blank. A prefix cut off by the end of a
// field that holds no NUL is dropped; one cut off by a NUL is text.
std::string ReferenceSubjectKey(const std::string& field,
                                std::size_t link_length, bool fold_russian);

// One message as the chain rule sees it: its subject key and its number
// (umsgid, or message number), and the links the rule gives it.
struct ChainMessage {
  std::string key;
  std::uint32_t number = 0;
  std::uint32_t previous = 0;  // reply-to: the number before it, 0 for none
  std::uint32_t next = 0;      // first reply: the number after it, 0 for none
};

// The chain rule: messages with equal keys form one chain in ascending order
// of their numbers, each linked to its neighbours. Sets previous and next of
// every message; the order of messages with equal key and number (whose
// links are then left open) is the order given.
void ReferenceChains(std::vector<ChainMessage>* messages);

// The data file `before` (with its index) as linking must leave it: every
// message's reply-to and first-reply set by the chain rule, nothing else
// changed. False with a reason when a frame lies outside the data file or
// the index is short.
bool ExpectedLinkedData(const std::string& before, const std::string& index,
                        std::size_t link_length, bool fold_russian,
                        std::string* expected, std::string* error);

// The files of a *.MSG area (file name to bytes, as tools/msg_reader.h
// reads them) as linking must leave them: in every message file with a
// whole header, replyTo the number of the previous message of its chain and
// nextReply the next one's (chains by subject key, in number order); the
// high-water mark, short files, names that are no message numbers and every
// other byte untouched.
void ExpectedLinkedMsgFiles(const std::map<std::string, std::string>& before,
                            std::size_t link_length, bool fold_russian,
                            std::map<std::string, std::string>* expected);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_CHAIN_RULE_H_
