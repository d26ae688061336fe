// A small fixture for linking tests: an area made by the generator library,
// its data file held in an exact-size memory block (so the sanitizer sees
// any access outside it) and its index written to a temporary folder.
#ifndef SKEINDO_TESTS_LINKING_SQUISH_SQUISH_FIXTURE_H_
#define SKEINDO_TESTS_LINKING_SQUISH_SQUISH_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/settings.h"
#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/squish_format.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {

class SquishFixture : public ::testing::Test {
 protected:
  SquishFixture() {
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(15);
    index_path_ = dir_.Join("AREA.SQI");
  }
  ~SquishFixture() override { ReleaseLinkBuffer(); }

  // Builds the area; the data stays in memory, the index goes to its file.
  void Make(const std::vector<SquishMessage>& messages,
            const AreaLayout& layout = AreaLayout()) {
    std::string error;
    ASSERT_TRUE(BuildSquishArea(messages, layout, &image_, &error)) << error;
    SetData(image_.data);
    WriteFileBytes(index_path_, image_.index);
  }

  void SetData(const std::string& bytes) {
    data_.assign(bytes.begin(), bytes.end());
    data_.shrink_to_fit();
  }
  std::string Data() const { return std::string(data_.begin(), data_.end()); }

  // Links the area as tag "AREA"; the console is cleared first.
  bool Link() {
    OsFixture::console().clear();
    FileHandle index_file;
    return LinkSquishArea("AREA", data_.data(), data_.size(),
                          index_path_.c_str(), &index_file, &changed_, &total_);
  }

  // The links of the frame at `offset`.
  std::uint32_t ReplyTo(std::uint32_t offset) const {
    return sq::Get32(data_.data() + offset + sq::kFrameHeaderSize +
                     sq::kMsgReplyTo);
  }
  std::uint32_t FirstReply(std::uint32_t offset) const {
    return sq::Get32(data_.data() + offset + sq::kFrameHeaderSize +
                     sq::kMsgReplies);
  }
  std::uint32_t Offset(std::size_t message) const {
    return image_.frame_offsets[message];
  }

  OsFixture os_;
  ScopedTempDir dir_;
  std::string index_path_;
  AreaImage image_;
  std::vector<std::uint8_t> data_;
  std::uint32_t changed_ = 0xDEAD;
  std::uint32_t total_ = 0xDEAD;
};

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_LINKING_SQUISH_SQUISH_FIXTURE_H_
