// A husky node through the real binary: lower-case bases declared in a
// fidoconfig file with defaults, includes, variables and conditions, linked
// after the tosser's import log, which is handled as LinkWithImportLog says.
// The netmail area is linked as an echo area is; an area that the [OFF]
// defaults leave a *.MSG area is linked as a folder.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tools/jam_writer.h"
#include "tools/squish_reader.h"

namespace skeindo {
namespace test {
namespace {

// n messages on one subject: a chain of n once linked.
std::vector<SquishMessage> Thread(int n) {
  std::vector<SquishMessage> messages = Distinct(n);
  for (SquishMessage& m : messages) m.subject = "Re: same thread";
  return messages;
}

class HuskyNodeTest : public SkeindoTest {
 protected:
  void SetUp() override {
    WriteBases();
    Write("areas",
          "# areas written by areafix\n"
          "EchoArea RU.FIDO [msgbase]ru.fido -d \"Fido talk -nolink\" "
          "2:5020/1\n"
          "EchoArea SU.TALK [msgbase]su.talk -$m 500 \\\n"
          "    2:5020/2 -def\n"
          "EchoArea NO.LINK [msgbase]no.link -nolink\n"
          "EchoArea PASS.THRU passthrough -pass\n"
          "EchoArea JAM.AREA [msgbase]jam.area -b Jam\n"
          "if [module]!=hpt\n"
          "EchoArea NOT.FOR.HPT [msgbase]not.for.hpt\n"
          "endif\n"
          "EchoAreaDefaults [OFF]\n"
          "EchoArea GONE.TO.MSG [msgbase]gone.to.msg\n");
    Write("config",
          "Address 2:5020/9999.1\n"
          "set msgbase=" +
              Path("") +
              "\n"
              "LogFileDir " +
              Path("log") +
              "\n"
              "ImportLog [msgbase]import.log\n"
              "LinkWithImportLog kill\n"
              "NetmailArea NETMAIL [msgbase]netmail -b Squish\n"
              "EchoAreaDefaults -b Squish -dupeCheck del -dupeHistory 14\n"
              "Include [msgbase]areas\n"
              "LocalArea LOCAL.NOTES [msgbase]local.notes -b squish\n");
    std::filesystem::create_directory(Path("log"));
    // GONE.TO.MSG is a *.MSG area: its folder holds no message yet.
    std::filesystem::create_directory(Path("gone.to.msg"));
  }

  // The areas' bases, as hpt names them, each a chain of 4 not yet linked.
  void WriteBases() const {
    for (const char* name : {"ru.fido", "su.talk", "local.notes", "no.link",
                             "gone.to.msg", "netmail"}) {
      std::string error;
      ASSERT_TRUE(WriteSquishArea(Path(name), Thread(4), AreaLayout(), nullptr,
                                  &error, true))
          << error;
    }
    std::string error;
    JamOptions jam;
    jam.lower_case = true;
    ASSERT_TRUE(WriteJamArea(Path("jam.area"), Thread(4), AreaLayout(), jam,
                             nullptr, &error))
        << error;
  }

  // ReplyTo of each message, in message order.
  std::vector<std::uint32_t> ReplyTo(const std::string& name) const {
    SquishArea area;
    std::string error;
    EXPECT_TRUE(ReadSquishArea(Path(name), &area, &error)) << error;
    std::vector<std::uint32_t> links;
    for (const AreaMessage& m : area.messages) links.push_back(m.reply_to);
    return links;
  }

  const std::vector<std::uint32_t> kLinked = {0, 1, 2, 3};
  const std::vector<std::uint32_t> kUnlinked = {0, 0, 0, 0};
};

TEST_F(HuskyNodeTest, LinksTheImportLogAreasThenEveryArea) {
  // The tosser lists the areas it tossed into, one per line, in its order;
  // a -nolink area and an unknown one among them.
  Write("import.log", "SU.TALK\nNO.LINK\nRU.FIDO\nNOT.HERE\n");
  ProgramResult r = Run({"--fidoconfig=" + Path("config")});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking RU.FIDO: 4 of 4\n"
                          "\rLinking SU.TALK: 4 of 4\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(FileExists(Path("import.log")));  // LinkWithImportLog kill
  EXPECT_EQ(ReplyTo("ru.fido"), kLinked);
  EXPECT_EQ(ReplyTo("su.talk"), kLinked);
  for (const char* name : {"local.notes", "no.link", "gone.to.msg"}) {
    EXPECT_EQ(ReplyTo(name), kUnlinked) << name;
  }
  ExpectMatches(
      Log("log/skeindo.log"),
      LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                  "Linking RU.FIDO: 4 of 4\n", "Linking SU.TALK: 4 of 4\n",
                  "End, Skeindo v1.1\n"}));

  // No import log: every area that links is linked, JAM areas too, in the
  // order of the configuration.
  r = Run({"-q", "--fidoconfig=" + Path("config")});
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReplyTo("local.notes"), kLinked);
  EXPECT_EQ(ReplyTo("netmail"), kLinked);
  for (const char* name : {"no.link", "gone.to.msg"}) {
    EXPECT_EQ(ReplyTo(name), kUnlinked) << name;
  }
  r = Run({"--fidoconfig=" + Path("config")});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking NETMAIL: 0 of 4\n"
                          "\rLinking RU.FIDO: 0 of 4\n"
                          "\rLinking SU.TALK: 0 of 4\n"
                          "\rLinking JAM.AREA: 0 of 4\n"
                          "\rLinking GONE.TO.MSG: 0 of 0\n"
                          "\rLinking LOCAL.NOTES: 0 of 4\n");
  EXPECT_EQ(r.exit_code, 0);
}

// The dry run shows what became of every area line, and where the list of
// areas comes from; it neither links nor deletes the import log.
// A husky configuration has no LinkLength: whole subjects are compared, as
// the husky linker compares them, unless -s gives a length. A Squish-style
// configuration keeps the default of 15.
TEST_F(HuskyNodeTest, WholeSubjectsUnlessSGivesALength) {
  std::vector<SquishMessage> messages = Distinct(4);
  messages[0].subject = "Debian 12 upgrade problems";
  messages[1].subject = "Re: Debian 12 upgrade went fine";
  messages[2].subject = "Re: Debian 12 upgrade problems";
  messages[3].subject = "Debian 12 upgrade went fine";
  Write("halvern.cfg", "EchoArea SU.TALK " + Path("su.talk") + "\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::uint32_t> reply_to;
  } cases[] = {
      {{"-q", "--fidoconfig=config", "-f", "SU.TALK"}, {0, 0, 1, 2}},
      {{"-q", "--fidoconfig=config", "-s15", "-f", "SU.TALK"}, kLinked},
      {{"-q", "-s72", "--fidoconfig=config", "-f", "SU.TALK"}, {0, 0, 1, 2}},
      {{"-q", "-chalvern.cfg"}, kLinked},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += " " + arg;
    SCOPED_TRACE(command);
    std::string error;
    ASSERT_TRUE(WriteSquishArea(Path("su.talk"), messages, AreaLayout(),
                                nullptr, &error, true))
        << error;
    const ProgramResult run = Run(c.args);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(ReplyTo("su.talk"), c.reply_to);
  }
}

TEST_F(HuskyNodeTest, DryRunShowsEveryAreaAndWhy) {
  Write("import.log", "LOCAL.NOTES\n");
  const ProgramResult r = Run({"-n", "--fidoconfig=" + Path("config")});
  const std::string base = Path("");
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "Dry run: only the log is written\n"
                          "Area NETMAIL: Squish base " +
                          base +
                          "netmail (netmail)\n"
                          "Area RU.FIDO: Squish base " +
                          base +
                          "ru.fido\n"
                          "Area SU.TALK: Squish base " +
                          base +
                          "su.talk\n"
                          "Area NO.LINK left out: -nolink\n"
                          "Area PASS.THRU left out: passthrough\n"
                          "Area JAM.AREA: JAM base " +
                          base +
                          "jam.area\n"
                          "Area GONE.TO.MSG: Msg base " +
                          base +
                          "gone.to.msg\n"
                          "Area LOCAL.NOTES: Squish base " +
                          base +
                          "local.notes\n"
                          "Areas from the import log " +
                          base +
                          "import.log\n"
                          "\rLinking areas\n"
                          "\rLinking LOCAL.NOTES: 4 of 4\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(FileExists(Path("import.log")));
  EXPECT_EQ(ReplyTo("local.notes"), kUnlinked);
}

// The listing can be searched line by line (skeindo -n --fidoconfig | grep
// '^Area'), and an empty import log says why nothing is linked.
TEST_F(HuskyNodeTest, ListingLinesCanBeFoundWithGrep) {
  Write("import.log", "");
  const ProgramResult r = Run({"-n", "--fidoconfig=" + Path("config")});
  std::vector<std::string> area_lines;
  std::size_t from = 0;
  for (std::size_t end = r.output.find('\n'); end != std::string::npos;
       from = end + 1, end = r.output.find('\n', from)) {
    const std::string line = r.output.substr(from, end - from);
    if (line.rfind("Area", 0) == 0) area_lines.push_back(line);
  }
  ASSERT_EQ(area_lines.size(), 9u) << r.output;
  EXPECT_EQ(area_lines[0],
            "Area NETMAIL: Squish base " + Path("netmail") + " (netmail)");
  EXPECT_EQ(area_lines[8], "Areas from the import log " + Path("import.log"));
  const std::string tail =
      "Import log " + Path("import.log") + " is empty: nothing to link\n";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
  EXPECT_EQ(r.output.find('\r'), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 0);
}

// Which areas a run links, by LinkWithImportLog, whether the import log
// exists, and -f or -k, which take its place; what happens to the import log
// and the list; and where the dry run says the list of areas comes from.
TEST_F(HuskyNodeTest, ImportLogUsedAsLinkWithImportLogSaysUnlessFOrKGiven) {
  const std::string every_area =
      "\rLinking NETMAIL: 4 of 4\n"
      "\rLinking RU.FIDO: 4 of 4\n"
      "\rLinking SU.TALK: 4 of 4\n"
      "\rLinking JAM.AREA: 4 of 4\n"
      "\rLinking GONE.TO.MSG: 0 of 0\n"
      "\rLinking LOCAL.NOTES: 4 of 4\n";
  const std::string from_log = "Areas from the import log " + Path("import.log");
  const std::string no_log =
      "No import log " + Path("import.log") + ": every area is linked\n";
  enum Source { kFromLog, kNoLog, kNotSaid };
  struct Case {
    const char* label;
    const char* use;         // LinkWithImportLog
    bool log;                // import.log lists LOCAL.NOTES
    std::vector<std::string> args;
    std::string linked;      // the Linking lines of the real run
    bool log_kept;
    Source said;             // what the dry run says of the import log
  } cases[] = {
      {"yes: the listed areas, the log kept", "yes", true, {},
       "\rLinking LOCAL.NOTES: 4 of 4\n", true, kFromLog},
      {"kill: the listed areas, the log deleted", "kill", true, {},
       "\rLinking LOCAL.NOTES: 4 of 4\n", false, kFromLog},
      {"no: every area, the log not read", "no", true, {}, every_area, true,
       kNotSaid},
      {"no, -f: the areas of -f", "no", true, {"-f", "SU.TALK"},
       "\rLinking SU.TALK: 4 of 4\n", true, kNotSaid},
      {"yes without the log: every area", "yes", false, {}, every_area, false,
       kNoLog},
      {"kill without the log: every area", "kill", false, {}, every_area, false,
       kNoLog},
      {"kill, -f: the areas of -f, the log kept", "kill", true,
       {"-f", "SU.TALK"}, "\rLinking SU.TALK: 4 of 4\n", true, kNotSaid},
      {"kill, -k: the areas of -k, its list deleted, the log kept", "kill", true,
       {"-k", "list"}, "\rLinking RU.FIDO: 4 of 4\n", true, kNotSaid},
  };
  const std::string config = ReadFileBytes(Path("config"));
  const std::string kill = "LinkWithImportLog kill";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string edited = config;
    edited.replace(edited.find(kill), kill.size(),
                   std::string("LinkWithImportLog ") + c.use);
    Write("config", edited);
    std::vector<std::string> args = {"--fidoconfig=" + Path("config")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    WriteBases();
    std::filesystem::remove(Path("import.log"));
    if (c.log) Write("import.log", "LOCAL.NOTES\n");
    Write("list", "RU.FIDO\n");

    std::vector<std::string> dry = args;
    dry.insert(dry.begin(), "-n");
    const std::string listing = Run(dry).output;
    EXPECT_EQ(listing.find(from_log) != std::string::npos, c.said == kFromLog)
        << listing;
    EXPECT_EQ(listing.find(no_log) != std::string::npos, c.said == kNoLog)
        << listing;

    const ProgramResult r = Run(args);
    EXPECT_EQ(r.output, std::string(kBanner) + "\rLinking areas\n" + c.linked);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(FileExists(Path("import.log")), c.log && c.log_kept);
    EXPECT_EQ(FileExists(Path("list")), c.args.empty() || c.args[0] != "-k");
  }
}

// Mail only for areas the configuration does not link (an area removed, a
// -nolink one): the run says which, then keeps or deletes the import log as
// LinkWithImportLog says.
TEST_F(HuskyNodeTest, ImportLogOfUnknownAreasSaysSo) {
  std::string config = ReadFileBytes(Path("config"));
  for (const char* use : {"kill", "yes"}) {
    SCOPED_TRACE(use);
    config.replace(config.find("LinkWithImportLog "),
                   config.find('\n', config.find("LinkWithImportLog ")) -
                       config.find("LinkWithImportLog "),
                   std::string("LinkWithImportLog ") + use);
    Write("config", config);
    Write("import.log", "NOT.HERE\nNO.LINK\nnot.here\n");
    const ProgramResult r = Run({"--fidoconfig=" + Path("config")});
    const std::string note = "Import log " + Path("import.log") +
                             " names no area this configuration links: "
                             "NO.LINK, NOT.HERE\n";
    EXPECT_EQ(r.output, std::string(kBanner) + note);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(FileExists(Path("import.log")), std::string(use) == "yes");
    ExpectMatches(Log("log/skeindo.log").substr(
                      Log("log/skeindo.log").rfind("\n\n") + 1),
                  LogPattern({"Begin, Skeindo v1.1\n", note,
                              "End, Skeindo v1.1\n"}));
  }
}

TEST_F(HuskyNodeTest, FileFromTheEnvironmentOrMissing) {
  SetEnvironment("FIDOCONFIG", Path("config"));
  ProgramResult r = Run({"--fidoconfig", "-f", "RU.FIDO"});
  SetEnvironment("FIDOCONFIG", "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReplyTo("ru.fido"), kLinked);

  // Of -c and --fidoconfig the last one counts.
  Write("HALVERN.CFG", "EchoArea SQ su.talk\n");
  r = Run({"--fidoconfig=missing", "-c", "HALVERN.CFG"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReplyTo("su.talk"), kLinked);

  r = Run({"-c", "HALVERN.CFG", "--fidoconfig=missing"});
  EXPECT_EQ(r.output,
            std::string(kBanner) + "\r! Cannot open file missing (2)\n");
  EXPECT_EQ(r.exit_code, 3);
}

// The husky library lets go of its lock on byte 0 of the data file while it
// adds a message, leaving for a moment an index record with frame offset 0.
// Here the test plays that writer: it holds the lock when Skeindo starts,
// lets go with the record at 0, and takes the lock again to put the real
// offset in. The first look Skeindo can take sees the damage; the area is
// linked all the same and nothing is reported.
TEST_F(HuskyNodeTest, AreaCaughtMidUpdateIsTakenAgain) {
  Write("HALVERN.CFG",
        "LogFile skeindo.log\nLogLevel 9\nEchoArea RU.FIDO ru.fido\n");
  const std::string index_path = Path("ru.fido.sqi");
  const std::string sound = ReadFileBytes(index_path);
  std::string torn = sound;
  for (int i = 0; i < 4; ++i) torn[36 + i] = '\0';  // the 4th record's frame

  SquishLock lock;
  if (!lock.Take(Path("ru.fido.sqd"))) {
    GTEST_SKIP() << "no byte locks on this platform";
  }
  WriteFileBytes(index_path, torn);
  const StartedProgram skeindo =
      StartProgram(ProgramPath("skeindo"), {"-q"}, dir_.path());
  // Skeindo has read its configuration and is trying to open the area.
  for (int waited = 0; waited < 30000; waited += 10) {
    if (FileExists(Path("skeindo.log")) &&
        Log().find("Executed:") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  lock.Release();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(lock.Take(Path("ru.fido.sqd")));  // waits while Skeindo reads
  WriteFileBytes(index_path, sound);
  lock.Release();

  EXPECT_EQ(WaitProgram(skeindo), 1);
  EXPECT_EQ(ReplyTo("ru.fido"), kLinked);
  const std::string log = Log();
  EXPECT_NE(log.find("Linking RU.FIDO: 4 of 4\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("! "), std::string::npos) << log;
}

// The example toss script of docs/examples, run as cron would run it, with
// a fake tosser that records its commands and writes the import log.
class HuskyTossScriptTest : public HuskyNodeTest {
 protected:
  void SetUp() override {
    if (WindowsBuild()) GTEST_SKIP() << "a POSIX shell script";
    HuskyNodeTest::SetUp();
    Write("hpt",
          "#!/bin/sh\n"
          "echo \"$1\" >>\"" + Path("hpt.calls") + "\"\n"
          "if [ \"$1\" = toss ]; then cat \"" + Path("tossed") +
              "\" >\"" + Path("import.log") + "\"; fi\n");
    std::filesystem::permissions(Path("hpt"),
                                 std::filesystem::perms::owner_all);
    SetEnvironment("HPT", Path("hpt"));
    SetEnvironment("SKEINDO", ProgramPath("skeindo"));
    SetEnvironment("FIDOCONFIG", Path("config"));
    SetEnvironment("LOCK", Path("toss.lock"));
  }
  void TearDown() override {
    for (const char* name : {"HPT", "SKEINDO", "FIDOCONFIG", "LOCK"}) {
      SetEnvironment(name, "");
    }
  }
  // Runs the script with sh; with `locked`, under flock holding its lock.
  ProgramResult Toss(bool locked = false) const {
    const std::string script =
        std::string(SKEINDO_SOURCE_DIR) + "/docs/examples/toss-and-link-husky.sh";
    if (!locked) return RunProgram("/bin/sh", {script}, dir_.path());
    return RunProgram(
        "/bin/sh",
        {"-c", "exec flock \"$0\" /bin/sh \"$1\"", Path("toss.lock"), script},
        dir_.path());
  }
};

TEST_F(HuskyTossScriptTest, TossesLinksTheImportLogAndPassesTheStatusOn) {
  // The tossed areas are linked, the import log is gone (kill), and hpt
  // scans and packs after the linking.
  Write("tossed", "RU.FIDO\nSU.TALK\n");
  ProgramResult r = Toss();
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("hpt.calls")), "toss\nscan\npack\n");
  EXPECT_EQ(ReplyTo("ru.fido"), kLinked);
  EXPECT_EQ(ReplyTo("su.talk"), kLinked);
  EXPECT_EQ(ReplyTo("local.notes"), kUnlinked);
  EXPECT_FALSE(FileExists(Path("import.log")));

  // An area whose base has gone: status 4, said, and the import log kept
  // for the next run; hpt still scans and packs.
  std::filesystem::remove(Path("jam.area.jhr"));
  Write("hpt.calls", "");
  Write("tossed", "JAM.AREA\nLOCAL.NOTES\n");
  r = Toss();
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(ReadFileBytes(Path("hpt.calls")), "toss\nscan\npack\n");
  EXPECT_EQ(ReplyTo("local.notes"), kLinked);
  EXPECT_TRUE(FileExists(Path("import.log")));

  // Nothing tossed: an empty import log, nothing to link.
  Write("tossed", "");
  r = Toss();
  EXPECT_EQ(r.exit_code, 0) << r.output;

  // A run while another one holds the lock leaves at once.
  Write("hpt.calls", "");
  r = Toss(true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(ReadFileBytes(Path("hpt.calls")), "");
}

// Every failure shows in the script's status, with its reason on standard
// error: a lock folder that does not exist (nothing run; the shell's own
// status would be 2), a tosser that fails (the areas still linked), and a
// log that cannot be opened (Skeindo's lines on standard error, and the
// hint says to look there).
TEST_F(HuskyTossScriptTest, EveryFailureShowsInTheStatus) {
  Write("tossed", "RU.FIDO\n");
  SetEnvironment("LOCK", Path("no-folder/toss.lock"));
  ProgramResult r = Toss();
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.output, "toss-and-link: the lock folder " + Path("no-folder") +
                          " does not exist: create it, owned by the user "
                          "that runs this script\n");
  EXPECT_FALSE(FileExists(Path("hpt.calls")));
  EXPECT_EQ(ReplyTo("ru.fido"), kUnlinked);

  SetEnvironment("LOCK", Path("toss.lock"));
  SetEnvironment("HPT", "false");
  r = Toss();
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.output,
            "toss-and-link: hpt toss ended with status 1\n"
            "toss-and-link: hpt scan ended with status 1\n"
            "toss-and-link: hpt pack ended with status 1\n");
  EXPECT_EQ(ReplyTo("ru.fido"), kLinked);  // no import log: every area

  SetEnvironment("HPT", "true");
  std::string config = ReadFileBytes(Path("config"));
  const std::string log_line = "LogFileDir " + Path("log") + "\n";
  config.replace(config.find(log_line), log_line.size(),
                 "LogFileDir " + Path("no-log") + "\n");
  Write("config", config);
  r = Toss();
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.output,
            "! Cannot open log file: " + Path("no-log") + "/skeindo.log\n"
            "toss-and-link: skeindo left work undone and could not open its "
            "log: the reasons are the lines above\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
