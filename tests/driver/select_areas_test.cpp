// The selection merge in process, on an area table filled by hand. The list
// file syntax and the -f/-k options are covered end to end.
#include "driver/select_areas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/area_table.h"
#include "config/token_reader.h"
#include "platform/compare_no_case.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

class SelectAreasTest : public ::testing::Test {
 protected:
  SelectAreasTest() { InitTokenTable(); }
  ~SelectAreasTest() override { ReleaseAreaTable(); }

  void AddAreas(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
      AreaEntry* entry =
          NewAreaEntry(tag.c_str(), ("/m/" + tag).c_str(), kDefaultLinkType);
      ASSERT_NE(entry, nullptr);
      ASSERT_TRUE(AppendArea(entry));
    }
  }

  // Tags left in the table, in table order; each path checked against its
  // tag so that no entry was mixed up with another.
  std::vector<std::string> KeptTags() {
    std::vector<std::string> tags;
    for (std::int32_t i = 0; i < g_area_table.count; ++i) {
      AreaEntry* entry = g_area_table.items[i];
      EXPECT_EQ(std::string(AreaPath(entry)), "/m/" + std::string(AreaTag(entry)));
      tags.push_back(AreaTag(entry));
    }
    return tags;
  }

  test::OsFixture os_;
  test::ScopedTempDir dir_;
};

using Tags = std::vector<std::string>;

TEST_F(SelectAreasTest, KeepsListedAreasInTagOrder) {
  struct Case {
    const char* label;
    Tags areas;
    const char* list;  // file contents
    Tags kept;
  } cases[] = {
      {"list order C A B", {"B", "D", "C", "A"}, "C\nA\nB\n", {"A", "B", "C"}},
      {"tag listed twice selects once", {"A", "B"}, "B\nB\nb\n", {"B"}},
      {"unknown entries ignored", {"M"}, "AAA\nZZZ\nNOPE\n", {}},
      {"areas after the last entry dropped", {"A", "B", "C", "D"}, "B\n",
       {"B"}},
      {"areas before the first entry dropped", {"A", "B", "C"}, "C\n", {"C"}},
      {"letter case of A-Z ignored", {"Net.Talk", "OTHER"}, "net.TALK\nother\n",
       {"Net.Talk", "OTHER"}},
      {"no other folding", {"\xC4" "X", "\xE4" "X"}, "\xE4x\n", {"\xE4" "X"}},
      {"no areas", {}, "A\nB\n", {}},
      {"list without tokens", {"A", "B"}, "\n  \n\t\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReleaseAreaTable();
    AddAreas(c.areas);
    const std::string list = dir_.Join("list.txt");
    test::WriteFileBytes(list, c.list);
    g_settings.DeleteListAtExit = true;
    SelectAreas(list.c_str());
    EXPECT_EQ(KeptTags(), c.kept);
    // The argument was read as a file: -k still deletes it.
    EXPECT_TRUE(g_settings.DeleteListAtExit);
  }
}

TEST_F(SelectAreasTest, AreasWithTheSameTagAllStay) {
  AddAreas({"DUP", "A", "dup", "Z", "DUP"});
  const std::string list = dir_.Join("list.txt");
  test::WriteFileBytes(list, "z\nDup\n");
  SelectAreas(list.c_str());
  const Tags kept = KeptTags();
  ASSERT_EQ(kept.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(CompareNoCase(kept[i].c_str(), "dup"), 0) << kept[i];
  }
  EXPECT_EQ(kept[3], "Z");
}

TEST_F(SelectAreasTest, ArgumentThatIsNoFileIsTheOneTag) {
  struct Case {
    const char* label;
    std::string argument;
    Tags kept;
  } cases[] = {
      {"a word", "net.talk", {"NET.TALK"}},
      {"empty", "", {}},
      {"a folder", dir_.path(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReleaseAreaTable();
    AddAreas({"NET.TALK", "OTHER"});
    g_settings.DeleteListAtExit = true;
    SelectAreas(c.argument.c_str());
    EXPECT_EQ(KeptTags(), c.kept);
    EXPECT_FALSE(g_settings.DeleteListAtExit);
  }
}

TEST_F(SelectAreasTest, LongListGrowsAndSelectsEveryListedArea) {
  // 230 entries grow the list past 50, 100 and 200; every third is an area.
  std::string list_text;
  Tags areas;
  Tags expected;
  for (int i = 0; i < 230; ++i) {
    const std::string tag = "T" + std::to_string(1000 + i);
    list_text = tag + "\n" + list_text;  // listed in reverse order
    if (i % 3 == 0) expected.push_back(tag);
    if (i % 3 == 0) areas.insert(areas.begin(), tag);
  }
  AddAreas(areas);
  AddAreas({"T0999", "T9999"});
  const std::string list = dir_.Join("list.txt");
  test::WriteFileBytes(list, list_text);
  SelectAreas(list.c_str());
  EXPECT_EQ(KeptTags(), expected);
}

}  // namespace
}  // namespace skeindo
