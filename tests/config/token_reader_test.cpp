#include "config/token_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace skeindo {
namespace {

// What each cell should hold: rows 1, 3 and 4 are never consulted and stay
// zero; in rows 0 and 2 only blanks, line ends and the end of input differ
// from a token byte.
std::uint8_t ExpectedCell(int row, int column) {
  const bool blank = column == ' ' || column == '\t';
  const bool line_end = column == '\r' || column == '\n';
  const bool no_input = column == kEndOfInputColumn;
  if (row == 0) return (blank || line_end || no_input) ? kEndToken : kStore;
  if (row == 2) {
    if (blank) return kSkip;
    if (line_end) return kEndLine;
    if (no_input) return kEndInput;
  }
  return kStore;
}

TEST(TokenTableTest, EveryCellMatchesTheSyntax) {
  std::memset(TokenTable, 0xEE, sizeof TokenTable);  // InitTokenTable clears
  InitTokenTable();
  for (int row = 0; row < kTokenRows; ++row) {
    for (int column = 0; column < kTokenColumns; ++column) {
      ASSERT_EQ(TokenTable[row][column], ExpectedCell(row, column))
          << "row " << row << " column " << column;
    }
  }
}

// The file as the fake read_file hands it out: `source` in blocks of at most
// `chunk` bytes (and never more than asked), failing once `fail_at` bytes
// have been delivered.
struct FakeFile {
  std::string source;
  std::size_t chunk = 1u << 20;
  std::size_t fail_at = std::string::npos;
  std::size_t position = 0;
  std::vector<std::uint32_t> asked;
};
FakeFile* g_file = nullptr;

bool FakeRead(OsHandle, void* buffer, std::uint32_t size, std::uint32_t* got) {
  g_file->asked.push_back(size);
  if (g_file->position >= g_file->fail_at) return false;
  std::size_t n = std::min<std::size_t>(
      {size, g_file->chunk, g_file->source.size() - g_file->position,
       g_file->fail_at - g_file->position});
  std::memcpy(buffer, g_file->source.data() + g_file->position, n);
  g_file->position += n;
  *got = static_cast<std::uint32_t>(n);
  return true;
}

void FakeClose(OsHandle) {}

class TokenReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTokenTable();
    g_file = &file_;
    g_os.read_file = FakeRead;
    g_os.close_handle = FakeClose;
  }
  void TearDown() override { g_file = nullptr; }

  // Every call's result until the input is exhausted: "[token]" for 1, "|"
  // for 0.
  std::string Transcript(int capacity = 512) {
    TokenReader reader;
    reader.handle = 7;
    std::string out;
    std::vector<char> token(static_cast<std::size_t>(capacity));
    for (int calls = 0; calls < 10000; ++calls) {
      if (reader.NextToken(token.data(), capacity) == 1) {
        out += "[" + std::string(token.data()) + "]";
      } else {
        out += "|";
        if (reader.status != 0) break;
      }
    }
    status_ = reader.status;
    return out;
  }

  test::OsFixture os_;
  FakeFile file_;
  int status_ = -1;
};

TEST_F(TokenReaderTest, SplitsLinesIntoTokens) {
  struct Case {
    const char* label;
    std::string input;
    std::string tokens;
  } cases[] = {
      {"empty file", "", "|"},
      {"last line without line end", "LogLevel 5", "[LogLevel][5]|"},
      {"CR LF gives an empty line", "a b\r\nc\r\n", "[a][b]||[c]|||"},
      {"lone CR and LF CR", "a\rb\n\rc", "[a]|[b]||[c]|"},
      {"blanks only", " \t \t\nx", "|[x]|"},
      {"blanks around tokens", "\t a \t b \t\n", "[a][b]||"},
      {"VT, FF and 26 are token bytes", "a\v\fb\n\x1a", "[a\v\fb]|[\x1a]|"},
      {"high bytes are token bytes", "\xE0\xFF z", "[\xE0\xFF][z]|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    file_ = FakeFile();
    file_.source = c.input;
    EXPECT_EQ(Transcript(), c.tokens);
    EXPECT_EQ(status_, 1);
  }
}

TEST_F(TokenReaderTest, CutsLongRunsAtCapacity) {
  file_.source = std::string(600, 'x') + "\nend";
  EXPECT_EQ(Transcript(512), "[" + std::string(511, 'x') + "][" +
                                 std::string(89, 'x') + "]|[end]|");
  // Capacity 4: seven bytes come out as 3, 3 and 1; a token of exactly
  // capacity - 1 bytes followed by a blank or the end is one token.
  file_ = FakeFile();
  file_.source = "abcdefg abc\nxyz";
  EXPECT_EQ(Transcript(4), "[abc][def][g][abc]|[xyz]|");
}

TEST_F(TokenReaderTest, ReadsWholeBlocksAndJoinsTokensAcrossThem) {
  file_.source =
      std::string(4093, ' ') + "straddle\n" + std::string(4096, ' ') + "x";
  EXPECT_EQ(Transcript(), "[straddle]|[x]|");
  for (std::uint32_t asked : file_.asked) EXPECT_EQ(asked, 4096u);
  EXPECT_EQ(file_.asked.size(), 4u);  // 4096, 4096, the last 7 bytes, 0

  // Short reads are ordinary blocks.
  file_ = FakeFile();
  file_.source = "alpha beta\ngamma";
  file_.chunk = 3;
  EXPECT_EQ(Transcript(), "[alpha][beta]|[gamma]|");
}

TEST_F(TokenReaderTest, ReadErrorEndsInputLikeEndOfFile) {
  file_.source = "one two\nthree four";
  file_.fail_at = 11;  // inside "three"
  EXPECT_EQ(Transcript(), "[one][two]|[thr]|");
  EXPECT_EQ(status_, 3);
}

// A UTF-8 byte-order mark at the very start is passed over, also when the
// reads cut it up; anywhere else, or incomplete, its bytes are token bytes.
TEST_F(TokenReaderTest, PassesOverAByteOrderMarkAtTheStart) {
  struct Case {
    const char* label;
    std::string input;
    std::size_t chunk;
    std::size_t fail_at;
    std::string tokens;
    int status;
  } cases[] = {
      {"mark, then a line", "\xEF\xBB\xBFLogLevel 5\n", 4096,
       std::string::npos, "[LogLevel][5]||", 1},
      {"mark cut by reads of 1", "\xEF\xBB\xBF" "a b", 1, std::string::npos,
       "[a][b]|", 1},
      {"mark cut by reads of 2", "\xEF\xBB\xBF" "a", 2, std::string::npos,
       "[a]|", 1},
      {"mark alone", "\xEF\xBB\xBF", 4096, std::string::npos, "|", 1},
      {"mark and a line end", "\xEF\xBB\xBF\nx", 4096, std::string::npos,
       "|[x]|", 1},
      {"incomplete mark at the end", "\xEF\xBB", 1, std::string::npos,
       "[\xEF\xBB]|", 1},
      {"read error inside the mark", "\xEF\xBB\xBF", 1, 2, "[\xEF\xBB]|", 3},
      {"other bytes", "\xEF\xBBx", 4096, std::string::npos, "[\xEF\xBBx]|",
       1},
      {"second line", "a\n\xEF\xBB\xBF" "b", 4096, std::string::npos,
       "[a]|[\xEF\xBB\xBF" "b]|", 1},
      {"blank before the mark", " \xEF\xBB\xBF", 4096, std::string::npos,
       "[\xEF\xBB\xBF]|", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    file_ = FakeFile();
    file_.source = c.input;
    file_.chunk = c.chunk;
    file_.fail_at = c.fail_at;
    EXPECT_EQ(Transcript(), c.tokens);
    EXPECT_EQ(status_, c.status);
  }
}

TEST_F(TokenReaderTest, StoresNulLikeAnyByte) {
  file_.source = std::string("a\0b c", 5);
  TokenReader reader;
  char token[8];
  ASSERT_EQ(reader.NextToken(token, sizeof token), 1);
  EXPECT_EQ(std::string(token, 4), std::string("a\0b\0", 4));
}

TEST_F(TokenReaderTest, LeavesBufferAloneOnceInputHasEnded) {
  file_.source = "last";
  TokenReader reader;
  char token[8];
  ASSERT_EQ(reader.NextToken(token, sizeof token), 1);
  ASSERT_EQ(reader.NextToken(token, sizeof token), 0);
  std::strcpy(token, "keep");
  const std::size_t reads = file_.asked.size();
  EXPECT_EQ(reader.NextToken(token, sizeof token), 0);
  EXPECT_STREQ(token, "keep");
  EXPECT_EQ(file_.asked.size(), reads);  // no further read
}

}  // namespace
}  // namespace skeindo
