#include "linking/subject_key.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/chain_rule.h"

namespace skeindo {
namespace {

// Makes the key of `subject` (at most 72 bytes, NUL-padded) in a 72-byte
// subject block and a key block of exactly link_length bytes, so that any
// read or write outside them is caught by the address sanitizer.
std::string Key(const std::string& subject, unsigned link_length, bool fold) {
  BuildSubjectKeyTable(fold);
  std::unique_ptr<std::uint8_t[]> field(new std::uint8_t[kSubjectLength]());
  std::copy(subject.begin(), subject.end(), field.get());
  std::unique_ptr<std::uint8_t[]> key(new std::uint8_t[link_length]);
  const unsigned length = MakeSubjectKey(field.get(), key.get(), link_length);
  EXPECT_LE(length, link_length);
  return std::string(reinterpret_cast<const char*>(key.get()), length);
}

std::string Bytes(std::size_t count, char c) { return std::string(count, c); }

TEST(SubjectKeyTest, Examples) {
  const std::string alphabet72 =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,";
  ASSERT_EQ(alphabet72.size(), 72u);
  struct Case {
    const char* label;
    std::string subject;
    unsigned link_length;
    bool fold;
    std::string key;
  } cases[] = {
      {"mixed prefixes, blank run", "Re: Re^2: Hello  world", 15, false,
       "Hello world"},
      {"upper-case bracket prefix", "RE[3]: test", 15, false, "test"},
      {"prefixes without blanks", "re:re:x", 15, false, "x"},
      {"blanks before a prefix", "  Re: x", 15, false, "x"},
      {"three kinds in a row", "Re: Re[12]:Re^0: x", 15, false, "x"},
      {"caret digit 9", "Re^9: Hi", 15, false, "Hi"},
      {"bracket digits 19", "Re[19]: Hi", 15, false, "Hi"},
      {"leading zeros", "rE[007]: re^0001: Hi", 15, false, "Hi"},
      {"prefix only", "Re:", 15, false, ""},
      {"prefix and blank", "Re: ", 15, false, ""},
      {"empty subject", "", 15, false, ""},
      {"blanks only", "     ", 15, false, ""},
      {"72 blanks, no NUL", Bytes(72, ' '), 15, false, ""},
      {"Rex is text", "Rex", 15, false, "Rex"},
      {"Re ended by NUL", "Re", 15, false, "Re"},
      {"blank inside prefix", "Re :x", 15, false, "Re :x"},
      {"caret without digits", "Re^: x", 15, false, "Re^: x"},
      {"bracket without digits", "Re[]: x", 15, false, "Re[]: x"},
      {"caret digits without colon", "Re^2 x", 15, false, "Re^2 x"},
      {"bracket without colon", "Re[1]", 15, false, "Re[1]"},
      {"R alone", "R", 15, false, "R"},
      {"prefix after key text", "Hello Re: x", 15, false, "Hello Re: x"},
      {"word starting with Re", "Reply to all", 15, false, "Reply to all"},
      {"trailing blanks", "Hello  world  ", 15, false, "Hello world"},
      {"cut to link length", "abcdefghijklmnopqrstuvwxyz", 15, false,
       "abcdefghijklmno"},
      {"case kept: upper", "Hello", 15, false, "Hello"},
      {"case kept: lower", "hello", 15, false, "hello"},
      {"length 6 drops the sixth-byte blank", "Hello world", 6, false,
       "Hello"},
      {"length 7", "Hello world", 7, false, "Hello w"},
      {"length 5", "Hello world", 5, false, "Hello"},
      {"length 2, blank run", "a  b", 2, false, "a"},
      {"length 1", "Re: xyz", 1, false, "x"},
      {"length 1, blank after the byte", "a b", 1, false, "a"},
      {"70 blanks then Re, no NUL", Bytes(70, ' ') + "Re", 15, false, ""},
      {"Re^ and 69 digits, no NUL", "Re^" + Bytes(69, '7'), 15, false, ""},
      {"Re[ digits cut by the field end", Bytes(67, ' ') + "Re[12", 15, false,
       ""},
      {"72 bytes, length 15", alphabet72, 15, false, alphabet72.substr(0, 15)},
      {"72 bytes, length 72", alphabet72, 72, false, alphabet72},
      {"72 bytes after a prefix, length 72", "Re: " + alphabet72.substr(0, 68),
       72, false, alphabet72.substr(0, 68)},
      {"bytes after NUL ignored", std::string("ab\0cd", 5), 15, false, "ab"},
      {"NUL ends an open prefix", std::string("Re[4\0]:", 7), 15, false,
       "Re[4"},
      {"tab is no blank", "\tRe: x", 15, false, "\tRe: x"},
      {"tab inside", "a\t b", 15, false, "a\t b"},
      {"fold off", "\xE0\xE0\xE3 \xE3", 15, false, "\xE0\xE0\xE3 \xE3"},
      {"fold on, first byte kept", "\xE0\xE0\xE3 \xE3", 15, true,
       "\xE0py y"},
      {"fold on, key opener after prefix", "Re: \xE0x", 15, true, "\xE0x"},
      {"fold on, after a backed-up R", "Re\xE3", 15, true, "Rey"},
      {"fold on, fills the key", "x\xE0\xE3", 2, true, "xp"},
      {"fold on, other Cyrillic kept", "x\xE1\xE2\xE4", 15, true,
       "x\xE1\xE2\xE4"},
      {"fold on, Latin p kept", "xp\xE0", 15, true, "xpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Key(c.subject, c.link_length, c.fold), c.key);
    // The reference reading of the rules that the other tests and the
    // tools judge linking by must give the same keys.
    std::string field = c.subject;
    field.resize(kSubjectLength, '\0');
    EXPECT_EQ(ReferenceSubjectKey(field, c.link_length, c.fold), c.key)
        << "reference";
  }
}

// The table described row by row, independently of how it is built.
struct RowSpec {
  int row;
  SubjectCode other;  // every byte not listed below
  SubjectCode nul;
  SubjectCode blank;
  std::vector<std::pair<std::string, SubjectCode>> special;
};

std::vector<RowSpec> TableSpec(bool fold) {
  const std::string digits = "0123456789";
  std::vector<RowSpec> rows = {
      {0, kInWord, kEnd, kStart, {{"Rr", kSawR}}},
      {1, kBackUp, kBackUp, kBackUp, {{"Ee", kSawRe}}},
      {2, kBackUp, kBackUp, kBackUp,
       {{":", kStart}, {"^", kSawCaret}, {"[", kSawBracket}}},
      {3, kBackUp, kBackUp, kBackUp, {{digits, kCaretDigits}}},
      {4, kBackUp, kBackUp, kBackUp, {{digits, kCaretDigits}, {":", kStart}}},
      {5, kBackUp, kBackUp, kBackUp, {{digits, kBracketDigits}}},
      {6, kBackUp, kBackUp, kBackUp,
       {{digits, kBracketDigits}, {"]", kSawClose}}},
      {7, kBackUp, kBackUp, kBackUp, {{":", kStart}}},
      {8, kInWord, kEnd, kAfterBlank, {}},
      {9, kEmitBlank, kEnd, kAfterBlank, {}},
  };
  if (fold) rows[8].special = {{"\xE0", kFoldP}, {"\xE3", kFoldY}};
  return rows;
}

TEST(SubjectKeyTest, TableCells) {
  for (bool fold : {false, true}) {
    BuildSubjectKeyTable(fold);
    for (const RowSpec& want : TableSpec(fold)) {
      std::uint8_t expected[256];
      for (int b = 0; b < 256; ++b) expected[b] = want.other;
      expected[0x00] = want.nul;
      expected[0x20] = want.blank;
      for (const auto& s : want.special) {
        for (char c : s.first) expected[static_cast<std::uint8_t>(c)] = s.second;
      }
      for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(SubjectKeyTable[want.row][b], expected[b])
            << "fold " << fold << ", row " << want.row << ", byte 0x"
            << std::hex << b;
      }
    }
  }
}

}  // namespace
}  // namespace skeindo
