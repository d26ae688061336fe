#include "platform/base_file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace skeindo {
namespace {

using test::OsFixture;

// The files that "exist", and every name asked about, in order.
std::set<std::string> g_files;
std::vector<std::string> g_asked;

bool FakeExists(const char* path) {
  g_asked.push_back(path);
  return g_files.count(path) != 0;
}

TEST(BaseFileNamesTest, PrefersTheCaseAskedForThenTheOther) {
  struct Case {
    const char* label;
    std::set<std::string> files;
    NameCase first;
    const char* name;
    NameCase chosen;
    std::vector<std::string> asked;
  } cases[] = {
      {"upper exists",
       {"a/B.SQD", "a/B.sqd"},
       NameCase::kUpper,
       "a/B.SQD",
       NameCase::kUpper,
       {"a/B.SQD"}},
      {"only lower exists",
       {"a/B.sqd"},
       NameCase::kUpper,
       "a/B.sqd",
       NameCase::kLower,
       {"a/B.SQD", "a/B.sqd"}},
      {"neither: the first case is named",
       {},
       NameCase::kUpper,
       "a/B.SQD",
       NameCase::kUpper,
       {"a/B.SQD", "a/B.sqd"}},
      {"lower first, both exist",
       {"a/B.SQD", "a/B.sqd"},
       NameCase::kLower,
       "a/B.sqd",
       NameCase::kLower,
       {"a/B.sqd"}},
      {"lower first, only upper",
       {"a/B.SQD"},
       NameCase::kLower,
       "a/B.SQD",
       NameCase::kUpper,
       {"a/B.sqd", "a/B.SQD"}},
      {"lower first, neither",
       {},
       NameCase::kLower,
       "a/B.sqd",
       NameCase::kLower,
       {"a/B.sqd", "a/B.SQD"}},
  };
  OsFixture fixture;
  g_os.path_exists = FakeExists;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_files = c.files;
    g_asked.clear();
    // The base path sits in a buffer with exactly the extension's room.
    char buffer[sizeof "a/B" + 4] = "a/B";
    EXPECT_EQ(AppendBaseExtension(buffer, 3, kSquishDataExtension, c.first),
              c.chosen);
    EXPECT_STREQ(buffer, c.name);
    EXPECT_EQ(g_asked, c.asked);

    NameCase chosen = NameCase::kUpper;
    EXPECT_EQ(BaseFileName("a/B", kSquishDataExtension, c.first, &chosen),
              c.name);
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST(BaseFileNamesTest, AnyExtensionPairOfEqualLength) {
  OsFixture fixture;
  g_os.path_exists = FakeExists;
  g_files = {"m/echo.jhr"};
  const ExtensionPair header = {".JHR", ".jhr"};
  EXPECT_EQ(BaseFileName("m/echo", header), "m/echo.jhr");
  EXPECT_EQ(BaseFileName("m/echo", kSquishIndexExtension), "m/echo.SQI");
}

// The real call on real files. Where names have no case the upper-case
// spelling already finds the lower-case file, so what counts is that the
// name found opens it. A missing folder on the way counts as "no such file".
TEST(BaseFileNamesTest, RealFilesOfEitherCase) {
  test::ScopedTempDir dir;
  test::WriteFileBytes(dir.Join("low.sqd"), "x");
  test::WriteFileBytes(dir.Join("UP.SQD"), "x");
  const std::string low = BaseFileName(dir.Join("low"), kSquishDataExtension);
  EXPECT_EQ(low.substr(0, low.size() - 4), dir.Join("low"));
  EXPECT_TRUE(test::FileExists(low)) << low;
  EXPECT_EQ(BaseFileName(dir.Join("UP"), kSquishDataExtension),
            dir.Join("UP.SQD"));
  EXPECT_EQ(BaseFileName(dir.Join("none/x"), kSquishDataExtension),
            dir.Join("none/x.SQD"));
}

}  // namespace
}  // namespace skeindo
