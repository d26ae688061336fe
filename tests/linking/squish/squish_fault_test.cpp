// A data file that another process shortens after it was mapped: touching
// the lost pages raises a memory fault, which LinkSquishArea reports by phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "tests/support/test_support.h"
#include "tools/random_area.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {
namespace {

class SquishFaultTest : public ::testing::Test {
 protected:
  SquishFaultTest() {
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(15);
    base_ = dir_.Join("AREA");
    RandomAreaOptions o;
    o.messages = 300;
    o.body_min = 200;
    o.body_max = 400;
    o.reply_percent = 80;
    o.subject_pool = 5;
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    std::string error;
    EXPECT_TRUE(WriteSquishArea(base_, messages, layout, nullptr, &error))
        << error;
  }
  ~SquishFaultTest() override { ReleaseLinkBuffer(); }

  // Shortens the data file to one page; false when the platform does not
  // let a mapped file shrink.
  static bool Shrink() {
    std::error_code ec;
    std::filesystem::resize_file(data_path_, 4096, ec);
    return !ec;
  }

  bool Link(MappedFile* data) {
    FileHandle index;
    const std::string index_path = base_ + ".SQI";
    return LinkSquishArea("AREA", data->data(), data->length,
                          index_path.c_str(), &index, &changed_, &total_);
  }

  OsFixture os_;
  ScopedTempDir dir_;
  std::string base_;
  static std::string data_path_;
  std::uint32_t changed_ = 0, total_ = 0;
};

std::string SquishFaultTest::data_path_;

TEST_F(SquishFaultTest, FileShrunkBeforeReadingIsAReadFault) {
  data_path_ = base_ + ".SQD";
  MappedFile data;
  ASSERT_EQ(OpenWithRetry(data_path_.c_str(), FileAccess::kReadWrite, &data),
            0u);
  ASSERT_TRUE(data.Map());
  ASSERT_GT(data.length, 65536u);
  if (!Shrink()) GTEST_SKIP() << "a mapped file cannot shrink here";
  EXPECT_FALSE(Link(&data));
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading AREA. Area is possibly damaged\n");
}

TEST_F(SquishFaultTest, FileShrunkBeforeWritingIsAnUpdateFault) {
  data_path_ = base_ + ".SQD";
  MappedFile data;
  ASSERT_EQ(OpenWithRetry(data_path_.c_str(), FileAccess::kReadWrite, &data),
            0u);
  ASSERT_TRUE(data.Map());
  // The third guarded step is the write-back: shrink the file just before.
  static int calls;
  static bool shrunk;
  calls = 0;
  shrunk = false;
  g_os.guard_memory_faults = [](void (*fn)(void*), void* context) {
    if (++calls == 3) shrunk = Shrink();
    return RealOsCalls().guard_memory_faults(fn, context);
  };
  const bool linked = Link(&data);
  if (!shrunk) GTEST_SKIP() << "a mapped file cannot shrink here";
  EXPECT_FALSE(linked);
  EXPECT_EQ(OsFixture::console(), "\r! Error updating area AREA\n");
}

// The same guard on every platform: a data range whose first page faults
// when touched (the message count is read there).
TEST_F(SquishFaultTest, FaultingFirstPageIsAReadFault) {
  FaultingPage page;
  auto* data = const_cast<std::uint8_t*>(page.address());
  FileHandle index;
  const std::string index_path = base_ + ".SQI";
  EXPECT_FALSE(LinkSquishArea("AREA", data, 4096, index_path.c_str(), &index,
                              &changed_, &total_));
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading AREA. Area is possibly damaged\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
