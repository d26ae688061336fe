// The limits: a configuration of 10,000 areas, a list file of 100,000 lines,
// a tag of 99 bytes with a path of 259, and a very large area. Each must be
// handled whole, without a crash.
//
// The large area has 100,000 messages by default; the full million:
//   SKEINDO_LIMIT_MESSAGES=1000000 build/native/bin/reliability_tests
//       --gtest_filter='Limits.LargeArea*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace skeindo {
namespace test {
namespace {

std::string Tag(int i) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "T%05d", i);
  return tag;
}

TEST(Limits, TenThousandAreasAndAHundredThousandListLines) {
  ScopedTempDir dir;
  // 10,000 EchoArea lines over 50 bases: each base is linked by its first
  // area and found linked by the others.
  constexpr int kBases = 50;
  constexpr int kAreas = 10000;
  std::vector<TestArea> bases;
  std::vector<AreaPrediction> expected;
  for (int b = 0; b < kBases; ++b) {
    RandomAreaShape shape;
    shape.messages = 3 + static_cast<std::uint32_t>(b % 5);
    shape.seed = static_cast<std::uint32_t>(b);
    bases.push_back(RandomTestArea("B", dir.Join("b" + std::to_string(b)), shape));
    WriteTestArea(bases.back());
    expected.push_back(
        PredictLinkArea(bases.back().data, bases.back().index, 15, false, true));
  }
  std::string config;
  for (int i = 0; i < kAreas; ++i) {
    config += "EchoArea " + Tag(i) + " " + bases[i % kBases].base + "\n";
  }
  WriteFileBytes(dir.Join("skeindo.cfg"), config);

  const ProgramResult all = RunSkeindo(dir.path(), {"-cskeindo.cfg"});
  EXPECT_EQ(all.exit_code, 1);
  std::string want = std::string(kBanner) + "\rLinking areas\n";
  for (int i = 0; i < kAreas; ++i) {
    const int b = i % kBases;
    want += "\rLinking " + Tag(i) + ": " +
            std::to_string(i < kBases ? expected[b].changed : 0) + " of " +
            std::to_string(bases[b].messages) + "\n";
  }
  EXPECT_TRUE(all.output == want) << all.output.substr(0, 2000);
  for (int b = 0; b < kBases; ++b) {
    EXPECT_TRUE(ReadData(bases[b]) == expected[b].data_after);
  }

  // 100,000 lines naming every tenth area once, tags that name no area, and
  // lines with further words or none, in a random order.
  std::vector<std::string> lines;
  std::vector<int> chosen;
  for (int i = 0; i < kAreas; i += 10) {
    lines.push_back(Tag(i) + (i % 20 == 0 ? "   more words here" : ""));
    chosen.push_back(i);
  }
  while (lines.size() < 100000) {
    const std::size_t k = lines.size();
    lines.push_back(k % 7 == 0 ? "" : "NOSUCH" + std::to_string(k));
  }
  std::shuffle(lines.begin(), lines.end(), std::mt19937(5));
  std::string list;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    list += lines[k] + (k % 2 == 0 ? "\n" : "\r\n");
  }
  WriteFileBytes(dir.Join("areas.lst"), list);

  const ProgramResult some =
      RunSkeindo(dir.path(), {"-cskeindo.cfg", "-kareas.lst"});
  EXPECT_EQ(some.exit_code, 0);
  want = std::string(kBanner) + "\rLinking areas\n";
  for (int i : chosen) {
    want += "\rLinking " + Tag(i) + ": 0 of " +
            std::to_string(bases[i % kBases].messages) + "\n";
  }
  EXPECT_TRUE(some.output == want) << some.output.substr(0, 2000);
  EXPECT_FALSE(FileExists(dir.Join("areas.lst")));
}

TEST(Limits, TagOf99BytesAndPathOf259) {
  ScopedTempDir dir;
  // A base path of exactly 259 characters, below folders made for it; the
  // log file's path is 259 characters long too.
  ASSERT_LT(dir.path().size(), 150u);
  const std::string folder = dir.Join(std::string(100, 'd'));
  std::filesystem::create_directory(folder);
  const std::string base = folder + "/" + std::string(259 - folder.size() - 1, 'b');
  const std::string log = folder + "/" + std::string(259 - folder.size() - 1, 'l');
  ASSERT_EQ(base.size(), 259u);
  const std::string tag(99, 'T');

  RandomAreaShape shape;
  shape.messages = 30;
  TestArea area = RandomTestArea(tag, base, shape);
  const AreaPrediction expected =
      PredictLinkArea(area.data, area.index, 15, false, true);
  WriteFileBytes(dir.Join("skeindo.cfg"),
                 ConfigText({"LogFile " + log}, {area}));
  WriteTestArea(area);

  const ProgramResult r = RunSkeindo(dir.path(), {"-cskeindo.cfg"});
  const std::string head =
      std::string(kBanner) + "\rLinking areas\n\rLinking " + tag;
  const std::string refused = head + "\r! Cannot open file " + base + ".SQD (";
  EXPECT_FALSE(LooksLikeCrash(r)) << r.output;
  if (r.output.compare(0, refused.size(), refused) == 0) {
    // Windows opens no name longer than 259 characters, and the data file's
    // name is 263: the area is reported and left alone.
    EXPECT_TRUE(ReadData(area) == area.data);
    EXPECT_EQ(r.exit_code, 4);
  } else {
    EXPECT_EQ(r.output, head + ": " + std::to_string(expected.changed) + " of 30\n");
    EXPECT_TRUE(ReadData(area) == expected.data_after);
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("Linking " + tag + ": "), std::string::npos) << text;
  }
}

std::uint32_t LargeAreaMessages() {
  const char* text = std::getenv("SKEINDO_LIMIT_MESSAGES");
  const long n = text != nullptr ? std::atol(text) : 0;
  return n > 0 ? static_cast<std::uint32_t>(n) : 100000;
}

TEST(Limits, LargeAreaIsLinkedWhole) {
  ScopedTempDir dir;
  RandomAreaShape shape;
  shape.messages = LargeAreaMessages();
  shape.seed = 9;
  shape.body_max = 40;
  TestArea area = RandomTestArea("LARGE", dir.Join("large"), shape);
  WriteTestArea(area);
  const AreaPrediction expected =
      PredictLinkArea(area.data, area.index, 15, false, true);
  ASSERT_TRUE(expected.exact);
  WriteFileBytes(dir.Join("skeindo.cfg"), ConfigText({}, {area}));
  const ProgramResult r = RunSkeindo(dir.path(), {"-cskeindo.cfg"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, std::string(kBanner) + "\rLinking areas\n\rLinking LARGE: " +
                          std::to_string(expected.changed) + " of " +
                          std::to_string(shape.messages) + "\n");
  EXPECT_TRUE(ReadData(area) == expected.data_after);
  // A second run finds nothing to do.
  const ProgramResult again = RunSkeindo(dir.path(), {"-cskeindo.cfg", "-q"});
  EXPECT_EQ(again.exit_code, 0);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
