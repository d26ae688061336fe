// The listing of a husky configuration's areas names each base's format.
#include <gtest/gtest.h>

#include "config/area_notes.h"
#include "driver/husky_node.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace test {
namespace {

TEST(AreaListingTest, NamesTheFormatOfEveryAreaTaken) {
  OsFixture os;
  g_area_notes = {{"SQ.TALK", "/m/sq", AreaNoteKind::kSquish},
                  {"JAM.TALK", "/m/jam", AreaNoteKind::kJam},
                  {"MSG.TALK", "/m/msg/", AreaNoteKind::kMsg},
                  {"NETMAIL", "/m/net", AreaNoteKind::kMsg, true},
                  {"NET.SQ", "/m/netsq", AreaNoteKind::kSquish, true},
                  {"BAD", "/m/bad", AreaNoteKind::kBadOrDupe},
                  {"PASS", "", AreaNoteKind::kPassthrough}};
  ShowAreaNotes(1);
  g_area_notes.clear();
  EXPECT_EQ(OsFixture::console(),
            "\rArea SQ.TALK: Squish base /m/sq\n"
            "\rArea JAM.TALK: JAM base /m/jam\n"
            "\rArea MSG.TALK: Msg base /m/msg/\n"
            "\rArea NETMAIL: Msg base /m/net (netmail)\n"
            "\rArea NET.SQ: Squish base /m/netsq (netmail)\n"
            "\rArea BAD left out: bad or dupe area\n"
            "\rArea PASS left out: passthrough\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
