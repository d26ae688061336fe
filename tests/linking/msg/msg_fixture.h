// A small fixture for *.MSG linking tests: message files written straight
// into a temporary folder (the layout spelt out here again, not taken from
// the linking code), LinkMsgArea run on it, and the link fields read back.
#ifndef SKEINDO_TESTS_LINKING_MSG_MSG_FIXTURE_H_
#define SKEINDO_TESTS_LINKING_MSG_MSG_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "linking/link_buffer.h"
#include "linking/msg/msg_area.h"
#include "linking/subject_key.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

constexpr std::size_t kMsgHeader = 190;
constexpr std::size_t kMsgReplyToAt = 184;
constexpr std::size_t kMsgAttributeAt = 186;
constexpr std::size_t kMsgNextReplyAt = 188;

inline std::uint16_t Get16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes[at]) |
      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}
inline void Put16(std::string* bytes, std::size_t at, std::uint16_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

// The bytes of one message file: header, then the text (kludges first) and
// its NUL.
inline std::string MsgFile(const std::string& subject, std::uint16_t reply_to,
                           std::uint16_t next_reply,
                           const std::string& text = "Hello\r",
                           const std::string& from = "Sysop") {
  std::string bytes(kMsgHeader, '\0');
  bytes.replace(0, from.size(), from);
  bytes.replace(36, 3, "All");
  bytes.replace(72, subject.size() > 72 ? 72 : subject.size(),
                subject.substr(0, 72));
  bytes.replace(144, 19, "17 Dec 26  09:00:00");
  Put16(&bytes, kMsgReplyToAt, reply_to);
  Put16(&bytes, kMsgAttributeAt, 0x0100);
  Put16(&bytes, kMsgNextReplyAt, next_reply);
  return bytes + text + '\0';
}

// Kludge lines for a text.
inline std::string Kludges(const std::string& msgid, const std::string& reply) {
  std::string text = "\x01PID: test\r";
  if (!msgid.empty()) text += "\x01MSGID: " + msgid + "\r";
  if (!reply.empty()) text += "\x01REPLY: " + reply + "\r";
  return text + "Body text\r";
}

class MsgFixture : public ::testing::Test {
 protected:
  MsgFixture() {
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(15);
  }
  ~MsgFixture() override { ReleaseLinkBuffer(); }

  std::string Path(const std::string& name) const { return dir_.Join(name); }
  void Put(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(Path(name), bytes);
  }
  std::string Get(const std::string& name) const {
    return ReadFileBytes(Path(name));
  }
  std::uint16_t ReplyTo(const std::string& name) const {
    return Get16(Get(name), kMsgReplyToAt);
  }
  std::uint16_t NextReply(const std::string& name) const {
    return Get16(Get(name), kMsgNextReplyAt);
  }

  // Links the folder as tag "AREA"; the console is cleared first.
  bool Link() {
    OsFixture::console().clear();
    return LinkMsgArea("AREA", dir_.path().c_str(), &changed_, &total_);
  }

  OsFixture os_;
  ScopedTempDir dir_;
  std::uint32_t changed_ = 0xDEAD;
  std::uint32_t total_ = 0xDEAD;
};

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_LINKING_MSG_MSG_FIXTURE_H_
