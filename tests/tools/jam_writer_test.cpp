#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/jam_format.h"
#include "tools/jam_writer.h"

namespace skeindo {
namespace test {
namespace {

using jam::Get16;

std::uint32_t At32(const std::string& s, std::size_t at) {
  return jam::Get32(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}
std::uint16_t At16(const std::string& s, std::size_t at) {
  return Get16(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}

TEST(JamFormatTest, Crc32IsTheUninvertedCrcOfTheLowerCaseBytes) {
  // The common CRC-32 of "123456789" is 0xCBF43926; JAM leaves out the final
  // inversion.
  EXPECT_EQ(jam::Crc32("123456789"), 0x340BC6D9u);
  EXPECT_EQ(jam::Crc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(jam::Crc32("Joe SYSOP"), jam::Crc32("joe sysop"));
  EXPECT_NE(jam::Crc32("\xC0"), jam::Crc32("\xE0"));  // no locale folding
}

TEST(JamFormatTest, FileNamesInBothCases) {
  EXPECT_EQ(jam::FileName("a/B", jam::JamFile::kHeader, false), "a/B.JHR");
  EXPECT_EQ(jam::FileName("a/B", jam::JamFile::kText, true), "a/B.jdt");
  EXPECT_EQ(jam::FileName("a/B", jam::JamFile::kIndex, true), "a/B.jdx");
  EXPECT_EQ(jam::FileName("a/B", jam::JamFile::kLastRead, false), "a/B.JLR");
}

TEST(JamWriterTest, FieldsLieWhereTheFormatPutsThem) {
  std::vector<SquishMessage> messages = {Msg(10, "Hello", 3, 4),
                                         Msg(11, std::string(80, 's'))};
  messages[0].reply_next = 7;
  messages[0].to = "Joe User";
  messages[0].body = "Text\r";
  messages[1].reply = "2:5020/9999 0000000a";
  messages[1].body = "More";
  JamOptions options;
  options.base_number = 100;
  JamImage image;
  std::string error;
  ASSERT_TRUE(BuildJamArea(messages, AreaLayout(), options, &image, &error))
      << error;
  const std::string& h = image.header;
  EXPECT_EQ(h.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(At32(h, jam::kFileActiveMsgs), 2u);
  EXPECT_EQ(At32(h, jam::kFileBaseMsgNum), 100u);
  EXPECT_EQ(At32(h, jam::kFilePasswordCrc), 0xFFFFFFFFu);
  ASSERT_EQ(image.header_offsets.size(), 2u);
  const std::uint32_t first = image.header_offsets[0];
  EXPECT_EQ(first, 1024u);
  EXPECT_EQ(h.substr(first, 4), std::string("JAM\0", 4));
  EXPECT_EQ(At16(h, first + jam::kHdrRevision), 1u);
  EXPECT_EQ(At32(h, first + jam::kHdrReplyTo), 3u);
  EXPECT_EQ(At32(h, first + jam::kHdrReply1st), 4u);
  EXPECT_EQ(At32(h, first + jam::kHdrReplyNext), 7u);
  EXPECT_EQ(At32(h, first + jam::kHdrMessageNumber), 100u);
  EXPECT_EQ(At32(h, first + jam::kHdrAttribute), jam::kAttrTypeEcho);
  EXPECT_EQ(At32(h, first + jam::kHdrTxtOffset), 0u);
  EXPECT_EQ(At32(h, first + jam::kHdrTxtLen), 5u);
  EXPECT_EQ(At32(h, first + jam::kHdrMsgIdCrc),
            jam::Crc32("2:5020/9999 0000000a"));
  EXPECT_EQ(At32(h, first + jam::kHdrReplyCrc), jam::kNoCrc);
  const std::uint32_t second = image.header_offsets[1];
  EXPECT_EQ(second, first + jam::kHeaderSize +
                        At32(h, first + jam::kHdrSubfieldLen));
  EXPECT_EQ(At32(h, second + jam::kHdrMessageNumber), 101u);
  EXPECT_EQ(At32(h, second + jam::kHdrTxtOffset), 5u);
  EXPECT_EQ(At32(h, second + jam::kHdrReplyCrc),
            jam::Crc32("2:5020/9999 0000000a"));
  EXPECT_EQ(second + jam::kHeaderSize + At32(h, second + jam::kHdrSubfieldLen),
            h.size());
  EXPECT_EQ(image.text, "Text\rMore");

  // The subfields of the first header, in the order the writer promises.
  std::size_t at = first + jam::kHeaderSize;
  const std::vector<std::pair<std::uint16_t, std::string>> expected = {
      {jam::kSubOAddress, "2:5020/9999"},
      {jam::kSubSenderName, "Sysop"},
      {jam::kSubReceiverName, "Joe User"},
      {jam::kSubSubject, "Hello"},
      {jam::kSubMsgId, "2:5020/9999 0000000a"}};
  EXPECT_EQ(SubjectSubfieldOffset(messages[0], first),
            first + jam::kHeaderSize + 3 * 8 + 11 + 5 + 8);
  for (const auto& field : expected) {
    SCOPED_TRACE(field.second);
    EXPECT_EQ(At16(h, at), field.first);
    EXPECT_EQ(At16(h, at + 2), 0u);
    const std::uint32_t length = At32(h, at + 4);
    EXPECT_EQ(h.substr(at + 8, length), field.second);
    at += 8 + length;
  }
  EXPECT_EQ(at, second);
  // The long subject is kept whole.
  const std::uint32_t subject = SubjectSubfieldOffset(messages[1], second);
  EXPECT_EQ(At16(h, subject), jam::kSubSubject);
  EXPECT_EQ(At32(h, subject + 4), 80u);

  ASSERT_EQ(image.index.size(), 16u);
  EXPECT_EQ(At32(image.index, 0), jam::Crc32("joe user"));
  EXPECT_EQ(At32(image.index, 4), first);
  EXPECT_EQ(At32(image.index, 12), second);
}

TEST(JamWriterTest, DeletedMessagesAndLayout) {
  std::vector<SquishMessage> messages = {Msg(1, "a"), Msg(2, "b"),
                                         Msg(3, "c")};
  messages[0].deleted = JamDeleted::kAttribute;
  messages[1].deleted = JamDeleted::kIndex;
  AreaLayout layout;
  layout.file_order = {2, 0, 1};
  layout.free_before = {0, 30, 0};
  JamImage image;
  std::string error;
  ASSERT_TRUE(BuildJamArea(messages, layout, JamOptions(), &image, &error))
      << error;
  const std::string& h = image.header;
  EXPECT_EQ(At32(h, jam::kFileActiveMsgs), 1u);
  EXPECT_EQ(image.header_offsets[2], 1024u);
  const std::uint32_t c_end = 1024u + jam::kHeaderSize +
                              At32(h, 1024 + jam::kHdrSubfieldLen);
  EXPECT_EQ(image.header_offsets[0], c_end + 30);
  EXPECT_EQ(h.substr(c_end, 30), std::string(30, '\0'));
  EXPECT_EQ(At32(h, image.header_offsets[0] + jam::kHdrAttribute),
            jam::kAttrTypeEcho | jam::kAttrDeleted);
  EXPECT_EQ(At32(h, image.header_offsets[1] + jam::kHdrAttribute),
            jam::kAttrTypeEcho | jam::kAttrDeleted);
  EXPECT_EQ(At32(h, image.header_offsets[2] + jam::kHdrMessageNumber), 3u);
  EXPECT_EQ(At32(image.index, 4), image.header_offsets[0]);
  EXPECT_EQ(At32(image.index, 8), 0xFFFFFFFFu);
  EXPECT_EQ(At32(image.index, 12), 0xFFFFFFFFu);
  EXPECT_EQ(At32(image.index, 20), image.header_offsets[2]);

  layout.file_order = {0, 0, 1};
  EXPECT_FALSE(BuildJamArea(messages, layout, JamOptions(), &image, &error));
  EXPECT_EQ(error, "file order is no permutation");
  JamOptions high;
  high.base_number = 0xFFFFFFFEu;
  EXPECT_FALSE(BuildJamArea(messages, AreaLayout(), high, &image, &error));
  EXPECT_EQ(error, "message numbers beyond 32 bits");
}

TEST(JamWriterTest, WritesFourFilesInTheAskedCase) {
  ScopedTempDir dir;
  std::string error;
  for (bool lower : {false, true}) {
    SCOPED_TRACE(lower);
    JamOptions options;
    options.lower_case = lower;
    const std::string base = dir.Join(lower ? "low" : "UP");
    ASSERT_TRUE(WriteJamArea(base, {Msg(1, "x")}, AreaLayout(), options,
                             nullptr, &error))
        << error;
    JamImage image;
    ASSERT_TRUE(
        BuildJamArea({Msg(1, "x")}, AreaLayout(), options, &image, &error));
    using jam::JamFile;
    EXPECT_EQ(ReadFileBytes(jam::FileName(base, JamFile::kHeader, lower)),
              image.header);
    EXPECT_EQ(ReadFileBytes(jam::FileName(base, JamFile::kText, lower)),
              image.text);
    EXPECT_EQ(ReadFileBytes(jam::FileName(base, JamFile::kIndex, lower)),
              image.index);
    EXPECT_EQ(ReadFileBytes(jam::FileName(base, JamFile::kLastRead, lower)),
              "");
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
