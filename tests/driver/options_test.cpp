/*
 * Checks how a command line turns into a RunOptions, changes to g_settings and a ScanOutcome,
 * first by calling FindCommandText on raw strings, then by running ScanOptions through a fixture.
 * The fixture passes the split words and the raw line separately, because the text after -! comes
 * from the raw line and not from the words. Results are read from options_, outcome_, g_settings
 * and the captured console and error text. The fixture's Scan clears none of the options, settings
 * or captured text, so a test that scans repeatedly must itself reset whatever it compares.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

// The option counts only after a space or tab, which is why a quote or a letter before the dash
// hides it. One '+' directly after -! is consumed and asks for linking, a second one belongs to
// the command. Spaces before the command are skipped but a tab is not: "-!  \tcmd" gives "\tcmd".
// Blanks at the end are kept.
TEST(FindCommandTextTest, TakesTheRestAfterTheFirstBlankDashBang) {
  struct Case {
    const char* raw;
    const char* text;  // null: no command found
    bool link_after;
  } cases[] = {
      {"skeindo -! unpack %p %a!", "unpack %p %a!", false},
      {"skeindo -!+ cmd", "cmd", true},
      {"skeindo -!++cmd", "+cmd", true},
      {"skeindo\t-!cmd  x ", "cmd  x ", false},
      {"skeindo -!  \tcmd", "\tcmd", false},
      {"skeindo -!", "", false},
      {"skeindo -c x -! a -! b", "a -! b", false},
      {"skeindo /! cmd", nullptr, true},
      {"skeindo \"-! cmd\"", nullptr, true},
      {"skeindo-! cmd", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // Starts as true so that a false can only have been written by the call. Where no command is
    // found the expected value is true as well.
    bool link_after = true;
    const char* text = FindCommandText(c.raw, &link_after);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(link_after, c.link_after);
  }
}

// FakeRaw takes no arguments, so the raw line reaches it through this pointer. The text is not
// copied and must outlive the scan, as the string literals used here do.
const char* g_raw = "";
const char* FakeRaw() { return g_raw; }

// Runs ScanOptions on a made-up command line and keeps everything the scan leaves behind, so that
// a test can look at it after Scan has returned.
class ScanOptionsTest : public ::testing::Test {
 protected:
  // True means the run would go on; kShown and kRefused both give false, so tests that must tell
  // them apart look at outcome_. The raw line matters only to tests with a -! option and may be
  // left out elsewhere.
  bool Scan(std::vector<std::string> args, const char* raw = "") {
    g_raw = raw;
    g_os.raw_command_line = FakeRaw;
    args.insert(args.begin(), "skeindo");
    // A member copy, not the parameter, backs argv: pointers the options keep into the words stay
    // valid until the next Scan.
    words_ = args;
    std::vector<char*> argv;
    // &w[0] is valid for an empty word too, where it points at the terminating zero. No null
    // pointer closes argv, so the count alone marks its end.
    for (std::string& w : words_) argv.push_back(&w[0]);
    outcome_ =
        ScanOptions(static_cast<int>(argv.size()), argv.data(), &options_);
    return outcome_ == ScanOutcome::kRun;
  }
  // The command template is an array owned by the options. Null is fine here, but assigning fresh
  // options over a template would lose the pointer before it is freed.
  ~ScanOptionsTest() override { delete[] options_.command_template; }

  test::OsFixture os_;
  std::vector<std::string> words_;
  RunOptions options_;
  ScanOutcome outcome_ = ScanOutcome::kRun;
};

TEST_F(ScanOptionsTest, ReplyTreesOnlyWithM) {
  ASSERT_TRUE(Scan({"-q"}));
  EXPECT_FALSE(g_settings.ReplyTrees);
  ASSERT_TRUE(Scan({"-M"}));
  EXPECT_TRUE(g_settings.ReplyTrees);
  // Without going back to false, the value left by -M would let the check of -m pass whatever that
  // scan did.
  g_settings.ReplyTrees = false;
  ASSERT_TRUE(Scan({"-m"}));
  EXPECT_TRUE(g_settings.ReplyTrees);
}

// -K sets both the list argument and the deletion flag; the later -f replaces the argument but
// leaves the flag set. -C is followed by a word that starts an option, so its value is empty and
// replaces my.cfg. Characters left over after a flag or a number are ignored: -Qx acts as -q and
// -s20x gives 20.
TEST_F(ScanOptionsTest, ValuesAndFlagsInEitherCaseAndForm) {
  ASSERT_TRUE(Scan(
      {"-Kfirst", "-fsecond", "-cmy.cfg", "-C", "-Qx", "-P", "-$", "-s20x"}));
  EXPECT_STREQ(options_.config_path, "");  // the later empty -C wins
  EXPECT_STREQ(options_.list_argument, "second");
  EXPECT_TRUE(g_settings.DeleteListAtExit);
  EXPECT_TRUE(g_settings.Quiet);
  EXPECT_TRUE(g_settings.FoldRussian);
  EXPECT_TRUE(g_settings.RequireSquishFlag);
  EXPECT_EQ(options_.length_option, 20);
  EXPECT_EQ(options_.command_template, nullptr);
  EXPECT_EQ(test::OsFixture::console(), "");
}

// A value option with nothing after its letter takes the next argument,
// unless that one begins with an option character. '/' is one on Windows
// only; on POSIX it begins an absolute path.
TEST_F(ScanOptionsTest, ValueInTheNextArgument) {
  // Lets one table serve both platforms. Where '/' starts an option, "-k", "/var/spool/import.log"
  // leaves -k with an empty value, and the path is then scanned as an unknown option that stops
  // with the usage text.
  const bool slash = SlashStartsOption();
  struct Case {
    std::vector<std::string> args;
    const char* config;  // expected ConfigPath
    const char* list;    // expected ListArgument, null: none
    // Stays 0 when -s gets no value: in "-s", "-5" the second word starts an option, so it is not
    // taken as a number but stops the scan as unknown.
    int length;
    bool usage;  // the scan stops with the usage text
  } cases[] = {
      {{"-c", "x.cfg"}, "x.cfg", nullptr, 0, false},
      {{"-c", "-q"}, "", nullptr, 0, false},
      {{"-c"}, "", nullptr, 0, false},
      {{"-c", ""}, "", nullptr, 0, false},
      {{"-cglued", "next"}, "glued", nullptr, 0, false},
      {{"-s", "20"}, kDefaultConfigPath, nullptr, 20, false},
      {{"-s", "-5"}, kDefaultConfigPath, nullptr, 0, true},
      {{"-f", "list", "-k", "other"}, kDefaultConfigPath, "other", 0, false},
      {{"-k", "/var/spool/import.log"},
       kDefaultConfigPath,
       slash ? "" : "/var/spool/import.log",
       0,
       slash},
      {{"-c", "/etc/fido/skeindo.cfg"},
       slash ? "" : "/etc/fido/skeindo.cfg",
       nullptr,
       0,
       slash},
      {{"/c", "x.cfg"},
       slash ? "x.cfg" : kDefaultConfigPath,
       nullptr,
       0,
       false},
      {{"/q"}, kDefaultConfigPath, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    std::string label;
    // The brackets keep an empty argument visible in the trace, as in [-c][].
    for (const std::string& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    // Each row needs a fresh start: otherwise the path "glued" of one row would still be set in
    // the next, which expects the default path.
    options_ = RunOptions();
    ResetSettings();
    test::OsFixture::console().clear();
    EXPECT_EQ(Scan(c.args), !c.usage);
    EXPECT_STREQ(options_.config_path, c.config);
    if (c.list == nullptr) {
      EXPECT_EQ(options_.list_argument, nullptr);
    } else {
      ASSERT_NE(options_.list_argument, nullptr);
      EXPECT_STREQ(options_.list_argument, c.list);
    }
    EXPECT_EQ(options_.length_option, c.length);
    EXPECT_EQ(!test::OsFixture::console().empty(), c.usage);
  }
  // The last row may already have set Quiet, so it is cleared to show what this scan does. Where
  // '/' is no option character, "/q" is passed over without stopping the scan.
  ResetSettings();
  ASSERT_TRUE(Scan({"/q"}));
  EXPECT_EQ(g_settings.Quiet, slash);
}

// Words after -! belong to the command: -q leaves Quiet unset, and -x, which stops a scan
// elsewhere, does no harm. In the stored template %a has become %1.
TEST_F(ScanOptionsTest, CommandEndsTheScan) {
  ASSERT_TRUE(
      Scan({"-!", "echo", "%a", "-q", "-x"}, "skeindo -! echo %a -q -x"));
  ASSERT_NE(options_.command_template, nullptr);
  EXPECT_STREQ(options_.command_template, "echo %1 -q -x");
  EXPECT_FALSE(options_.link_after_command);
  EXPECT_FALSE(g_settings.Quiet);
}

// The word -! ends the scan even when the raw line yields no command, so the -x behind it is not
// refused. With no template, the run falls back to linking.
TEST_F(ScanOptionsTest, CommandNotFoundInRawLineLinksEveryArea) {
  // Inside quotes the option is not found after a blank.
  ASSERT_TRUE(Scan({"-! echo", "-x"}, "skeindo \"-! echo\" -x"));
  EXPECT_EQ(options_.command_template, nullptr);
  EXPECT_TRUE(options_.link_after_command);
  // Nor in the '/' form, where '/' starts options.
  if (SlashStartsOption()) {
    ASSERT_TRUE(Scan({"/!", "echo", "-x"}, "skeindo /! echo -x"));
    EXPECT_EQ(options_.command_template, nullptr);
    EXPECT_TRUE(options_.link_after_command);
  }
  // An empty command text: no template, but the -! form counts.
  ASSERT_TRUE(Scan({"-!"}, "skeindo -!"));
  EXPECT_EQ(options_.command_template, nullptr);
  // The scans above left this true, so the false shows that the plain -! form was recognized
  // although its command is empty.
  EXPECT_FALSE(options_.link_after_command);
}

// An earlier -q does not silence the usage text. An unknown short option ends in kShown and
// without the further options, unlike a mistyped long one, which is refused and lists them.
TEST_F(ScanOptionsTest, UnknownOptionShowsBannerAndUsage) {
  EXPECT_FALSE(Scan({"-q", "-9"}));
  const std::string console = test::OsFixture::console();
  // rfind with position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(console.rfind("Squish Message Base Skeindo v1.1\n\n"
                          "Creates linear chains",
                          0),
            0u);
  // The per cent signs of the format come out single.
  EXPECT_NE(console.find("\n                   %a  Area tag\n"),
            std::string::npos);
  EXPECT_EQ(console.find("Further options"), std::string::npos);

  EXPECT_EQ(outcome_, ScanOutcome::kShown);
}

// A mistyped long option is named with the nearest one there is, and the
// long options are listed after the usage text, as --help lists them.
TEST_F(ScanOptionsTest, MistypedLongOptionsAreNamedAndRefused) {
  EXPECT_FALSE(Scan({"--help"}));
  // Copied, because the loop clears the console while every row still needs this text for its
  // expected output.
  const std::string help = test::OsFixture::console();
  const std::string banner = "Squish Message Base Skeindo v1.1\n\n";
  struct Case {
    const char* option;
    // Whole line as it also appears on standard error. A suggestion is made only for a near enough
    // name, so --verbose gets none. --help=x is refused because --help takes no value.
    const char* message;
  } cases[] = {
      {"--", "! Unknown option --\n"},
      {"--HELP", "! Unknown option --HELP: did you mean --help?\n"},
      {"--helpme", "! Unknown option --helpme: did you mean --help?\n"},
      {"---help", "! Unknown option ---help: did you mean --help?\n"},
      {"--help=x", "! Unknown option --help=x: did you mean --help?\n"},
      {"--fidconfig",
       "! Unknown option --fidconfig: did you mean --fidoconfig?\n"},
      {"--fido-config=x",
       "! Unknown option --fido-config=x: did you mean --fidoconfig?\n"},
      {"--config", "! Unknown option --config: did you mean --fidoconfig?\n"},
      {"--verbose", "! Unknown option --verbose\n"},
      {"--fidoconfig=", "! --fidoconfig= names no file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    test::OsFixture::console().clear();
    test::OsFixture::errors().clear();
    EXPECT_FALSE(Scan({"-q", c.option, "-fAREA"}));
    EXPECT_EQ(outcome_, ScanOutcome::kRefused);
    EXPECT_EQ(test::OsFixture::console(),
              banner + c.message + "\n" + help.substr(banner.size()));
    // -q came first: the reason also reaches standard error.
    EXPECT_EQ(test::OsFixture::errors(), c.message);
  }
}

// The unknown option -x supplies the plain usage text, which the help must then repeat word for
// word before its own part. Neither the -q before --help nor the -x after it changes the output.
TEST_F(ScanOptionsTest, HelpShowsTheUsageTextThenTheFurtherOptions) {
  EXPECT_FALSE(Scan({"-x"}));
  const std::string usage = test::OsFixture::console();
  test::OsFixture::console().clear();
  EXPECT_FALSE(Scan({"-q", "--help", "-x"}));
  const std::string help = test::OsFixture::console();
  // Has to be an ASSERT: if the help were shorter than the usage text, the substr below would
  // throw.
  ASSERT_EQ(help.compare(0, usage.size(), usage), 0) << help;
  const std::string further = help.substr(usage.size());
  EXPECT_EQ(further.rfind("\nFurther options:\n", 0), 0u) << further;
  EXPECT_NE(further.find("\n   --help          Show this text\n"),
            std::string::npos)
      << further;
  EXPECT_NE(further.find("\n   --fidoconfig[=<file>]  "), std::string::npos)
      << further;
  // Each build names its own default places.
  for (const char* const* place = DefaultFidoConfigPaths(); *place != nullptr;
       ++place) {
    // The line break and indent in front make sure the place begins a line of its own.
    EXPECT_NE(further.find(std::string("\n                   ") + *place),
              std::string::npos)
        << further;
  }
  // What a husky sysop looks for: the formats and netmail areas, when the
  // import log counts, and -m in place of the husky linker's -t.
  for (const char* words :
       {"Squish, JAM and *.MSG", "netmail areas", "LinkWithImportLog yes or\n",
        "ImportLog lists", "   -m              Link replies as trees",
        "husky linker does with -t"}) {
    EXPECT_NE(further.find(words), std::string::npos) << words;
  }
}

// The fidoconfig flag, not the paths, tells which option came last. Both paths are kept:
// "--fidoconfig=a", "-cb" leaves "a" stored with the flag off, and "-c", "b", "--fidoconfig"
// leaves "b" with it on.
TEST_F(ScanOptionsTest, FidoConfigAndConfigTheLastOneCounts) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    bool fidoconfig;
    const char* fidoconfig_path;  // null: the default search
    const char* config_path;
  } cases[] = {
      {"alone", {"--fidoconfig"}, true, nullptr, "HALVERN.CFG"},
      {"with a file",
       {"--fidoconfig=/etc/fido/node"},
       true,
       "/etc/fido/node",
       "HALVERN.CFG"},
      {"file as the next argument",
       {"--fidoconfig", "node.cfg"},
       true,
       "node.cfg",
       "HALVERN.CFG"},
      {"an option after it is no file",
       {"--fidoconfig", "-q"},
       true,
       nullptr,
       "HALVERN.CFG"},
      {"-c after it", {"--fidoconfig=a", "-cb"}, false, "a", "b"},
      {"-c before it", {"-c", "b", "--fidoconfig"}, true, nullptr, "b"},
      {"other options around it",
       {"-q", "--fidoconfig=x", "-fAREA"},
       true,
       "x",
       "HALVERN.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Flag and paths of the row before must not carry over, since several rows expect a null path
    // or the default one.
    options_ = RunOptions();
    ASSERT_TRUE(Scan(c.args));
    EXPECT_EQ(options_.fidoconfig, c.fidoconfig);
    if (c.fidoconfig_path == nullptr) {
      EXPECT_EQ(options_.fidoconfig_path, nullptr);
    } else {
      ASSERT_NE(options_.fidoconfig_path, nullptr);
      EXPECT_STREQ(options_.fidoconfig_path, c.fidoconfig_path);
    }
    EXPECT_STREQ(options_.config_path, c.config_path);
  }
  // Spelled otherwise it is no option of ours.
  for (const char* option : {"--FIDOCONFIG", "--fidoconfigx", "--fido"}) {
    SCOPED_TRACE(option);
    // Long options must match in full and in letter case; a shortened name such as --fido is
    // refused, not completed.
    EXPECT_FALSE(Scan({option}));
    EXPECT_EQ(outcome_, ScanOutcome::kRefused);
  }
}

}  // namespace
}  // namespace skeindo
