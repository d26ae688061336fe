// Small JAM areas built byte by byte in memory, for tests that show one rule
// or one kind of damage: every field is put where the format says, so a test
// can break any one of them.
#ifndef SKEINDO_TESTS_LINKING_JAM_JAM_IMAGE_H_
#define SKEINDO_TESTS_LINKING_JAM_JAM_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {
namespace test {

struct JamTestMessage {
  std::string subject;  // "" with has_subject false: no subject subfield
  std::uint32_t reply_to = 0;
  std::uint32_t reply_1st = 0;
  std::uint32_t reply_next = 0;
  bool has_subject = true;
  bool deleted_attribute = false;
  bool deleted_index = false;  // index record of all ones
  // MSGID and REPLY subfields: "" gives the MSGID "2:5020/9999 <1000 + the
  // message's position>" and no REPLY.
  std::string msgid;
  std::string reply;
  // Sender and receiver subfields; an empty receiver is left out.
  std::string from = "Sysop";
  std::string to;
  // Deleted as the husky tosser deletes: the header offset all ones, the
  // CRC field kept.
  bool deleted_offset = false;
};

inline void PutLe32At(std::string* bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

inline std::uint32_t GetLe32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return v;
}

inline void AppendLe32(std::string* bytes, std::uint32_t v) {
  bytes->append(4, '\0');
  PutLe32At(bytes, bytes->size() - 4, v);
}

inline void AppendSubfield(std::string* bytes, std::uint16_t id,
                           const std::string& data) {
  bytes->push_back(static_cast<char>(id & 0xFF));
  bytes->push_back(static_cast<char>(id >> 8));
  bytes->append(2, '\0');
  AppendLe32(bytes, static_cast<std::uint32_t>(data.size()));
  bytes->append(data);
}

struct JamTestImage {
  std::string headers;                // the .jhr file
  std::string index;                  // the .jdx file
  std::vector<std::uint32_t> offset;  // header offset per message
};

// Headers in message order, each with a sender, the subject (when it has
// one), a MSGID and maybe a REPLY subfield, so the subject is never first.
// header_order, when given, lists message positions in file order.
inline JamTestImage BuildJamImage(const std::vector<JamTestMessage>& messages,
                                  std::uint32_t base_number = 1,
                                  std::vector<std::size_t> header_order = {}) {
  JamTestImage image;
  image.headers.assign(1024, '\0');
  image.headers.replace(0, 4, std::string("JAM\0", 4));
  PutLe32At(&image.headers, 20, base_number);
  if (header_order.empty()) {
    for (std::size_t i = 0; i < messages.size(); ++i) header_order.push_back(i);
  }
  image.offset.assign(messages.size(), 0);
  for (std::size_t i : header_order) {
    const JamTestMessage& m = messages[i];
    std::string subfields;
    AppendSubfield(&subfields, 2, m.from);
    if (!m.to.empty()) AppendSubfield(&subfields, 3, m.to);
    if (m.has_subject) AppendSubfield(&subfields, 6, m.subject);
    AppendSubfield(&subfields, 4,
                   m.msgid.empty() ? "2:5020/9999 " + std::to_string(1000 + i)
                                   : m.msgid);
    if (!m.reply.empty()) AppendSubfield(&subfields, 5, m.reply);
    std::string header(76, '\0');
    header.replace(0, 4, std::string("JAM\0", 4));
    header[4] = 1;  // revision
    PutLe32At(&header, 8, static_cast<std::uint32_t>(subfields.size()));
    PutLe32At(&header, 24, m.reply_to);
    PutLe32At(&header, 28, m.reply_1st);
    PutLe32At(&header, 32, m.reply_next);
    PutLe32At(&header, 48, base_number + static_cast<std::uint32_t>(i));
    PutLe32At(&header, 52,
              m.deleted_attribute ? 0x80000000u | 0x01000000u : 0x01000000u);
    image.offset[i] = static_cast<std::uint32_t>(image.headers.size());
    image.headers += header + subfields;
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].deleted_index) {
      AppendLe32(&image.index, 0xFFFFFFFFu);
      AppendLe32(&image.index, 0xFFFFFFFFu);
    } else if (messages[i].deleted_offset) {
      AppendLe32(&image.index, 0x12345678u);
      AppendLe32(&image.index, 0xFFFFFFFFu);
    } else {
      AppendLe32(&image.index, 0x12345678u);
      AppendLe32(&image.index, image.offset[i]);
    }
  }
  return image;
}

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_LINKING_JAM_JAM_IMAGE_H_
