// A JAM header file that another process shortens after it was mapped:
// touching the lost pages raises a memory fault, which LinkJamArea reports by
// phase, as LinkSquishArea does for a Squish data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "linking/jam/jam_area.h"
#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "tests/support/test_support.h"
#include "tools/jam_writer.h"
#include "tools/random_area.h"

namespace skeindo {
namespace test {
namespace {

class JamFaultTest : public ::testing::Test {
 protected:
  JamFaultTest() {
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(15);
    base_ = dir_.Join("area");
    header_path_ = base_ + ".JHR";
    WriteArea();
  }

  // 2,000 messages in long chains: a header file of well over 64 KiB.
  void WriteArea() const {
    RandomAreaOptions o;
    o.messages = 2000;
    o.reply_percent = 80;
    o.subject_pool = 5;
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    std::string error;
    EXPECT_TRUE(WriteJamArea(base_, messages, AreaLayout(), JamOptions(),
                             nullptr, &error))
        << error;
  }
  ~JamFaultTest() override { ReleaseLinkBuffer(); }

  // Shortens the header file to one page; false when the platform does not
  // let a mapped file shrink.
  static bool Shrink() {
    std::error_code ec;
    std::filesystem::resize_file(header_path_, 4096, ec);
    return !ec;
  }

  bool Link(std::uint8_t* headers, std::size_t size) {
    FileHandle index;
    const std::string index_path = base_ + ".JDX";
    return LinkJamArea("AREA", headers, size, header_path_.c_str(),
                       index_path.c_str(), &index, &changed_, &total_);
  }

  OsFixture os_;
  ScopedTempDir dir_;
  std::string base_;
  static std::string header_path_;
  std::uint32_t changed_ = 0, total_ = 0;
};

std::string JamFaultTest::header_path_;

TEST_F(JamFaultTest, FileShrunkBeforeReadingOrWritingIsReportedByPhase) {
  // Guarded steps: the file header, the message headers, the write-back.
  static int shrink_at;
  static int calls;
  static bool shrunk;
  for (shrink_at = 2; shrink_at <= 3; ++shrink_at) {
    SCOPED_TRACE(shrink_at);
    MappedFile headers;
    ASSERT_EQ(
        OpenWithRetry(header_path_.c_str(), FileAccess::kReadWrite, &headers),
        0u);
    ASSERT_TRUE(headers.Map());
    ASSERT_GT(headers.length, 65536u);
    calls = 0;
    shrunk = false;
    g_os.guard_memory_faults = [](void (*fn)(void*), void* context) {
      if (++calls == shrink_at) shrunk = Shrink();
      return RealOsCalls().guard_memory_faults(fn, context);
    };
    OsFixture::console().clear();
    const bool linked = Link(headers.data(), headers.length);
    g_os.guard_memory_faults = RealOsCalls().guard_memory_faults;
    if (!shrunk) GTEST_SKIP() << "a mapped file cannot shrink here";
    EXPECT_FALSE(linked);
    EXPECT_EQ(OsFixture::console(),
              shrink_at == 2
                  ? "\r! Error reading AREA. Area is possibly damaged\n"
                  : "\r! Error updating area AREA\n");
    headers.Release();
    WriteArea();  // whole again for the next step
  }
}

// The same guard on every platform: a header range whose first page faults
// when touched (the file header is read there).
TEST_F(JamFaultTest, FaultingFirstPageIsAReadFault) {
  FaultingPage page;
  auto* headers = const_cast<std::uint8_t*>(page.address());
  EXPECT_FALSE(Link(headers, 4096));
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading AREA. Area is possibly damaged\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
