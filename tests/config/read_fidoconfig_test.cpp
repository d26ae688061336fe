#include "config/read_fidoconfig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/area_notes.h"
#include "config/area_table.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

// The environment the reader sees.
std::map<std::string, std::string> g_environment;

bool FakeEnvironment(const char* name, std::string* value) {
  const auto it = g_environment.find(name);
  if (it == g_environment.end()) return false;
  *value = it->second;
  return true;
}

const char* KindName(AreaNoteKind kind) {
  switch (kind) {
    case AreaNoteKind::kSquish:
      return "squish";
    case AreaNoteKind::kJam:
      return "jam";
    case AreaNoteKind::kPassthrough:
      return "pass";
    case AreaNoteKind::kNoLink:
      return "nolink";
    case AreaNoteKind::kMsg:
      return "msg";
    case AreaNoteKind::kBadOrDupe:
      return "other";
    case AreaNoteKind::kNoPath:
      return "nopath";
    case AreaNoteKind::kTooLong:
      return "long";
  }
  return "?";
}

class ReadFidoConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAreaTable();
    g_environment.clear();
    g_os.get_environment = FakeEnvironment;
  }
  void TearDown() override { ReleaseAreaTable(); }

  // Writes the files ("{dir}/" in a text becomes the folder with the
  // platform's separator) and reads the first one.
  bool Read(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& file : files) {
      std::string text = file.second;
      for (std::size_t at = text.find("{dir}/"); at != std::string::npos;
           at = text.find("{dir}/")) {
        text.replace(at, 6, dir_.Join(""));
      }
      test::WriteFileBytes(dir_.Join(file.first), text);
    }
    return ReadFidoConfig(dir_.Join(files[0].first).c_str());
  }

  // "TAG kind path" for each noted area line, joined by "; ".
  static std::string Notes() {
    std::string out;
    for (const AreaNote& note : g_area_notes) {
      if (!out.empty()) out += "; ";
      out += note.tag + " " + KindName(note.kind);
      if (!note.path.empty()) out += " " + note.path;
      if (note.netmail) out += " netmail";
    }
    return out;
  }

  // "TAG path S" or "TAG path J" for each collected area.
  static std::string Areas() {
    std::string out;
    for (std::int32_t i = 0; i < g_area_table.count; ++i) {
      AreaEntry* entry = g_area_table.items[i];
      if (!out.empty()) out += "; ";
      const std::uint8_t format = AreaBaseFormat(entry);
      out += std::string(AreaTag(entry)) + " " + AreaPath(entry) +
             (format == kJamBase ? " J" : format == kMsgBase ? " M" : " S") +
             (AreaIsNetmail(entry) ? " N" : "");
    }
    return out;
  }

  test::OsFixture os_;
  test::ScopedTempDir dir_;
};

TEST_F(ReadFidoConfigTest, WhichAreasAreTakenAndWhy) {
  struct Case {
    const char* label;
    std::string config;
    std::map<std::string, std::string> environment;
    const char* notes;
  } cases[] = {
      {"no -b and no defaults: the library's Squish",
       "EchoArea A /m/a\n",
       {},
       "A squish /m/a"},
      {"-b in any case, keywords in any case",
       "echoarea A /m/a -b SQUISH\nECHOAREA B /m/b -B jam\n"
       "EchoArea C /m/c -b Msg\nlocalarea L /m/l -b squish\n",
       {},
       "A squish /m/a; B jam /m/b; C msg /m/c; L squish /m/l"},
      {"defaults give the type; a defaults line without -b gives Msg",
       "EchoAreaDefaults -b Squish -a 2:5020/1 -p 14\nEchoArea A /m/a\n"
       "EchoArea B /m/b -b Jam\nEchoAreaDefaults -dupecheck del\n"
       "EchoArea C /m/c\n",
       {},
       "A squish /m/a; B jam /m/b; C msg /m/c"},
      {"[OFF] clears the defaults",
       "EchoAreaDefaults -b Jam\nEchoArea A /m/a\nEchoAreaDefaults [OFF]\n"
       "EchoArea B /m/b\nEchoAreaDefaults off\nEchoArea C /m/c -b squish\n",
       {},
       "A jam /m/a; B msg /m/b; C squish /m/c"},
      {"LocalArea takes no EchoAreaDefaults, only LocalAreaDefaults",
       "EchoAreaDefaults -b Jam\nLocalArea L1 /m/l1\n"
       "LocalAreaDefaults -b Squish\nLocalArea L2 /m/l2\nEchoArea E /m/e\n",
       {},
       "L1 squish /m/l1; L2 squish /m/l2; E jam /m/e"},
      {"area groups: the first matching group decides, defaults or none",
       "EchoAreaDefaults -b Squish\nAreaGroup RU ru.* su.*\n"
       "AreaGroup JM jam.*\nAreaGroup RU xsu.*\nAreaGroup NODEF nd.*\n"
       "AreaGroupDefaults RU -nolink -p 14\nAreaGroupDefaults JM -b Jam\n"
       "AreaGroupDefaults MISSING -b Jam\nEchoAreaDefaults -b Msg\n"
       "EchoArea RU.FIDO /m/ru -link\nEchoArea SU.X /m/su\n"
       "EchoArea XSU.Y /m/xsu\nEchoArea JAM.A /m/ja\n"
       "EchoArea ND.A /m/nd\nEchoArea OTHER /m/o\n",
       {},
       "RU.FIDO squish /m/ru; SU.X nolink /m/su; XSU.Y nolink /m/xsu; "
       "JAM.A jam /m/ja; ND.A squish /m/nd; OTHER msg /m/o"},
      {"passthrough by path, by -pass and by defaults; -b after it is no help",
       "EchoArea P1 Passthrough -b Squish\nEchoArea P2 /m/p2 -pass\n"
       "EchoAreaDefaults passthrough -b squish\nEchoArea P3\n"
       "EchoArea P4 -a 2:5020/1\nEchoArea S /m/s -b Squish\n",
       {},
       "P1 pass; P2 pass /m/p2; P3 pass; P4 pass; S pass /m/s"},
      {"-nolink, a later -link, and -nolink from the defaults",
       "EchoArea A /m/a -nolink\nEchoArea B /m/b -NoLink -b squish -link\n"
       "EchoAreaDefaults -b Squish -nolink\nEchoArea C /m/c\n"
       "EchoArea D /m/d -link\n",
       {},
       "A nolink /m/a; B squish /m/b; C nolink /m/c; D squish /m/d"},
      {"quoted description and tag; links and their options passed over",
       "EchoArea \"Q.TAG\" /m/q -d \"Talk -nolink -b Jam\" 2:5020/2 -def\n"
       "EchoArea R /m/r -d \"one\" -$m 500 -g A\n",
       {},
       "Q.TAG squish /m/q; R squish /m/r"},
      {"comments: whole lines, after a blank, and a changed comment char",
       "# EchoArea X /m/x\n  #EchoArea Y /m/y\n"
       "EchoArea A /m/a # -nolink\nEchoArea B /m/b#not-a-comment -nolink\n"
       "CommentChar ;\nEchoArea C /m/c # -b Jam ; -nolink\n; EchoArea Z /m/z\n",
       {},
       "A squish /m/a; B nolink /m/b#not-a-comment; C jam /m/c"},
      {"line continuation, also inside a comment",
       "EchoArea A /m/a \\\n  -b Jam\n#EchoArea X /m/x \\\n  -b squish\n"
       "EchoArea B /m/b\n",
       {},
       "A jam /m/a; B squish /m/b"},
      {"set, [VAR] from set and from the environment, case of names",
       "set base=/m\nSet Name = \"/q\" here\nEchoArea A [BASE]/a\n"
       "EchoArea B [home]/b\nEchoArea C [undefined]/c\n"
       "EchoArea D [name]/d\nset base=\nEchoArea E [base]/e\n",
       {{"home", "/h"}, {"base", "/env"}},
       "A squish /m/a; B squish /h/b; C squish /c; D squish /q/d; "
       "E squish /env/e"},
      {"backquotes are never run, [`] and [[] give the characters",
       "EchoArea A /m/`hostname`\nEchoArea B /m/[[]b]\n",
       {},
       "A squish /m/`hostname`; B squish /m/[b]"},
      {"if on [OS] and [module]; else, elseif, nesting",
       "if [OS]==UNIX\nEchoArea U /m/u\nelse\nEchoArea W /m/w\nendif\n"
       "if [module]==hpt\nEchoArea H /m/h\nendif\n"
       "if not [module] == hpt\nEchoArea N /m/n\nendif\n"
       "if a==b\nEchoArea X /m/x\nelseif a==a\nEchoArea Y /m/y\n"
       "if b==b\nEchoArea Y2 /m/y2\nendif\nelseif b==b\nEchoArea Z /m/z\n"
       "else\nEchoArea E /m/e\nendif\n",
       {},
       ""},  // filled below: the [OS] branch depends on the platform
      {"!=, =~ and !~ (turned over), ifdef, ifndef; set in a false branch",
       "set v=Linux.Kernel\nif [v] =~ linux.*\nEchoArea A /m/a\nendif\n"
       "if [v] !~ *.kern?l\nEchoArea B /m/b\nendif\n"
       "if [v] != other\nEchoArea C /m/c\nendif\n"
       "ifdef v\nEchoArea D /m/d\nendif\nifndef nothing\nEchoArea E /m/e\n"
       "endif\nif 1==2\nset v=\nEchoArea F /m/f\nendif\n"
       "ifdef V\nEchoArea G /m/g\nendif\n",
       {},
       "B squish /m/b; C squish /m/c; D squish /m/d; E squish /m/e; "
       "G squish /m/g"},
      {"netmail areas taken without defaults or groups; bad and dupe areas "
       "left out; bad lines",
       "EchoAreaDefaults -b Jam\nAreaGroup N NET*\nAreaGroupDefaults N -b Msg\n"
       "NetmailArea NETMAIL /m/net -b squish\nBadArea BAD /m/bad -b Squish\n"
       "DupeArea DUPE /m/dupe\nNetArea NET2 /m/net2\n"
       "NetmailArea NET3 /m/net3 -b Msg\nNetmailArea NET4 /m/net4 -nolink\n"
       "NetmailArea NET5 /m/net5 -b Jam\nEchoArea\n"
       "EchoArea NOPATH\nEchoArea BARE bare -b Squish\nSomeKeyword x y\n"
       "EchoArea -b /m/x\n",
       {},
       "NETMAIL squish /m/net netmail; BAD other /m/bad; DUPE other /m/dupe; "
       "NET2 squish /m/net2 netmail; NET3 msg /m/net3 netmail; "
       "NET4 nolink /m/net4 netmail; NET5 jam /m/net5 netmail; "
       "NOPATH nopath; BARE nopath; -b jam /m/x"},
      {"tag over 99 or path over 259 characters",
       "EchoArea " + std::string(100, 'T') + " /m/t\nEchoArea P /" +
           std::string(259, 'p') + "\nEchoArea OK /" + std::string(258, 'p') +
           "\n",
       {},
       ""},  // filled below
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReleaseAreaTable();
    g_environment = c.environment;
    ASSERT_TRUE(Read({{"config", c.config}}));
    std::string expected = c.notes;
    if (std::string(c.label).rfind("if on", 0) == 0) {
      expected = std::string(HuskyOsName()) == "UNIX"
                     ? "U squish /m/u; H squish /m/h; Y squish /m/y; "
                       "Y2 squish /m/y2"
                     : "W squish /m/w; H squish /m/h; Y squish /m/y; "
                       "Y2 squish /m/y2";
    }
    if (std::string(c.label).rfind("tag over", 0) == 0) {
      expected = std::string(100, 'T') + " long /m/t; P long /" +
                 std::string(259, 'p') + "; OK squish /" +
                 std::string(258, 'p');
    }
    EXPECT_EQ(Notes(), expected);
  }
}

// Each case as the tosser's configuration library reads it (its answers,
// taken from the library itself, are the expected notes): where the library
// and its manual differ, the bases on disk follow the library.
TEST_F(ReadFidoConfigTest, ReadAsTheTossersLibraryReadsIt) {
  struct Case {
    const char* label;
    const char* config;
    const char* notes;
  } cases[] = {
      {"=~ is taken when the pattern does not match, !~ when it does",
       "if UNIX =~ U*\nEchoArea M1 /m/m1\nendif\n"
       "if UNIX !~ U*\nEchoArea M2 /m/m2\nendif\n"
       "if UNIX =~ W*\nEchoArea M3 /m/m3\nendif\n",
       "M2 squish /m/m2; M3 squish /m/m3"},
      {"EchoAreaDefaults do not reach LocalArea",
       "EchoAreaDefaults -b Jam\nLocalArea L /m/l\nEchoArea E /m/e\n",
       "L squish /m/l; E jam /m/e"},
      {"a group without AreaGroupDefaults clears the defaults",
       "EchoAreaDefaults -b Jam\nAreaGroup RU ru.*\n"
       "EchoArea ru.fido /m/ru.fido\nEchoArea su.fido /m/su.fido\n",
       "ru.fido squish /m/ru.fido; su.fido jam /m/su.fido"},
      {"commas split patterns, # is one digit, a quoted tag keeps its quotes",
       "AreaGroup RU ru.*,su.*\nAreaGroupDefaults RU -b Jam\n"
       "AreaGroup N n.#\nAreaGroupDefaults N -b Jam\n"
       "AreaGroup Q \"q.*\nAreaGroup Q2 q.*\nAreaGroupDefaults Q2 -b Jam\n"
       "EchoArea ru.x /m/ru\nEchoArea su.x /m/su\nEchoArea n.5 /m/n5\n"
       "EchoArea n.55 /m/n55\nEchoArea n.a /m/na\n"
       "EchoArea \"q.x\" /m/qx\nEchoArea q.y /m/qy\n",
       "ru.x jam /m/ru; su.x jam /m/su; n.5 jam /m/n5; n.55 squish /m/n55; "
       "n.a squish /m/na; q.x squish /m/qx; q.y jam /m/qy"},
      {"sets and escapes, written with [[] for the bracket, in groups and "
       "if tests; they take the case as written",
       "AreaGroup S [[]a-c]*,[[]!0-9]x.*\nAreaGroupDefaults S -b Jam\n"
       "AreaGroup E ru\\.*\nAreaGroupDefaults E -b Msg\n"
       "EchoArea a.x /m/ax\nEchoArea B.y /m/By\nEchoArea xx.y /m/xxy\n"
       "EchoArea 0x.y /m/0xy\nEchoArea RU.fido /m/ru\n"
       "EchoArea ruXfido /m/rux\n"
       "if UNIX =~ [[]A-Z]NIX\nEchoArea U1 /m/u1\nendif\n"
       "if unix !~ [[]A-Z]nix\nEchoArea U2 /m/u2\nendif\n"
       "if RU.X !~ ru\\.*\nEchoArea U3 /m/u3\nendif\n",
       "a.x jam /m/ax; B.y squish /m/By; xx.y jam /m/xxy; 0x.y squish /m/0xy; "
       "RU.fido msg /m/ru; ruXfido squish /m/rux; U3 squish /m/u3"},
      {"passthrough anywhere on a defaults line; -d and -g take any word",
       "EchoAreaDefaults -b Squish passthrough\nEchoArea P /m/p\n"
       "EchoAreaDefaults -b Squish -d -nolink\nEchoArea D /m/d\n"
       "EchoAreaDefaults -b Jam\nEchoArea G /m/g -g -nolink\n"
       "EchoArea Q /m/q -d \"a -nolink\" -b Squish\n",
       "P pass /m/p; D squish /m/d; G jam /m/g; Q squish /m/q"},
      {"the module is the tosser's",
       "if [module]==hpt\nEchoArea H /m/h\nendif\n", "H squish /m/h"},
      // Where the library is plainly broken, the safer reading stays: it
      // drops a -nolink that follows a link mask, and would link the area.
      {"-nolink after a link mask still holds",
       "EchoArea M /m/m 2:5020/2 2:5020/* -nolink\n", "M nolink /m/m"},
      // What the library refuses and Skeindo reads without a word.
      {"two blanks before [OFF], a tab after a group name",
       "EchoAreaDefaults -b Jam\nEchoAreaDefaults  [OFF]\n"
       "AreaGroup G\tg.*\nAreaGroupDefaults G -b Jam\n"
       "EchoArea A /m/a\nEchoArea g.x /m/gx\n",
       "A msg /m/a; g.x jam /m/gx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReleaseAreaTable();
    ASSERT_TRUE(Read({{"config", c.config}}));
    EXPECT_EQ(Notes(), c.notes);
  }
}

TEST_F(ReadFidoConfigTest, TakenAreasCarryTheirBaseFormat) {
  ASSERT_TRUE(Read({{"config",
                     "EchoArea A /m/a\nEchoArea J /m/j -b Jam\n"
                     "EchoArea P passthrough\nLocalArea L /m/l\n"
                     "EchoArea M /m/m/ -b Msg\nNetmailArea N /m/n -b msg\n"
                     "NetmailArea NS /m/ns\nBadArea B /m/b -b Msg\n"}}));
  EXPECT_EQ(Areas(),
            "A /m/a S; J /m/j J; L /m/l S; M /m/m/ M; N /m/n M N; NS /m/ns S N");
}

TEST_F(ReadFidoConfigTest, IncludesNestAndLoopsAreCut) {
  test::OsFixture::console().clear();
  ASSERT_TRUE(Read({
      {"config",
       "set where={dir}/\ninclude [where]areas\nEchoArea LAST /m/last\n"
       "Include {dir}/missing\n"},
      {"areas",
       "EchoAreaDefaults -b Jam\nEchoArea IN1 /m/in1\ninclude {dir}/deeper\n"
       "EchoArea IN2 /m/in2\n"},
      {"deeper",
       "EchoArea DEEP /m/deep -b squish\ninclude {dir}/areas\n"
       "INCLUDE {dir}/config\n"},
  }));
  EXPECT_EQ(Notes(),
            "IN1 jam /m/in1; DEEP squish /m/deep; IN2 jam /m/in2; "
            "LAST jam /m/last");
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Include loop: " + dir_.Join("areas") + "\n" +
                "\r! Include loop: " + dir_.Join("config") + "\n" +
                "\r! Cannot open file " + dir_.Join("missing") + " (2)\n");
}

TEST_F(ReadFidoConfigTest, LogFolderAndImportLogSettings) {
  const std::string sep(1, PathSeparator());
  struct Case {
    const char* label;
    std::string config;
    std::string log;
    const char* import_log;
    ImportLogUse use;
  } cases[] = {
      {"nothing set", "EchoArea A /m/a\n", "", "", ImportLogUse::kNo},
      {"folder without separator, kill",
       "LogFileDir /var/log/fido\nImportLog /var/spool/import.log\n"
       "LinkWithImportLog KILL\n",
       "/var/log/fido" + sep + "skeindo.log", "/var/spool/import.log",
       ImportLogUse::kKill},
      {"trailing separator, yes", "logfiledir /log/\nlinkwithimportlog yes\n",
       "/log/skeindo.log", "", ImportLogUse::kYes},
      {"no, and an unknown value changes nothing",
       "LinkWithImportLog yes\nLinkWithImportLog no\nLinkWithImportLog maybe\n",
       "", "", ImportLogUse::kNo},
      {"a folder too long for the log path is ignored",
       "LogFileDir /a\nLogFileDir /" + std::string(250, 'x') + "\n",
       "/a" + sep + "skeindo.log", "", ImportLogUse::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetSettings();
    ASSERT_TRUE(Read({{"config", c.config}}));
    EXPECT_EQ(g_settings.LogPath, c.log);
    EXPECT_EQ(g_husky_settings.import_log, c.import_log);
    EXPECT_EQ(g_husky_settings.import_log_use, c.use);
  }
}

TEST_F(ReadFidoConfigTest, MissingFileIsReported) {
  test::OsFixture::console().clear();
  const std::string path = dir_.Join("nothing");
  EXPECT_FALSE(ReadFidoConfig(path.c_str()));
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Cannot open file " + path + " (2)\n");
}

TEST_F(ReadFidoConfigTest, ByteOrderMarkAndLineEndsOfEveryKind) {
  ASSERT_TRUE(
      Read({{"config",
             "\xEF\xBB\xBF"
             "EchoArea A /m/a\r\nEchoArea B /m/b\rEchoArea C /m/c \\\r\n"
             " -b jam\nEchoArea D /m/d"}}));
  EXPECT_EQ(Notes(), "A squish /m/a; B squish /m/b; C jam /m/c; D squish /m/d");
  // A NUL byte ends its line.
  ReleaseAreaTable();
  static const char kWithNul[] =
      "EchoArea A /m/a\0 -b Jam\nEchoArea B /m/b\nLogFileDir /log\0/x\n";
  ASSERT_TRUE(Read({{"config", std::string(kWithNul, sizeof kWithNul - 1)}}));
  EXPECT_EQ(Notes(), "A squish /m/a; B squish /m/b");
  EXPECT_EQ(std::string(g_settings.LogPath),
            "/log" + std::string(1, PathSeparator()) + "skeindo.log");
}

}  // namespace
}  // namespace skeindo
