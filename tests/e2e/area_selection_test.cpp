// -f and -k through the real binary: which areas a run processes, in which
// order, and when the list file is deleted. Each area's command records its
// tag and path, so the order of the record is the order of the run.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

using Args = std::vector<std::string>;

Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class AreaSelectionTest : public SkeindoTest {
 protected:
  void SetUp() override {
    Write("HALVERN.CFG",
          "EchoArea CC c\nEchoArea AA a\nEchoArea BB b\n"
          "EchoArea DUP d1\nEchoArea dup d2\n");
  }
};

TEST_F(AreaSelectionTest, ListSelectsAndOrdersTheAreas) {
  struct Case {
    const char* label;
    const char* list;  // contents of list.txt; null: no such file
    Args options;
    const char* recorded;  // empty: no area was processed
    bool list_left;        // list.txt still there afterwards
  } cases[] = {
      {"no list: configuration order", nullptr, {},
       "2 [CC] [c]\n2 [AA] [a]\n2 [BB] [b]\n2 [DUP] [d1]\n2 [dup] [d2]\n",
       false},
      {"list order C, A, B gives A, B, C", "CC\nAA\nBB\n", {"-flist.txt"},
       "2 [AA] [a]\n2 [BB] [b]\n2 [CC] [c]\n", true},
      {"first token of each line; blank and empty lines; no final line end",
       "CC\n  \t AA more words\r\n\n\n   \nBB", {"-flist.txt"},
       "2 [AA] [a]\n2 [BB] [b]\n2 [CC] [c]\n", true},
      {"lower-case entries, one listed twice", "bb\ncc\nBb\n", {"-flist.txt"},
       "2 [BB] [b]\n2 [CC] [c]\n", true},
      {"duplicate tags both kept", "Dup\n", {"-flist.txt"},
       "2 [DUP] [d1]\n2 [dup] [d2]\n", true},
      {"-k deletes the list file", "AA\n", {"-klist.txt"}, "2 [AA] [a]\n",
       false},
      {"-k with an empty list file: nothing processed, file deleted", "",
       {"-klist.txt"}, "", false},
      {"a word naming no file is a tag", nullptr, {"-kbb"}, "2 [BB] [b]\n",
       false},
      {"-f with nothing: one empty tag", "AA\n", {"-f"}, "", true},
      {"-k A then -f B: B is read and deleted", "BB\n",
       {"-knone.txt", "-flist.txt"}, "2 [BB] [b]\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(Path("list.txt"));
    if (c.list != nullptr) WriteFileBytes(Path("list.txt"), c.list);
    WriteFileBytes(Path("record.txt"), "");
    const ProgramResult r = Run(Concat(
        c.options, {"-!", ProgramPath("record_args"), "record.txt", "%a", "%p"}));
    EXPECT_EQ(ReadFileBytes(Path("record.txt")), c.recorded);
    // An empty selection shows itself only by the missing phase line.
    EXPECT_EQ(r.output, std::string(kBanner) +
                            (*c.recorded == '\0' ? "" : "\rRunning script\n"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(FileExists(Path("list.txt")), c.list_left);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
