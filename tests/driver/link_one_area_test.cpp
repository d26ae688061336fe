// The per-area loop taking a damaged area again: a tosser caught in the
// middle of an update leaves an index record with frame offset 0 for an
// instant. The sleep between attempts is faked: it records the wait and,
// after the chosen number of waits, puts the sound index back as the tosser
// would.
#include "driver/link_one_area.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/area_table.h"
#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"
#include "tools/jam_writer.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace {

struct Repair {
  std::vector<std::uint32_t> waits;
  int repair_after = 0;  // waits before the sound index is back; 0: never
  std::string index_path;
  std::string sound_index;
};
Repair g_repair;

void SleepAndRepair(std::uint32_t ms) {
  g_repair.waits.push_back(ms);
  if (static_cast<int>(g_repair.waits.size()) == g_repair.repair_after) {
    test::WriteFileBytes(g_repair.index_path, g_repair.sound_index);
  }
}

class LinkOneAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(15);
    g_settings.Quiet = true;
    std::vector<SquishMessage> messages(4);
    for (std::uint32_t i = 0; i < messages.size(); ++i) {
      messages[i].umsgid = i + 1;
      messages[i].subject = "Same thread";
    }
    std::string error;
    ASSERT_TRUE(WriteSquishArea(dir_.Join("area"), messages, AreaLayout(),
                                nullptr, &error))
        << error;
    g_repair = Repair();
    g_repair.index_path = dir_.Join("area.SQI");
    g_repair.sound_index = test::ReadFileBytes(g_repair.index_path);
    g_os.sleep_ms = SleepAndRepair;
  }
  void TearDown() override { ReleaseLinkBuffer(); }

  // Links the area through a fresh entry.
  AreaOutcome Link() {
    AreaEntry* entry =
        NewAreaEntry("AREA", dir_.Join("area").c_str(), kOwnLinkType);
    const AreaOutcome outcome = LinkOneArea(entry);
    FreeAreaEntry(entry);
    return outcome;
  }

  test::OsFixture os_;
  test::ScopedTempDir dir_;
};

TEST_F(LinkOneAreaTest, DamageIsReportedOnlyWhenItStays) {
  std::string offset_zero = g_repair.sound_index;
  for (int i = 0; i < 4; ++i) offset_zero[36 + i] = '\0';  // 4th record
  const std::string short_index = g_repair.sound_index.substr(0, 30);
  struct Case {
    const char* label;
    std::string index;
    int repair_after;
    bool changed;
    std::size_t waits;
    std::string console;
  } cases[] = {
      {"sound at once", g_repair.sound_index, 0, true, 0, ""},
      {"offset 0 for one wait", offset_zero, 1, true, 1, ""},
      {"offset 0 for six waits", offset_zero, 6, true, 6, ""},
      {"offset 0 stays", offset_zero, 0, false, 6,
       "\r! Message base of AREA is damaged\n"},
      {"index short for two waits", short_index, 2, true, 2, ""},
      {"index stays short", short_index, 0, false, 6,
       "\r! Error reading index file " + dir_.Join("area.SQI") + "\n"},
  };
  const std::string data = test::ReadFileBytes(dir_.Join("area.SQD"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::WriteFileBytes(dir_.Join("area.SQD"), data);
    test::WriteFileBytes(g_repair.index_path, c.index);
    g_repair.waits.clear();
    g_repair.repair_after = c.repair_after;
    g_settings.Quiet = false;
    test::OsFixture::console().clear();
    EXPECT_EQ(Link(), c.changed ? AreaOutcome::kChanged : AreaOutcome::kFailed);
    EXPECT_EQ(g_repair.waits, std::vector<std::uint32_t>(c.waits, 200));
    const std::string& console = test::OsFixture::console();
    const std::string status = "\rLinking AREA";
    ASSERT_EQ(console.rfind(status, 0), 0u) << console;
    EXPECT_EQ(console.substr(status.size()),
              c.changed ? ": 4 of 4\n" : c.console);
    if (!c.changed) {
      EXPECT_TRUE(test::ReadFileBytes(dir_.Join("area.SQD")) == data);
    }
  }
}

TEST_F(LinkOneAreaTest, JamAreasAreTakenAgainToo) {
  // The same four messages as a JAM area; the tosser has appended an index
  // record whose header is not written yet, or left one pointing into the
  // file header.
  std::vector<SquishMessage> messages(4);
  for (SquishMessage& m : messages) m.subject = "Same thread";
  std::string error;
  ASSERT_TRUE(WriteJamArea(dir_.Join("jam"), messages, AreaLayout(),
                           JamOptions(), nullptr, &error))
      << error;
  const std::string headers = test::ReadFileBytes(dir_.Join("jam.JHR"));
  g_repair.index_path = dir_.Join("jam.JDX");
  g_repair.sound_index = test::ReadFileBytes(g_repair.index_path);
  std::string past_end = g_repair.sound_index + "\x01\x02\x03\x04";
  const auto end = static_cast<std::uint32_t>(headers.size());
  for (int i = 0; i < 4; ++i) past_end += static_cast<char>(end >> (8 * i));
  std::string into_file_header = g_repair.sound_index;
  for (int i = 0; i < 4; ++i) into_file_header[8 + 4 + i] = '\0';
  char outside[200], bad_header[200];
  std::snprintf(outside, sizeof outside,
                "\r! Header of message 5 at offset 0x%08X runs past the end "
                "of %s\n",
                static_cast<unsigned>(end), dir_.Join("jam.JHR").c_str());
  std::snprintf(bad_header, sizeof bad_header,
                "\r! Bad header for message 2 at offset 0x00000000 in %s\n",
                dir_.Join("jam.JHR").c_str());
  struct Case {
    const char* label;
    std::string index;
    int repair_after;
    bool changed;
    std::size_t waits;
    std::string console;
  } cases[] = {
      {"header past the end for two waits", past_end, 2, true, 2, ""},
      {"header past the end stays", past_end, 0, false, 6,
       "\r! Error reading JAM. Area is possibly damaged\n" +
           std::string(outside)},
      {"into the file header for one wait", into_file_header, 1, true, 1, ""},
      {"into the file header stays", into_file_header, 0, false, 6,
       "\r! Message base of JAM is damaged\n" + std::string(bad_header)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::WriteFileBytes(dir_.Join("jam.JHR"), headers);
    test::WriteFileBytes(g_repair.index_path, c.index);
    g_repair.waits.clear();
    g_repair.repair_after = c.repair_after;
    g_settings.LogLevel = 9;
    g_settings.Quiet = false;
    test::OsFixture::console().clear();
    AreaEntry* entry =
        NewAreaEntry("JAM", dir_.Join("jam").c_str(), kOwnLinkType, kJamBase);
    EXPECT_EQ(LinkOneArea(entry),
              c.changed ? AreaOutcome::kChanged : AreaOutcome::kFailed);
    FreeAreaEntry(entry);
    EXPECT_EQ(g_repair.waits, std::vector<std::uint32_t>(c.waits, 200));
    const std::string& console = test::OsFixture::console();
    const std::string status = "\rLinking JAM";
    ASSERT_EQ(console.rfind(status, 0), 0u) << console;
    EXPECT_EQ(console.substr(status.size()),
              c.changed ? ": 4 of 4\n" : c.console);
    if (!c.changed) {
      EXPECT_TRUE(test::ReadFileBytes(dir_.Join("jam.JHR")) == headers);
    }
  }
}

TEST_F(LinkOneAreaTest, OtherFailuresAreNotRetried) {
  std::remove(g_repair.index_path.c_str());
  g_settings.Quiet = false;
  test::OsFixture::console().clear();
  EXPECT_EQ(Link(), AreaOutcome::kFailed);
  EXPECT_TRUE(g_repair.waits.empty());
  EXPECT_EQ(test::OsFixture::console(), "\rLinking AREA\r! Cannot open file " +
                                            dir_.Join("area.SQI") + " (2)\n");
}

}  // namespace
}  // namespace skeindo
