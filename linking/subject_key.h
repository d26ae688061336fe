// The subject key: a subject without its reply prefixes and extra blanks, cut
// to LinkLength bytes. Made by a table-driven walker over the 72 subject bytes.
#ifndef SKEINDO_LINKING_SUBJECT_KEY_H_
#define SKEINDO_LINKING_SUBJECT_KEY_H_

#include <cstdint>

namespace skeindo {

constexpr int kSubjectLength = 72;
constexpr int kMaxLinkLength = 72;

// Walker states (0-9) and actions (10-14), the codes held by the table.
enum SubjectCode : std::uint8_t {
  kStart = 0,           // before the key, after a complete prefix or blanks
  kSawR = 1,            // "R" or "r" read
  kSawRe = 2,           // "Re" read
  kSawCaret = 3,        // "Re^" read
  kCaretDigits = 4,     // "Re^" and digits read
  kSawBracket = 5,      // "Re[" read
  kBracketDigits = 6,   // "Re[" and digits read
  kSawClose = 7,        // "Re[", digits and "]" read
  kInWord = 8,          // inside key text: the byte is copied
  kAfterBlank = 9,      // blanks read after key text
  kEmitBlank = 10,      // a blank run ended inside the key: add one blank
  kFoldP = 11,          // add "p" for the Cyrillic er (0xE0)
  kFoldY = 12,          // add "y" for the Cyrillic u (0xE3)
  kBackUp = 13,         // not a prefix after all: back to its "R"
  kEnd = 14,            // the key is complete
};

constexpr int kSubjectKeyRows = 10;

// The process-wide transition table: row = state, column = subject byte.
extern std::uint8_t SubjectKeyTable[kSubjectKeyRows][256];

// Fills SubjectKeyTable; with fold_russian the Cyrillic er and u after the
// first key byte become the Latin "p" and "y".
void BuildSubjectKeyTable(bool fold_russian);

// Makes the key of a 72-byte subject into key (room for link_length bytes,
// 1..72) and returns its length (0..link_length). Reads only the 72 subject
// bytes, writes only within the link_length key bytes.
unsigned MakeSubjectKey(const std::uint8_t* subject, std::uint8_t* key,
                        unsigned link_length);

// True when the 72-byte subject begins, after any blanks, with one whole
// reply prefix («Re:», «Re^n:» or «Re[n]:», R and e of either case): the
// message calls itself a reply. Such a prefix is exactly what MakeSubjectKey
// drops first.
bool SubjectHasReplyPrefix(const std::uint8_t* subject);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SUBJECT_KEY_H_
