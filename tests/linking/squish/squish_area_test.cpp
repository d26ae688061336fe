#include "linking/squish/squish_area.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "platform/settings.h"
#include "tests/linking/squish/squish_fixture.h"

namespace skeindo {
namespace test {
namespace {

// Byte positions at which two images differ.
std::vector<std::size_t> Differences(const std::string& a,
                                     const std::string& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

std::vector<std::size_t> FieldBytes(std::uint32_t frame, std::size_t field) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < 4; ++i) at.push_back(frame + field + i);
  return at;
}

class SquishAreaTest : public SquishFixture {
 protected:
  // The five-message area: 10 Hello, 11 Re: Hello, 12 Other, 13 Re^2:
  // Hello, 14 RE: other, with 11 and 13 already pointing back.
  void MakeFive() {
    Make({Msg(10, "Hello"), Msg(11, "Re: Hello", 10), Msg(12, "Other"),
          Msg(13, "Re^2: Hello", 11), Msg(14, "RE: other")});
  }
};

TEST_F(SquishAreaTest, FiveMessagesChangeTwoFirstRepliesThenRelinkIsANoOp) {
  MakeFive();
  const std::string before = Data();
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(total_, 5u);
  EXPECT_EQ(OsFixture::console(), "");
  const std::uint32_t expected[5][2] = {
      {0, 11}, {10, 13}, {0, 0}, {11, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReplyTo(Offset(i)), expected[i][0]);
    EXPECT_EQ(FirstReply(Offset(i)), expected[i][1]);
  }
  // Only the two first-reply fields were written.
  std::vector<std::size_t> written = FieldBytes(Offset(0), 206);
  for (std::size_t b : FieldBytes(Offset(1), 206)) written.push_back(b);
  std::vector<std::size_t> differ = Differences(before, Data());
  // A changed field may keep some of its bytes (13 = 0x0D over 0x00 only
  // changes its low byte): every differing byte lies in a written field.
  for (std::size_t b : differ) {
    EXPECT_NE(std::find(written.begin(), written.end(), b), written.end())
        << "byte " << b;
  }

  const std::string linked = Data();
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 0u);
  EXPECT_EQ(total_, 5u);
  EXPECT_EQ(Data(), linked);
}

TEST_F(SquishAreaTest, ChainCases) {
  struct Case {
    const char* label;
    std::vector<SquishMessage> messages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // expected
    std::uint32_t changed;
  } cases[] = {
      {"one message loses its links", {Msg(7, "Alone", 3, 9)}, {{0, 0}}, 1},
      {"one message already right", {Msg(7, "Alone")}, {{0, 0}}, 0},
      {"empty keys form one chain",
       {Msg(1, "Re:"), Msg(2, "x"), Msg(3, "   "), Msg(4, ""), Msg(5, "Re: ")},
       {{0, 3}, {0, 0}, {1, 4}, {3, 5}, {4, 0}},
       4},
      {"link to an unrelated message is cleared",
       {Msg(20, "Apples"), Msg(21, "Pears", 5, 0), Msg(22, "Plums", 0, 20)},
       {{0, 0}, {0, 0}, {0, 0}},
       2},
      {"chain in umsgid order, not message order",
       {Msg(30, "Re: Topic"), Msg(10, "Topic"), Msg(20, "Re^3: Topic")},
       {{20, 0}, {0, 20}, {10, 30}},
       3},
      {"keys agreeing in 15 bytes chain, case differs does not",
       {Msg(1, "Nodelist update, zone 1"), Msg(2, "Nodelist update, zone 2"),
        Msg(3, "nodelist update, zone 1")},
       {{0, 2}, {1, 0}, {0, 0}},
       2},
      {"0xE0 and p differ without folding",
       {Msg(1, "x\xE0"), Msg(2, "xp")},
       {{0, 0}, {0, 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Make(c.messages);
    // A dry run counts what the real one changes and writes nothing.
    const std::string before = Data();
    g_settings.DryRun = true;
    ASSERT_TRUE(Link());
    g_settings.DryRun = false;
    EXPECT_EQ(changed_, c.changed) << "dry run";
    EXPECT_TRUE(Data() == before) << "dry run";
    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, c.changed);
    EXPECT_EQ(total_, c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ReplyTo(Offset(i)), c.links[i].first);
      EXPECT_EQ(FirstReply(Offset(i)), c.links[i].second);
    }
  }
}

TEST_F(SquishAreaTest, FoldingAndLinkLengthAreUsed) {
  BuildSubjectKeyTable(true);
  SetLinkRecordSize(4);
  Make({Msg(1, "x\xE0yz 1"), Msg(2, "xpyz 2"), Msg(3, "xpy")});
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(FirstReply(Offset(0)), 2u);
  EXPECT_EQ(ReplyTo(Offset(1)), 1u);
  EXPECT_EQ(FirstReply(Offset(2)), 0u);
}

TEST_F(SquishAreaTest, NoMessagesMeansNoIndexIsOpened) {
  // The data file may even be shorter than the count field: missing bytes
  // count as zero.
  struct Case {
    const char* label;
    std::string data;
    std::uint32_t total;
  } cases[] = {
      {"count 0", std::string(256, '\0'), 0},
      {"top bit set",
       std::string(8, '\0') + std::string("\x00\x00\x00\x80", 4) +
           std::string(244, '\0'),
       0x80000000u},
      {"minus one",
       std::string(8, '\0') + std::string(4, '\xFF') + std::string(244, '\0'),
       0xFFFFFFFFu},
      {"one byte", std::string(1, '\x05'), 0},
      {"eight bytes", std::string(8, '\x05'), 0},
      {"eleven bytes, top byte missing",
       std::string(8, '\0') + std::string("\x03\x00\x00", 3), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetData(c.data);
    if (c.total == 3) {
      // A positive count: the missing index is then reported.
      EXPECT_FALSE(Link());
      EXPECT_EQ(OsFixture::console(),
                "\r! Cannot open file " + index_path_ + " (2)\n");
      continue;
    }
    ASSERT_TRUE(Link());
    EXPECT_EQ(total_, c.total);
    EXPECT_EQ(changed_, 0u);
    EXPECT_EQ(OsFixture::console(), "");
    EXPECT_EQ(Data(), c.data);
  }
  EXPECT_FALSE(FileExists(index_path_));
}

TEST_F(SquishAreaTest, IndexFailures) {
  MakeFive();
  const std::string data = Data();
  const std::string index = image_.index;

  WriteFileBytes(index_path_, index.substr(0, index.size() - 1));
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading index file " + index_path_ + "\n");
  EXPECT_EQ(Data(), data);

  WriteFileBytes(index_path_, "");
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading index file " + index_path_ + "\n");

  // Records beyond the message count are ignored, even nonsense ones.
  WriteFileBytes(index_path_, index + std::string(24, '\xFF'));
  EXPECT_TRUE(Link());
  EXPECT_EQ(changed_, 2u);
}

TEST_F(SquishAreaTest, IndexOpenFailureCarriesTheErrorCodeOfTheLastAttempt) {
  MakeFive();
  static int calls;
  calls = 0;
  g_os.open_file = [](const char*, FileAccess, OsHandle*) -> std::uint32_t {
    ++calls;
    return 32;  // locked every time
  };
  g_os.sleep_ms = [](std::uint32_t) {};
  EXPECT_FALSE(Link());
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(OsFixture::console(),
            "\r! Cannot open file " + index_path_ + " (32)\n");
}

TEST_F(SquishAreaTest, BadFrameIdIsReportedForTheFirstFrameInOffsetOrder) {
  // Frames of 10, 12, 13, 11 in file order; 12's index record then names
  // 0x400, inside 13's frame, and 11's frame id is broken as well. 11 comes
  // first in the index, but 0x400 comes first in the file.
  AreaLayout layout;
  layout.file_order = {0, 2, 3, 1};
  Make({Msg(10, "Hello"), Msg(11, "Re: Hello"), Msg(12, "Other"),
        Msg(13, "x")},
       layout);
  ASSERT_LT(Offset(3), 0x400u);
  ASSERT_GT(Offset(1), 0x400u);
  std::string data = Data();
  sq::Put32(&data, Offset(1), 0x12345678);
  SetData(data);
  std::string index = image_.index;
  sq::Put32(&index, 2 * sq::kIndexRecordSize, 0x400);
  WriteFileBytes(index_path_, index);

  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(), "\r! Message base of AREA is damaged\n");
  EXPECT_EQ(Data(), data);

  g_settings.LogLevel = 9;
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Message base of AREA is damaged\n"
            "\r! Bad frame for message with umsgid=12 at offset 0x00000400\n");
  EXPECT_EQ(Data(), data);
}

TEST_F(SquishAreaTest, FrameOffsetZeroNamesTheBaseHeader) {
  MakeFive();
  const std::string data = Data();
  std::string index = image_.index;
  sq::Put32(&index, 4 * sq::kIndexRecordSize, 0);
  WriteFileBytes(index_path_, index);
  g_settings.LogLevel = 9;
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Message base of AREA is damaged\n"
            "\r! Bad frame for message with umsgid=14 at offset 0x00000000\n");
  EXPECT_EQ(Data(), data);
}

TEST_F(SquishAreaTest, FrameOutsideTheFileIsAReadFaultAndNothingIsWritten) {
  // The five messages need two changes; a sixth message's frame is damaged,
  // so none of them may be made.
  struct Case {
    const char* label;
    std::int64_t from_end;  // frame offset as distance from the file's end
    bool plant_id;          // put a frame id there
  } cases[] = {
      {"first 210 bytes run past the end", 209, true},
      {"frame id itself runs past the end", 3, false},
      {"frame starts at the end", 0, false},
      {"frame far beyond the end", -100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Make({Msg(10, "Hello"), Msg(11, "Re: Hello", 10), Msg(12, "Other"),
          Msg(13, "Re^2: Hello", 11), Msg(14, "RE: other"), Msg(15, "last")});
    std::string data = Data();
    const auto offset = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(data.size()) - c.from_end);
    if (c.plant_id) sq::Put32(&data, offset, sq::kFrameId);
    SetData(data);
    std::string index = image_.index;
    sq::Put32(&index, 5 * sq::kIndexRecordSize, offset);
    WriteFileBytes(index_path_, index);
    EXPECT_FALSE(Link());
    EXPECT_EQ(OsFixture::console(),
              "\r! Error reading AREA. Area is possibly damaged\n");
    EXPECT_EQ(Data(), data);
  }
}

TEST_F(SquishAreaTest, MemoryFaultsAreReportedByPhase) {
  // The guard is asked three times: the message count, the frames, the
  // write-back. A fault in each is reported by the phase it falls in.
  struct Case {
    int faulting_call;
    const char* message;
  } cases[] = {
      {1, "\r! Error reading AREA. Area is possibly damaged\n"},
      {2, "\r! Error reading AREA. Area is possibly damaged\n"},
      {3, "\r! Error updating area AREA\n"},
  };
  static int call, faulting;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faulting_call);
    MakeFive();
    const std::string data = Data();
    call = 0;
    faulting = c.faulting_call;
    g_os.guard_memory_faults = [](void (*fn)(void*), void* context) {
      if (++call == faulting) return GuardResult::kFault;
      fn(context);
      return GuardResult::kOk;
    };
    EXPECT_FALSE(Link());
    EXPECT_EQ(call, c.faulting_call);
    EXPECT_EQ(OsFixture::console(), c.message);
    EXPECT_EQ(Data(), data);
  }
}

// Another program may change a frame while the area is linked. Only the link
// fields whose value differs from what was read are written, so a field that
// keeps its value is never written back, not even with the value read: what
// the other program put there between the reading pass and the write-back
// stays.
TEST_F(SquishAreaTest, FieldThatKeepsItsValueIsNotWrittenOverAnotherWriter) {
  // 10 Hello gets a new first reply only, 11 Re: Hello a new reply-to only,
  // 12 Other nothing.
  Make({Msg(10, "Hello"), Msg(11, "Re: Hello", 7), Msg(12, "Other")});
  struct Field {
    int message;
    std::size_t at;  // reply-to (202) or first reply (206) in the frame
    std::uint32_t other_writer;
    std::uint32_t after;
  };
  static const Field kFields[] = {
      {0, 202, 0x5151, 0x5151}, {0, 206, 0x5252, 11},
      {1, 202, 0x5353, 10},     {1, 206, 0x5454, 0x5454},
      {2, 202, 0x5555, 0x5555}, {2, 206, 0x5656, 0x5656},
  };
  std::vector<ConcurrentStore> stores;
  for (const Field& f : kFields) {
    stores.push_back(
        {data_.data() + image_.frame_offsets[f.message] + f.at, f.other_writer});
  }
  // The other writer comes just before the write-back.
  StoreBeforeGuardedCall(3, stores);
  ASSERT_TRUE(Link()) << OsFixture::console();
  EXPECT_EQ(GuardedCalls(), 3);
  EXPECT_EQ(changed_, 2u);
  for (const Field& f : kFields) {
    SCOPED_TRACE("message " + std::to_string(f.message) + ", field " +
                 std::to_string(f.at));
    EXPECT_EQ(f.at == 202 ? ReplyTo(Offset(f.message))
                          : FirstReply(Offset(f.message)),
              f.after);
  }
}

TEST_F(SquishAreaTest, BufferGrowsOnlyWhenNeededAndIsRebuiltAfterAFailure) {
  auto area_of = [](std::uint32_t n) {
    std::vector<SquishMessage> messages;
    for (std::uint32_t i = 0; i < n; ++i) {
      messages.push_back(Msg(i + 1, i % 2 == 0 ? "Even" : "Odd"));
    }
    return messages;
  };
  EXPECT_EQ(LinkBufferCapacity(), 0u);
  Make(area_of(3));
  ASSERT_TRUE(Link());
  EXPECT_EQ(LinkBufferCapacity(), 500u);
  EXPECT_EQ(changed_, 2u);

  Make(area_of(501));
  ASSERT_TRUE(Link());
  EXPECT_EQ(LinkBufferCapacity(), 501u);
  EXPECT_EQ(changed_, 501u);

  Make(area_of(100));
  ASSERT_TRUE(Link());
  EXPECT_EQ(LinkBufferCapacity(), 501u);
  EXPECT_EQ(changed_, 100u);
  EXPECT_EQ(ReplyTo(Offset(99)), 98u);
  EXPECT_EQ(FirstReply(Offset(97)), 100u);

  // An area too large for the block fails without opening its index and
  // leaves no block; the next area starts again from 500.
  g_obtain_link_block = [](std::size_t) -> void* { return nullptr; };
  Make(area_of(502));
  std::remove(index_path_.c_str());
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(), "\r! Not enough memory\n");
  EXPECT_EQ(LinkBufferCapacity(), 0u);
  g_obtain_link_block = std::malloc;
  Make(area_of(3));
  ASSERT_TRUE(Link());
  EXPECT_EQ(LinkBufferCapacity(), 500u);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
