// A husky-style node whose configuration declares Squish and JAM areas:
// one --fidoconfig run links them all (and reports the one whose files are
// missing), a second run changes nothing, and -m threads JAM areas as trees.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tools/jam_format.h"
#include "tools/jam_writer.h"
#include "tools/squish_format.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {
namespace {

// Links of the JAM header at `offset`: ReplyTo/Reply1st/ReplyNext.
std::string JamLinks(const std::string& header_file, std::uint32_t offset) {
  return std::to_string(sq::Get32(header_file, offset + jam::kHdrReplyTo)) +
         "/" +
         std::to_string(sq::Get32(header_file, offset + jam::kHdrReply1st)) +
         "/" +
         std::to_string(sq::Get32(header_file, offset + jam::kHdrReplyNext));
}

class JamNodeTest : public SkeindoTest {
 protected:
  JamNodeTest() {
    std::filesystem::create_directories(Path("msgb"));
    // Hello, Re: Hello, Other, Re^2: Hello (here also answering the first
    // by its REPLY), RE: other, with stale links here and there.
    messages_ = HelloMessages();
    messages_[3].reply = "2:5020/9999 0000000a";
    messages_[4].reply_next = 3;

    std::string error;
    EXPECT_TRUE(WriteSquishArea(Path("msgb/sq.talk"), messages_, AreaLayout(),
                                nullptr, &error, true))
        << error;
    JamOptions lower;
    lower.lower_case = true;
    EXPECT_TRUE(WriteJamArea(Path("msgb/jam.talk"), messages_, AreaLayout(),
                             lower, &talk_offsets_, &error))
        << error;
    // Upper-case names, numbers from 500, the second message deleted.
    std::vector<SquishMessage> more = messages_;
    more[1].deleted = JamDeleted::kIndex;
    JamOptions upper;
    upper.base_number = 500;
    EXPECT_TRUE(WriteJamArea(Path("msgb/jam.more"), more, AreaLayout(), upper,
                             &more_offsets_, &error))
        << error;
    Write("config",
          "# a husky node\n"
          "EchoAreaDefaults -b Squish -dupeCheck move\n"
          "EchoArea SQ.TALK msgb/sq.talk -a 2:5020/9999 2:5020/1\n"
          "EchoArea JAM.TALK msgb/jam.talk -b Jam 2:5020/1\n"
          "EchoAreaDefaults -b Jam\n"
          "EchoArea JAM.MORE msgb/jam.more\n"
          "EchoArea JAM.PASS passthrough\n"
          "LocalArea JAM.LOCAL msgb/missing -b JAM\n");
  }

  std::vector<SquishMessage> messages_;
  std::vector<std::uint32_t> talk_offsets_, more_offsets_;
};

TEST_F(JamNodeTest, OneRunLinksSquishAndJamAreasAndASecondChangesNothing) {
  const std::string text_before = ReadFileBytes(Path("msgb/jam.talk.jdt"));
  const std::string index_before = ReadFileBytes(Path("msgb/jam.talk.jdx"));
  Age("msgb/jam.talk.jhr");
  const auto aged = WriteTime("msgb/jam.talk.jhr");

  // A dry run counts what the real run will change and writes nothing.
  const std::string talk_before = ReadFileBytes(Path("msgb/jam.talk.jhr"));
  const ProgramResult dry = Run({"-q", "-n", "--fidoconfig=config"});
  // JAM.LOCAL has no files yet: an empty area, no failure.
  EXPECT_EQ(dry.exit_code, 1) << dry.output;
  EXPECT_EQ(ReadFileBytes(Path("msgb/jam.talk.jhr")), talk_before);
  EXPECT_EQ(WriteTime("msgb/jam.talk.jhr"), aged);

  const std::string missing =
      "\rThe message base of JAM.LOCAL does not exist yet: msgb/missing\n";
  const ProgramResult first = Run({"--fidoconfig=config"});
  EXPECT_EQ(first.exit_code, 1);
  ExpectMatches(first.output,
                Literal(kBanner) +
                    Literal("\rLinking areas\n"
                            "\rLinking SQ.TALK: 3 of 5\n"
                            "\rLinking JAM.TALK: 4 of 5\n"
                            "\rLinking JAM.MORE: 3 of 4\n"
                            "\rLinking JAM.LOCAL" +
                            missing));

  // Subject chains over message numbers; ReplyNext cleared.
  const std::string talk = ReadFileBytes(Path("msgb/jam.talk.jhr"));
  EXPECT_EQ(JamLinks(talk, talk_offsets_[0]), "0/2/0");
  EXPECT_EQ(JamLinks(talk, talk_offsets_[1]), "1/4/0");
  EXPECT_EQ(JamLinks(talk, talk_offsets_[3]), "2/0/0");
  EXPECT_EQ(JamLinks(talk, talk_offsets_[4]), "0/0/0");
  const std::string more = ReadFileBytes(Path("msgb/jam.more.JHR"));
  EXPECT_EQ(JamLinks(more, more_offsets_[0]), "0/503/0");
  EXPECT_EQ(JamLinks(more, more_offsets_[3]), "500/0/0");
  EXPECT_EQ(ReadFileBytes(Path("msgb/jam.talk.jdt")), text_before);
  EXPECT_EQ(ReadFileBytes(Path("msgb/jam.talk.jdx")), index_before);
  EXPECT_NE(WriteTime("msgb/jam.talk.jhr"), aged);

  Age("msgb/jam.talk.jhr");
  const auto relinked = WriteTime("msgb/jam.talk.jhr");
  const ProgramResult second = Run({"--fidoconfig=config"});
  EXPECT_EQ(second.exit_code, 0) << second.output;
  ExpectMatches(second.output,
                Literal(std::string(kBanner) +
                        "\rLinking areas\n"
                        "\rLinking SQ.TALK: 0 of 5\n"
                        "\rLinking JAM.TALK: 0 of 5\n"
                        "\rLinking JAM.MORE: 0 of 4\n"
                        "\rLinking JAM.LOCAL" +
                        missing));
  EXPECT_EQ(ReadFileBytes(Path("msgb/jam.talk.jhr")), talk);
  EXPECT_EQ(ReadFileBytes(Path("msgb/jam.more.JHR")), more);
  EXPECT_EQ(WriteTime("msgb/jam.talk.jhr"), relinked);
}

TEST_F(JamNodeTest, TreesWithM) {
  const ProgramResult trees =
      Run({"--fidoconfig=config", "-m", "-f", "JAM.TALK"});
  EXPECT_EQ(trees.exit_code, 1) << trees.output;
  // Re^2: Hello answers Hello by its REPLY: a second child of Hello.
  const std::string talk = ReadFileBytes(Path("msgb/jam.talk.jhr"));
  EXPECT_EQ(JamLinks(talk, talk_offsets_[0]), "0/2/0");
  EXPECT_EQ(JamLinks(talk, talk_offsets_[1]), "1/0/4");
  EXPECT_EQ(JamLinks(talk, talk_offsets_[3]), "1/0/0");
  const ProgramResult again =
      Run({"--fidoconfig=config", "-m", "-f", "JAM.TALK"});
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(ReadFileBytes(Path("msgb/jam.talk.jhr")), talk);
}

// A deleted message's index record as the husky tosser leaves it: the header
// offset all ones, the addressee's CRC kept. The area is linked without the
// message, whose header stays as it was.
TEST_F(JamNodeTest, IndexRecordWithTheOffsetOfAllOnesIsADeletedMessage) {
  const std::string index_path = Path("msgb/jam.more.JDX");
  std::string index = ReadFileBytes(index_path);
  // Message 503, Re^2: Hello; its CRC field stays.
  sq::Put32(&index, 3 * jam::kIndexRecordSize + jam::kIdxHdrOffset,
            0xFFFFFFFFu);
  WriteFileBytes(index_path, index);
  const std::string before = ReadFileBytes(Path("msgb/jam.more.JHR"));
  const ProgramResult run = Run({"--fidoconfig=config", "-f", "JAM.MORE"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  ExpectMatches(run.output,
                Literal(std::string(kBanner) + "\rLinking areas\n"
                                               "\rLinking JAM.MORE: 1 of 3\n"));
  const std::string more = ReadFileBytes(Path("msgb/jam.more.JHR"));
  // Hello is alone in its chain now; the deleted message keeps its links.
  EXPECT_EQ(JamLinks(more, more_offsets_[0]), "0/0/0");
  EXPECT_EQ(JamLinks(more, more_offsets_[3]),
            JamLinks(before, more_offsets_[3]));
  EXPECT_EQ(JamLinks(more, more_offsets_[4]), "0/0/0");
  EXPECT_EQ(more.substr(more_offsets_[3], jam::kHeaderSize),
            before.substr(more_offsets_[3], jam::kHeaderSize));
}

// A tosser adding a message holds a lock on byte 0 of the header file, as
// husky's library does, and may be caught between writing the index record
// and the header it points at. Skeindo waits for the lock, finds the header
// missing, and takes the area again; nothing is reported.
TEST_F(JamNodeTest, AreaCaughtMidUpdateIsTakenAgain) {
  Write("config",
        ReadFileBytes(Path("config")) + "LogFileDir " + Path("") + "\n");
  const std::string index_path = Path("msgb/jam.talk.jdx");
  const std::string sound = ReadFileBytes(index_path);
  const auto end = static_cast<std::uint32_t>(
      ReadFileBytes(Path("msgb/jam.talk.jhr")).size());
  std::string torn = sound + std::string(4, '\x7f');
  for (int i = 0; i < 4; ++i) torn += static_cast<char>(end >> (8 * i));

  SquishLock lock;
  if (!lock.Take(Path("msgb/jam.talk.jhr"))) {
    GTEST_SKIP() << "no byte locks on this platform";
  }
  WriteFileBytes(index_path, torn);
  const StartedProgram skeindo = StartProgram(
      ProgramPath("skeindo"), {"-q", "--fidoconfig=config", "-f", "JAM.TALK"},
      dir_.path());
  // Skeindo has read its configuration and is trying to open the area.
  for (int waited = 0; waited < 30000; waited += 10) {
    if (FileExists(Path("skeindo.log")) &&
        Log().find("Begin") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  lock.Release();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(lock.Take(Path("msgb/jam.talk.jhr")));  // waits while it reads
  WriteFileBytes(index_path, sound);
  lock.Release();

  EXPECT_EQ(WaitProgram(skeindo), 1);
  const std::string talk = ReadFileBytes(Path("msgb/jam.talk.jhr"));
  EXPECT_EQ(JamLinks(talk, talk_offsets_[0]), "0/2/0");
  const std::string log = Log();
  EXPECT_NE(log.find("Linking JAM.TALK: 4 of 5\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("! "), std::string::npos) << log;
}

}  // namespace
}  // namespace test
}  // namespace skeindo
