#include "tools/thread_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/squish_format.h"
#include "tools/squish_reader.h"
#include "tests/support/squish_messages.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace {

using test::Msg;

// Builds the area in memory, frames in the file order given, and reads it
// back the way sqdump does.
SquishArea Area(const std::vector<SquishMessage>& messages,
                const std::vector<std::uint32_t>& file_order = {},
                AreaImage* image_out = nullptr) {
  AreaLayout layout;
  layout.file_order = file_order;
  AreaImage image;
  std::string error;
  EXPECT_TRUE(BuildSquishArea(messages, layout, &image, &error)) << error;
  SquishArea area;
  DecodeSquishArea(image.data, image.index, &area);
  if (image_out != nullptr) *image_out = image;
  return area;
}

// A known area, frames out of order: a thread with a stale first message, a
// lower-case reply that is a subject of its own, a reply to a message that
// is not in the area, and a pair of messages that reply to each other.
std::vector<SquishMessage> KnownMessages() {
  return {Msg(1, "Meeting on Friday"),
          Msg(2, "Re: Meeting on Friday"),
          Msg(3, "Lost keys"),
          Msg(4, "Re^2: Meeting on Friday", 2),
          Msg(5, "Re[3]: meeting on friday", 99),
          Msg(6, "Re: Lost keys", 7),
          Msg(7, "Re:  Lost   keys", 6)};
}

TEST(ThreadViewTest, KnownAreaAsTextTabsAndTotals) {
  const SquishArea area = Area(KnownMessages(), {6, 2, 4, 0, 5, 1, 3});
  const ThreadView view = BuildThreadView(area, 15, false);
  EXPECT_EQ(
      FormatThreadView("bases/local", area, view),
      "bases/local (#message [umsgid] subject; * links differ from the "
      "subject chains)\n"
      "  #1 [1] Meeting on Friday *\n"
      "  #2 [2] Re: Meeting on Friday *\n"
      "    #4 [4] Re^2: Meeting on Friday\n"
      "  #3 [3] Lost keys *\n"
      "  #5 [5] Re[3]: meeting on friday * (reply to 99, not in the area)\n"
      "  #6 [6] Re: Lost keys * (loop)\n"
      "    #7 [7] Re:  Lost   keys\n"
      "  7 messages, 5 chains, longest chain 2, links differ in 5 "
      "messages\n");
  EXPECT_EQ(FormatThreadTsv("b", area, view),
            "b\t1\t0\t1\t1\t0\t0\t0\t2\tMeeting on Friday\n"
            "b\t2\t0\t2\t2\t0\t0\t1\t4\tRe: Meeting on Friday\n"
            "b\t2\t1\t4\t4\t2\t0\t2\t0\tRe^2: Meeting on Friday\n"
            "b\t3\t0\t3\t3\t0\t0\t0\t6\tLost keys\n"
            "b\t4\t0\t5\t5\t99\t0\t0\t0\tRe[3]: meeting on friday\n"
            "b\t5\t0\t6\t6\t7\t0\t3\t7\tRe: Lost keys\n"
            "b\t5\t1\t7\t7\t6\t0\t6\t0\tRe:  Lost   keys\n");
  EXPECT_EQ(FormatTotalsTsv("b", view.totals), "b\t7\t5\t2\t5\t0\n");
}

TEST(ThreadViewTest, LinkedAreaShowsLinearChainsAndNothingDiffers) {
  // The known area as linking leaves it.
  const SquishArea area = Area(
      {Msg(1, "Meeting on Friday", 0, 2), Msg(2, "Re: Meeting on Friday", 1, 4),
       Msg(3, "Lost keys", 0, 6), Msg(4, "Re^2: Meeting on Friday", 2, 0),
       Msg(5, "Re[3]: meeting on friday"), Msg(6, "Re: Lost keys", 3, 7),
       Msg(7, "Re:  Lost   keys", 6, 0)});
  const ThreadView view = BuildThreadView(area, 15, false);
  EXPECT_EQ(FormatThreadView("a", area, view),
            "a (#message [umsgid] subject; * links differ from the subject "
            "chains)\n"
            "  #1 [1] Meeting on Friday\n"
            "    #2 [2] Re: Meeting on Friday\n"
            "      #4 [4] Re^2: Meeting on Friday\n"
            "  #3 [3] Lost keys\n"
            "    #6 [6] Re: Lost keys\n"
            "      #7 [7] Re:  Lost   keys\n"
            "  #5 [5] Re[3]: meeting on friday\n"
            "  7 messages, 3 chains, longest chain 3, links differ in 0 "
            "messages\n");
}

TEST(ThreadViewTest, CircleIsEnteredOnItselfNotAtAMessageHangingOffIt) {
  // Message 1 replies to 20; 20 and 30 reply to each other; 40 replies to
  // itself. The circle starts at 20, the first message met twice when the
  // links are followed from message 1.
  const SquishArea area = Area(
      {Msg(10, "x", 20), Msg(20, "y", 30), Msg(30, "z", 20), Msg(40, "w", 40)});
  const ThreadView view = BuildThreadView(area, 15, false);
  ASSERT_EQ(view.lines.size(), 4u);
  const struct {
    std::size_t message;
    std::uint32_t chain, depth;
    bool loop;
  } expected[] = {
      {3, 1, 0, true}, {1, 2, 0, true}, {0, 2, 1, false}, {2, 2, 1, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.lines[i].message, expected[i].message);
    EXPECT_EQ(view.lines[i].chain, expected[i].chain);
    EXPECT_EQ(view.lines[i].depth, expected[i].depth);
    EXPECT_EQ(view.lines[i].loop, expected[i].loop);
  }
  EXPECT_EQ(view.totals.chains, 2u);
  EXPECT_EQ(view.totals.longest, 2u);
}

TEST(ThreadViewTest, BadFrameIsShownButNeitherChainedNorCounted) {
  AreaImage image;
  Area({Msg(1, "Hello"), Msg(2, "Re: Hello"), Msg(3, "Re: Hello")}, {}, &image);
  sq::Put32(&image.data, image.frame_offsets[1], 0x12345678);
  SquishArea area;
  DecodeSquishArea(image.data, image.index, &area);
  const ThreadView view = BuildThreadView(area, 15, false);
  EXPECT_EQ(view.subject.first_reply, (std::vector<std::uint32_t>{3, 0, 0}));
  EXPECT_EQ(view.subject.reply_to, (std::vector<std::uint32_t>{0, 0, 1}));
  EXPECT_EQ(FormatTotals(view.totals),
            "3 messages, 3 chains, longest chain 1, links differ in 2 "
            "messages, 1 bad frame");
  EXPECT_NE(FormatThreadView("a", area, view).find("  #2 [2] (bad frame)\n"),
            std::string::npos);
}

TEST(ThreadViewTest, SubjectChainsFollowLinkLengthAndRussianFolding) {
  // "Lost keys in the car" and "Lost keys in the bus" agree in 15 bytes, not
  // in 20; E0 ("p" look-alike) after the first byte folds only with -p.
  const SquishArea area =
      Area({Msg(1, "Lost keys in the car"), Msg(2, "Lost keys in the bus"),
            Msg(3, "a\xE0"), Msg(4, "ap")});
  const struct {
    unsigned length;
    bool fold;
    std::vector<std::uint32_t> first_reply;
  } cases[] = {{15, false, {2, 0, 0, 0}},
               {20, false, {0, 0, 0, 0}},
               {15, true, {2, 0, 4, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.fold ? " -p" : ""));
    EXPECT_EQ(ComputeSubjectLinks(area, c.length, c.fold).first_reply,
              c.first_reply);
  }
}

}  // namespace
}  // namespace skeindo
