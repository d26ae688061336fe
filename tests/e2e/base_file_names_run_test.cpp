// Message bases named in lower case (NAME.sqd / NAME.sqi, as the husky tools
// write them) or in mixed case, linked and handed to area commands by the
// real binary.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tools/squish_reader.h"

namespace skeindo {
namespace test {
namespace {

// Three messages that form one chain once linked.
std::vector<SquishMessage> Chain() {
  std::vector<SquishMessage> messages = Distinct(3);
  for (SquishMessage& m : messages) m.subject = "Same thread";
  return messages;
}

class BaseFileNamesRunTest : public SkeindoTest {
 protected:
  void MakeLowerArea(const std::string& name) const {
    std::string error;
    ASSERT_TRUE(WriteSquishArea(Path(name), Chain(), AreaLayout(), nullptr,
                                &error, true))
        << error;
  }
  // The ReplyTo values of an area in message order, read the way sqdump
  // reads it (either case).
  std::vector<std::uint32_t> ReplyTo(const std::string& name) const {
    SquishArea area;
    std::string error;
    EXPECT_TRUE(ReadSquishArea(Path(name), &area, &error)) << error;
    std::vector<std::uint32_t> links;
    for (const AreaMessage& m : area.messages) links.push_back(m.reply_to);
    return links;
  }
};

TEST_F(BaseFileNamesRunTest, LowerAndMixedCaseBasesAreLinked) {
  Write("HALVERN.CFG",
        "EchoArea LOWER lower\n"
        "EchoArea MIXED mixed\n"
        "EchoArea UPPER upper\n"
        "EchoArea GONE gone\n");
  MakeLowerArea("lower");
  // A data file in lower case beside an index in upper case.
  MakeLowerArea("mixed");
  std::filesystem::rename(Path("mixed.sqi"), Path("mixed.tmp"));
  std::filesystem::rename(Path("mixed.tmp"), Path("mixed.SQI"));
  MakeArea("upper", Chain());

  const ProgramResult r = Run({});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking LOWER: 3 of 3\n"
                          "\rLinking MIXED: 3 of 3\n"
                          "\rLinking UPPER: 3 of 3\n"
                          "\rLinking GONE\r! Cannot open file gone.SQD (2)\n");
  EXPECT_EQ(r.exit_code, 1);  // GONE has no files yet: an empty area
  const std::vector<std::uint32_t> chained = {0, 1, 2};
  EXPECT_EQ(ReplyTo("lower"), chained);
  EXPECT_EQ(ReplyTo("mixed"), chained);
  EXPECT_EQ(ReplyTo("upper"), chained);
}

TEST_F(BaseFileNamesRunTest, ShortPathFindsALowerCaseDataFile) {
  Write("HALVERN.CFG", "EchoArea LOWER lower\nEchoArea GONE gone\n");
  MakeLowerArea("lower");
  const ProgramResult r =
      Run({"-!", ProgramPath("record_args"), "record.txt", "%a", "s=%s"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(Path("record.txt")),
            "2 [LOWER] [s=lower]\n2 [GONE] [s=]\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
