// A husky node with Squish, JAM and *.MSG echo areas and a *.MSG netmail
// area, through the real binary: the dry run lists every area and counts
// what a run would change without writing, the run links all of them (the
// high-water mark and every *.MSG file time left alone), a relink changes
// nothing, and after a tosser removed one message and added another the
// next run mends the chain around them.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tools/jam_writer.h"
#include "tools/msg_format.h"
#include "tools/msg_reader.h"
#include "tools/msg_writer.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {
namespace {

class MsgNodeTest : public SkeindoTest {
 protected:
  MsgNodeTest() {
    std::filesystem::create_directories(Path("msgb"));
    // Hello, Re: Hello, Other, Re^2: Hello, RE: other; a stale link.
    messages_ = HelloMessages();
    std::string error;
    EXPECT_TRUE(WriteSquishArea(Path("msgb/sq.echo"), messages_, AreaLayout(),
                                nullptr, &error, true))
        << error;
    JamOptions jam;
    jam.lower_case = true;
    EXPECT_TRUE(WriteJamArea(Path("msgb/jam.echo"), messages_, AreaLayout(),
                             jam, nullptr, &error))
        << error;
    // As hpt keeps an echo area: lower-case names from 2, the high-water
    // mark in 1.msg.
    MsgOptions echo;
    echo.lower_case = true;
    echo.high_water_mark = true;
    echo.high_water = 4;
    EXPECT_TRUE(WriteMsgArea(Path("msgb/msg.echo"), messages_, AreaLayout(),
                             echo, nullptr, &error))
        << error;
    // The netmail folder from sqgen: numbers from 1, no high-water mark.
    Write("netmail.manifest",
          "1\tPing\t0\t0\n2\tRe: Ping\t0\t0\n3\tAnother\t9\t0\n");
    const ProgramResult made =
        RunProgram(ProgramPath("sqgen"),
                   {"-F", "msg", "-N", "1", "-m", Path("netmail.manifest"),
                    Path("msgb/netmail")},
                   dir_.path());
    EXPECT_EQ(made.exit_code, 0) << made.output;
    Write("config",
          "NetmailArea NETMAIL msgb/netmail -b Msg\n"
          "BadArea BAD msgb/bad -b Msg\n"
          "EchoAreaDefaults -b Squish\n"
          "EchoArea SQ.ECHO msgb/sq.echo 2:5020/1\n"
          "EchoArea JAM.ECHO msgb/jam.echo -b Jam\n"
          "EchoArea MSG.ECHO msgb/msg.echo -b Msg 2:5020/1\n");
    for (const char* folder : {"msgb/msg.echo", "msgb/netmail"}) {
      for (const auto& entry : std::filesystem::directory_iterator(Path(folder))) {
        Age(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }

  // "replyTo/nextReply" of each message file, by file name, and the bytes
  // of every file.
  std::map<std::string, std::string> Links(const std::string& folder) const {
    MsgArea area;
    std::string error;
    EXPECT_TRUE(ReadMsgArea(Path(folder), &area, &error)) << error;
    std::map<std::string, std::string> links;
    for (const MsgAreaMessage& m : area.messages) {
      links[m.name] =
          std::to_string(m.reply_to) + "/" + std::to_string(m.next_reply);
    }
    return links;
  }
  std::map<std::string, std::string> Files(const std::string& folder) const {
    std::map<std::string, std::string> files;
    std::string error;
    EXPECT_TRUE(ReadMsgFiles(Path(folder), &files, &error)) << error;
    return files;
  }
  std::map<std::string, std::filesystem::file_time_type> Times(
      const std::string& folder) const {
    std::map<std::string, std::filesystem::file_time_type> times;
    for (const auto& entry : std::filesystem::directory_iterator(Path(folder))) {
      times[entry.path().filename().string()] =
          std::filesystem::last_write_time(entry.path());
    }
    return times;
  }

  std::vector<SquishMessage> messages_;
};

TEST_F(MsgNodeTest, DryRunRunRelinkAndAChangedFolder) {
  const auto echo_before = Files("msgb/msg.echo");
  const auto net_before = Files("msgb/netmail");
  const auto echo_times = Times("msgb/msg.echo");
  const auto net_times = Times("msgb/netmail");
  const std::string counts =
      "\rLinking areas\n"
      "\rLinking NETMAIL: 3 of 3\n"
      "\rLinking SQ.ECHO: 3 of 5\n"
      "\rLinking JAM.ECHO: 3 of 5\n"
      "\rLinking MSG.ECHO: 3 of 5\n";

  ProgramResult r = Run({"-n", "--fidoconfig=config"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "Dry run: only the log is written\n"
                          "Area NETMAIL: Msg base msgb/netmail (netmail)\n"
                          "Area BAD left out: bad or dupe area\n"
                          "Area SQ.ECHO: Squish base msgb/sq.echo\n"
                          "Area JAM.ECHO: JAM base msgb/jam.echo\n"
                          "Area MSG.ECHO: Msg base msgb/msg.echo\n" +
                          counts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Files("msgb/msg.echo") == echo_before);
  EXPECT_TRUE(Files("msgb/netmail") == net_before);

  r = Run({"--fidoconfig=config"});
  EXPECT_EQ(r.output, std::string(kBanner) + counts);
  EXPECT_EQ(r.exit_code, 1);
  // The echo area's chains over numbers 2..6; the high-water mark 1.msg,
  // every other byte and every file time as they were.
  const std::map<std::string, std::string> echo_links = {
      {"2.msg", "0/3"}, {"3.msg", "2/5"}, {"4.msg", "0/0"},
      {"5.msg", "3/0"}, {"6.msg", "0/0"}};
  EXPECT_EQ(Links("msgb/msg.echo"), echo_links);
  const auto echo_after = Files("msgb/msg.echo");
  EXPECT_EQ(echo_after.at("1.msg"), echo_before.at("1.msg"));
  EXPECT_TRUE(Times("msgb/msg.echo") == echo_times);
  const std::map<std::string, std::string> net_links = {
      {"1.MSG", "0/2"}, {"2.MSG", "1/0"}, {"3.MSG", "0/0"}};
  EXPECT_EQ(Links("msgb/netmail"), net_links);
  EXPECT_TRUE(Times("msgb/netmail") == net_times);

  r = Run({"--fidoconfig=config"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking NETMAIL: 0 of 3\n"
                          "\rLinking SQ.ECHO: 0 of 5\n"
                          "\rLinking JAM.ECHO: 0 of 5\n"
                          "\rLinking MSG.ECHO: 0 of 5\n");
  EXPECT_EQ(r.exit_code, 0);

  // A message taken out of the middle of the chain, a reply added.
  std::filesystem::remove(Path("msgb/msg.echo/3.msg"));
  SquishMessage added = messages_[1];
  added.umsgid = 20;
  added.reply_to = 0;
  WriteFileBytes(Path("msgb/msg.echo/7.msg"), MsgFileBytes(added));
  r = Run({"--fidoconfig=config", "-f", "MSG.ECHO"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking MSG.ECHO: 3 of 5\n");
  EXPECT_EQ(r.exit_code, 1);
  const std::map<std::string, std::string> mended = {
      {"2.msg", "0/5"}, {"4.msg", "0/0"}, {"5.msg", "2/7"},
      {"6.msg", "0/0"}, {"7.msg", "5/0"}};
  EXPECT_EQ(Links("msgb/msg.echo"), mended);
}

// The tosser creates a base when its area's first message arrives: areas
// of every format without files yet are empty, not failed. A note says so
// and the status is what the other areas make it.
TEST_F(MsgNodeTest, AreasWithoutFilesYetAreEmpty) {
  Write("config",
        "EchoAreaDefaults -b Squish\n"
        "EchoArea SQ.ECHO msgb/sq.echo 2:5020/1\n"
        "EchoArea SQ.NEW msgb/sq.new\n"
        "EchoArea JAM.NEW msgb/jam.new -b Jam\n"
        "EchoArea MSG.NEW msgb/msg.new -b Msg\n");
  const std::string empty =
      "\rLinking SQ.NEW\rThe message base of SQ.NEW does not exist yet: "
      "msgb/sq.new\n"
      "\rLinking JAM.NEW\rThe message base of JAM.NEW does not exist yet: "
      "msgb/jam.new\n"
      "\rLinking MSG.NEW\rThe message base of MSG.NEW does not exist yet: "
      "msgb/msg.new\n";
  ProgramResult r = Run({"-n", "--fidoconfig=config"});
  EXPECT_EQ(r.exit_code, 1);
  r = Run({"--fidoconfig=config"});
  EXPECT_EQ(r.output, std::string(kBanner) + "\rLinking areas\n" +
                          "\rLinking SQ.ECHO: 3 of 5\n" + empty);
  EXPECT_EQ(r.exit_code, 1);
  r = Run({"--fidoconfig=config"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(FileExists(Path("msgb/sq.new.sqd")));
  EXPECT_FALSE(FileExists(Path("msgb/msg.new")));

  // One file of a base there and another missing is damage.
  Write("msgb/jam.new.jdx", "");
  r = Run({"-q", "--fidoconfig=config"});
  EXPECT_EQ(r.exit_code, 4);
}

// A message file that is a symbolic link is never followed: the file it
// points to, outside the folder, is neither read nor written, and the other
// messages are linked as without it.
TEST_F(MsgNodeTest, MessageFileThatIsALinkIsLeftOut) {
  SquishMessage reply = messages_[1];
  reply.reply_to = 0;
  const std::string outside = MsgFileBytes(reply);
  Write("outside.msg", outside);
  std::error_code error;
  std::filesystem::create_symlink(Path("outside.msg"),
                                  Path("msgb/msg.echo/7.msg"), error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();

  Write("config", "EchoArea MSG.ECHO msgb/msg.echo -b Msg\n");
  const ProgramResult r = Run({"--fidoconfig=config"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking MSG.ECHO: 3 of 5\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("outside.msg")), outside);
  const std::map<std::string, std::string> linked = {
      {"2.msg", "0/3"}, {"3.msg", "2/5"}, {"4.msg", "0/0"},
      {"5.msg", "3/0"}, {"6.msg", "0/0"}};
  std::map<std::string, std::string> links = Links("msgb/msg.echo");
  links.erase("7.msg");
  EXPECT_EQ(links, linked);
}

// Once 1.msg has been deleted the tosser keeps its high-water mark in the
// lowest file left: that file is neither linked nor written, and the tools
// read it as the mark too.
TEST_F(MsgNodeTest, MarkInTheLowestFileAfter1MsgIsDeleted) {
  std::filesystem::remove(Path("msgb/msg.echo/1.msg"));
  const std::string mark = HighWaterMarkBytes(6);
  Write("msgb/msg.echo/2.msg", mark);
  Write("config", "EchoArea MSG.ECHO msgb/msg.echo -b Msg\n");
  const ProgramResult r = Run({"--fidoconfig=config"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking MSG.ECHO: 2 of 4\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("msgb/msg.echo/2.msg")), mark);
  const std::map<std::string, std::string> linked = {
      {"3.msg", "0/5"}, {"4.msg", "0/0"}, {"5.msg", "3/0"}, {"6.msg", "0/0"}};
  EXPECT_EQ(Links("msgb/msg.echo"), linked);
  MsgArea area;
  std::string error;
  ASSERT_TRUE(ReadMsgArea(Path("msgb/msg.echo"), &area, &error)) << error;
  EXPECT_EQ(area.high_water_name, "2.msg");
  EXPECT_EQ(area.high_water, 6);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
