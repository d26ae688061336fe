/*
 * Checks Squish areas at three levels: bytes in memory, the manifest text, and the programs run
 * from a shell. Messages go through BuildSquishArea into an image of data, index and frame
 * offsets, then through DecodeSquishArea into a SquishArea, where CheckSquishArea returns a list
 * of problems that is empty for a sound area. The manifest tests cover byte escapes and the error
 * that names a bad line. The program tests run sqgen and sqdump in a temporary folder and compare
 * exit codes, output and files.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/manifest.h"
#include "tools/random_area.h"
#include "tools/squish_format.h"
#include "tools/squish_reader.h"
#include "tests/support/squish_messages.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {
namespace {

TEST(SquishWriterTest, FieldsLieWhereTheFormatPutsThem) {
  AreaImage image;
  std::string error;
  ASSERT_TRUE(BuildSquishArea({Msg(10, "Hello", 3, 4), Msg(11, "x")},
                              AreaLayout(), &image, &error));
  const std::string& d = image.data;
  // Numbers are stored low byte first, so 00 01 reads as 0x0100, which is 256.
  EXPECT_EQ(d.substr(0, 2), std::string("\x00\x01", 2));  // length 256
  EXPECT_EQ(sq::Get32(d, 4), 2u);                         // messages
  EXPECT_EQ(sq::Get32(d, 8), 2u);                         // highest number
  EXPECT_EQ(image.frame_offsets[0], 256u);
  EXPECT_EQ(d.substr(256, 4), "\x53\x44\xAE\xAF");
  // Offsets here count from the file start: 256 for the area header, 28 for the frame header, then
  // the place in the message header. The subject is at 28 + 76 = 104, reply-to at 28 + 174 = 202
  // and first-reply at 28 + 178 = 206.
  EXPECT_EQ(d.substr(256 + 104, 6), std::string("Hello\0", 6));
  EXPECT_EQ(sq::Get32(d, 256 + 202), 3u);
  EXPECT_EQ(sq::Get32(d, 256 + 206), 4u);
  EXPECT_EQ(sq::Get32(d, 256 + 28 + 214), 10u);  // the header's own umsgid
  EXPECT_EQ(sq::Get32(d, 256 + 4), image.frame_offsets[1]);  // next frame
  // An index record takes 12 bytes, so two make 24. The second starts at 12 with its frame offset,
  // and its umsgid follows at 16.
  EXPECT_EQ(image.index.size(), 24u);
  EXPECT_EQ(sq::Get32(image.index, 12), image.frame_offsets[1]);
  EXPECT_EQ(sq::Get32(image.index, 16), 11u);
}

TEST(SquishWriterTest, RandomAreasAreValidAndReadBack) {
  // Twelve seeds cover the cycles of 2, 3 and 4 used below, so all eight on/off mixes of shuffle,
  // gaps and odd subjects occur. The message count runs from 7 (seed 11: 187 % 90) to 85 (seed 5).
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    RandomAreaOptions o;
    o.seed = seed;
    o.messages = seed * 17 % 90;
    o.shuffle = seed % 2 == 0;
    o.gap_percent = seed % 3 == 0 ? 40 : 0;
    o.odd_subjects = seed % 4 < 2;
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    AreaImage image;
    std::string error;
    ASSERT_TRUE(BuildSquishArea(messages, layout, &image, &error)) << error;
    SquishArea area;
    DecodeSquishArea(image.data, image.index, &area);
    EXPECT_EQ(CheckSquishArea(area), std::vector<std::string>());
    ASSERT_EQ(area.messages.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      // A NUL at the end of a subject can't be told from the unused rest of its field, so such
      // NULs are dropped before comparing.
      std::string subject = messages[i].subject;
      while (!subject.empty() && subject.back() == '\0') subject.pop_back();
      EXPECT_EQ(area.messages[i].umsgid, messages[i].umsgid);
      EXPECT_EQ(area.messages[i].frame_offset, image.frame_offsets[i]);
      EXPECT_EQ(area.messages[i].subject, subject);
      EXPECT_EQ(area.messages[i].reply_to, messages[i].reply_to);
      EXPECT_EQ(area.messages[i].first_reply, messages[i].first_reply);
    }
  }
}

TEST(SquishWriterTest, CheckFindsDamage) {
  AreaImage image;
  std::string error;
  AreaLayout layout;
  layout.free_before = {0, 50, 0};
  ASSERT_TRUE(BuildSquishArea({Msg(1, "a"), Msg(2, "b"), Msg(3, "c")}, layout,
                              &image, &error));
  SquishArea area;
  DecodeSquishArea(image.data, image.index, &area);
  // The intact area has to pass first, so that each later finding can only come from the one
  // change made to it.
  ASSERT_EQ(CheckSquishArea(area), std::vector<std::string>());

  std::string data = image.data;
  // Only the third frame's link back to the second is cleared. The index and the messages stay as
  // they were, so the check has to follow the frame links to notice.
  sq::Put32(&data, image.frame_offsets[2] + sq::kFramePrev, 0);
  DecodeSquishArea(data, image.index, &area);
  EXPECT_NE(CheckSquishArea(area), std::vector<std::string>());

  // Starts again from the intact bytes, so the cleared link doesn't hide whether this damage is
  // found by itself.
  data = image.data;
  // Overwrites the id 53 44 AE AF that opens the second frame. The message keeps its place in the
  // decoded list and is marked by frame_ok.
  sq::Put32(&data, image.frame_offsets[1], 0);
  DecodeSquishArea(data, image.index, &area);
  EXPECT_FALSE(area.messages[1].frame_ok);
  EXPECT_NE(CheckSquishArea(area), std::vector<std::string>());

  // Keeps one index record of three, while the data still describes three messages.
  DecodeSquishArea(image.data, image.index.substr(0, 12), &area);
  EXPECT_NE(CheckSquishArea(area), std::vector<std::string>());

  // One byte more than the 72 a subject field holds: the writer must refuse it, not cut it.
  EXPECT_FALSE(BuildSquishArea({Msg(1, std::string(73, 'x'))}, AreaLayout(),
                               &image, &error));
}

TEST(ManifestTest, EscapesRoundTripEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = EscapeBytes(all);
  // Tabs separate manifest fields, so a raw one inside an escaped subject would split the line
  // wrongly.
  EXPECT_EQ(text.find('\t'), std::string::npos);
  std::string back;
  ASSERT_TRUE(UnescapeBytes(text, &back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(EscapeBytes("Re: \xE0 \\"), "Re: \\xE0 \\\\");
  // An escape needs two hex digits after the x, and an unknown letter after the backslash is an
  // error, not a literal.
  EXPECT_FALSE(UnescapeBytes("\\x4", &back));
  EXPECT_FALSE(UnescapeBytes("\\q", &back));
}

TEST(ManifestTest, ReadsLinesAndNamesTheBadOne) {
  std::istringstream good(
      "# umsgid subject reply-to first-reply\n"
      "10\tRe:  Hello \\xE0\t0\t0x0B\r\n"
      "\n"
      "11\t\t10\t0\t5\n");
  std::vector<SquishMessage> messages;
  std::string error;
  ASSERT_TRUE(ReadManifest(good, &messages, &error)) << error;
  // The comment line and the empty line yield no message. 0x0B is read as 11, the CR before the
  // line end is dropped, and the double blank in the subject stays.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].subject, "Re:  Hello \xE0");
  EXPECT_EQ(messages[0].first_reply, 11u);
  EXPECT_EQ(messages[1].subject, "");
  EXPECT_EQ(messages[1].reply_to, 10u);
  // The optional fifth field gives the body size, here 5 bytes.
  EXPECT_EQ(messages[1].body.size(), 5u);

  // Numbers must fit 32 bits without a sign: 4294967296 is one past the largest, and -1 must not
  // wrap round to it. Line numbers count from 1.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"1\ta\t0\t0\nx\tb\t0\t0\n", "line 2: bad umsgid"},
      {"1\ta\t0\n", "line 1: expected 4, 5, 7 or 8 tab-separated fields"},
      {"1\ta\\x\t0\t0\n", "line 1: bad escape in subject"},
      {"1\ta\t-1\t0\n", "line 1: bad reply-to"},
      {"1\ta\t0\t4294967296\n", "line 1: bad first-reply"},
      {"1\ta\t0\t0\t5\t\t\tx\n", "line 1: bad parent"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    EXPECT_FALSE(ReadManifest(in, &messages, &error));
    EXPECT_EQ(error, c.error);
  }
}

// The programs themselves, as scripts use them.
class SquishProgramsTest : public ::testing::Test {
 protected:
  // Output with text-mode line ends (CR LF on Windows) read as "\n".
  ProgramResult Run(const std::string& program,
                    const std::vector<std::string>& args) {
    ProgramResult r = RunProgram(ProgramPath(program), args, dir_.path());
    std::string text;
    for (std::size_t i = 0; i < r.output.size(); ++i) {
      // Only a CR directly before LF goes; a stray one stays and makes an exact comparison fail.
      if (r.output[i] == '\r' && i + 1 < r.output.size() &&
          r.output[i + 1] == '\n') {
        continue;
      }
      text += r.output[i];
    }
    r.output = text;
    return r;
  }
  // Each test gets its own fixture object and so its own folder, which lets tests reuse names such
  // as m.txt and AREA.
  ScopedTempDir dir_;
};

TEST_F(SquishProgramsTest, ManifestInDumpOut) {
  WriteFileBytes(dir_.Join("m.txt"),
                 "10\tHello\t0\t11\n"
                 "11\tRe: Hello\t10\t13\n"
                 "12\tOther \\xE0\t0\t0\n"
                 "13\tRe^2: Hello\t11\t0\n");
  ProgramResult r = Run("sqgen", {"-m", "m.txt", "AREA"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");

  r = Run("sqdump", {"--tsv", "AREA"});
  EXPECT_EQ(r.exit_code, 0);
  SquishArea area;
  std::string error;
  // The third column of the dump is the frame offset, so it is read from the area to fill in the
  // expected rows.
  ASSERT_TRUE(ReadSquishArea(dir_.Join("AREA"), &area, &error)) << error;
  ASSERT_EQ(area.messages.size(), 4u);
  std::string expected;
  const char* rows[] = {"1\t10\t%u\t0\t11\tHello", "2\t11\t%u\t10\t13\tRe: Hello",
                        "3\t12\t%u\t0\t0\tOther \\xE0",
                        "4\t13\t%u\t11\t0\tRe^2: Hello"};
  for (int i = 0; i < 4; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, rows[i], area.messages[i].frame_offset);
    expected += std::string(line) + "\n";
  }
  EXPECT_EQ(r.output, expected);

  r = Run("sqdump", {"-t", "AREA"});
  EXPECT_EQ(r.exit_code, 0);
  // The manifest already links 10, 11 and 13 as their subjects chain, hence a longest chain of 3
  // and no differing links.
  EXPECT_EQ(r.output,
            "AREA (#message [umsgid] subject; * links differ from the subject "
            "chains)\n"
            "  #1 [10] Hello\n"
            "    #2 [11] Re: Hello\n"
            "      #4 [13] Re^2: Hello\n"
            "  #3 [12] Other \\xE0\n"
            "  4 messages, 2 chains, longest chain 3, links differ in 0 "
            "messages\n");

  r = Run("sqdump", {"-m", "AREA"});
  // The input must come back byte for byte, which works because m.txt is written as sqdump prints
  // it: four fields, decimal numbers, \xE0 escaped.
  EXPECT_EQ(r.output, ReadFileBytes(dir_.Join("m.txt")));

  r = Run("sqdump", {"-c", "AREA"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(SquishProgramsTest, RandomAreasRepeatWithTheirSeed) {
  for (const char* name : {"A", "B"}) {
    ProgramResult r = Run("sqgen", {"-n", "300", "-s", "7", "-x", "-g", "20",
                                    "-o", "-B", "0-50", name});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  // Skips the 256-byte area header, which in the Squish format holds the area's own path and so
  // differs between A and B. The index holds no name and is compared whole.
  EXPECT_EQ(ReadFileBytes(dir_.Join("A.SQD")).substr(256),
            ReadFileBytes(dir_.Join("B.SQD")).substr(256));
  EXPECT_EQ(ReadFileBytes(dir_.Join("A.SQI")), ReadFileBytes(dir_.Join("B.SQI")));
  ProgramResult r = Run("sqdump", {"--check", "A"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(SquishProgramsTest, BadInputIsRefused) {
  ProgramResult r = Run("sqgen", {"--count=x", "AREA"});
  // Exit code 2 means a wrong command line; 1, below, means that the work itself failed.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("usage: sqgen"), std::string::npos);
  WriteFileBytes(dir_.Join("m.txt"), "1\tx\t0\t0\nbad line\n");
  r = Run("sqgen", {"-m", "m.txt", "AREA"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output,
            "sqgen: m.txt: line 2: expected 4, 5, 7 or 8 tab-separated fields\n");
  r = Run("sqdump", {"NOAREA"});
  EXPECT_EQ(r.exit_code, 1);
  // A folder cannot be made where a file stands: the system says why.
  r = Run("sqgen", {"-n", "2", "m.txt/AREA"});
  EXPECT_EQ(r.exit_code, 1);
  // Only the start of the message is compared, since the system's wording after it varies.
  EXPECT_EQ(r.output.rfind("sqgen: cannot create the folder m.txt: ", 0), 0u)
      << r.output;
}

// The folder of BASE is made when missing, as mkdir -p would.
TEST_F(SquishProgramsTest, MissingFolderOfBaseIsMade) {
  // Two levels, new and new/bases, are missing here, so making just the last folder would fail.
  ProgramResult r = Run("sqgen", {"-n", "3", "new/bases/AREA"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(FileExists(dir_.Join("new/bases/AREA.SQD")));
  r = Run("sqdump", {"--check", "new/bases/AREA"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

}  // namespace
}  // namespace test
}  // namespace skeindo
