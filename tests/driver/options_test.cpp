#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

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

const char* g_raw = "";
const char* FakeRaw() { return g_raw; }

class ScanOptionsTest : public ::testing::Test {
 protected:
  bool Scan(std::vector<std::string> args, const char* raw = "") {
    g_raw = raw;
    g_os.raw_command_line = FakeRaw;
    args.insert(args.begin(), "skeindo");
    words_ = args;
    std::vector<char*> argv;
    for (std::string& w : words_) argv.push_back(&w[0]);
    return ScanOptions(static_cast<int>(argv.size()), argv.data(), &options_);
  }
  ~ScanOptionsTest() override { delete[] options_.command_template; }

  test::OsFixture os_;
  std::vector<std::string> words_;
  RunOptions options_;
};

TEST_F(ScanOptionsTest, ValuesAndFlagsInEitherCaseAndForm) {
  ASSERT_TRUE(Scan({"-Kfirst", "/fsecond", "-cmy.cfg", "-C", "plain", "/Qx",
                    "-P", "/$", "-s20x"}));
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

TEST_F(ScanOptionsTest, CommandEndsTheScan) {
  ASSERT_TRUE(
      Scan({"-!", "echo", "%a", "-q", "-x"}, "skeindo -! echo %a -q -x"));
  ASSERT_NE(options_.command_template, nullptr);
  EXPECT_STREQ(options_.command_template, "echo %1 -q -x");
  EXPECT_FALSE(options_.link_after_command);
  EXPECT_FALSE(g_settings.Quiet);
}

TEST_F(ScanOptionsTest, CommandNotFoundInRawLineLinksEveryArea) {
  ASSERT_TRUE(Scan({"/!", "echo", "-x"}, "skeindo /! echo -x"));
  EXPECT_EQ(options_.command_template, nullptr);
  EXPECT_TRUE(options_.link_after_command);
  // An empty command text: no template, but the -! form counts.
  ASSERT_TRUE(Scan({"-!"}, "skeindo -!"));
  EXPECT_EQ(options_.command_template, nullptr);
  EXPECT_FALSE(options_.link_after_command);
}

TEST_F(ScanOptionsTest, UnknownOptionShowsBannerAndUsage) {
  EXPECT_FALSE(Scan({"-q", "-9"}));
  const std::string& console = test::OsFixture::console();
  EXPECT_EQ(console.rfind("Squish Message Base Skeindo v1.1\n\n"
                          "Creates linear chains",
                          0),
            0u);
  // The per cent signs of the format come out single.
  EXPECT_NE(console.find("\n                   %a  Area tag\n"),
            std::string::npos);
}

}  // namespace
}  // namespace skeindo
