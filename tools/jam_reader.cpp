#include "tools/jam_reader.h"

#include <fstream>
#include <sstream>

#include "tools/jam_format.h"

namespace skeindo {

namespace {

using namespace jam;

std::uint32_t At32(const std::string& s, std::size_t at) {
  return Get32(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}
std::uint16_t At16(const std::string& s, std::size_t at) {
  return Get16(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}

// Whether n bytes at off lie inside a file of `size` bytes.
bool Inside(std::uint64_t off, std::uint64_t n, std::uint64_t size) {
  return n <= size && off <= size - n;
}

void DecodeHeader(const std::string& file, JamAreaMessage* m) {
  const std::uint32_t at = m->header_offset;
  if (!Inside(at, kHeaderSize, file.size()) ||
      At32(file, at + kHdrSignature) != kSignatureValue) {
    return;
  }
  const std::uint32_t length = At32(file, at + kHdrSubfieldLen);
  if (!Inside(at + std::uint64_t{kHeaderSize}, length, file.size())) return;
  m->attribute = At32(file, at + kHdrAttribute);
  m->header_number = At32(file, at + kHdrMessageNumber);
  m->reply_to = At32(file, at + kHdrReplyTo);
  m->reply_1st = At32(file, at + kHdrReply1st);
  m->reply_next = At32(file, at + kHdrReplyNext);
  m->msgid_crc = At32(file, at + kHdrMsgIdCrc);
  m->reply_crc = At32(file, at + kHdrReplyCrc);
  m->text_offset = At32(file, at + kHdrTxtOffset);
  m->text_length = At32(file, at + kHdrTxtLen);
  m->date_written = At32(file, at + kHdrDateWritten);
  std::uint64_t pos = at + std::uint64_t{kHeaderSize};
  const std::uint64_t end = pos + length;
  bool has_from = false;
  bool has_to = false;
  while (pos < end) {
    if (!Inside(pos, kSubfieldHeadSize, end)) return;  // a cut head
    const std::uint16_t id = At16(file, pos + kSubLoId);
    const std::uint32_t data_length = At32(file, pos + kSubDatLen);
    pos += kSubfieldHeadSize;
    if (!Inside(pos, data_length, end)) return;  // runs past the header
    std::string data = file.substr(pos, data_length);
    pos += data_length;
    switch (id) {
      case kSubSubject:
        m->subject = data;
        break;
      case kSubSenderName:  // the first counts, as for the linker
        if (!has_from) m->from = data;
        has_from = true;
        break;
      case kSubReceiverName:
        if (!has_to) m->to = data;
        has_to = true;
        break;
      case kSubMsgId:
        if (!m->has_msgid) m->msgid = data;
        m->has_msgid = true;
        break;
      case kSubReplyId:
        if (!m->has_reply) m->reply = data;
        m->has_reply = true;
        break;
      default:
        break;
    }
    m->subfields.emplace_back(id, std::move(data));
  }
  m->header_ok = true;
}

// A MSGID or REPLY subfield's value as the Squish view holds it: blanks
// around dropped, "" when absent or longer than the 200 bytes a kludge value
// may have.
std::string KludgeAsCompared(bool present, const std::string& value) {
  if (!present || value.size() > 200) return "";
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return value.substr(first, value.find_last_not_of(" \t") + 1 - first);
}

bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *bytes = out.str();
  return !in.bad();
}

bool Exists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

}  // namespace

bool JamAreaMessage::Live() const {
  return !deleted_record && header_ok && (attribute & kAttrDeleted) == 0;
}

void DecodeJamArea(const std::string& header, const std::string& text,
                   const std::string& index, JamArea* area) {
  area->header = header;
  area->text = text;
  area->index = index;
  area->messages.clear();
  area->file_header_ok = header.size() >= kFileHeaderSize &&
                         At32(header, kFileSignature) == kSignatureValue;
  area->base_number =
      header.size() >= kFileHeaderSize ? At32(header, kFileBaseMsgNum) : 0;
  area->active =
      header.size() >= kFileHeaderSize ? At32(header, kFileActiveMsgs) : 0;
  const std::size_t records = index.size() / kIndexRecordSize;
  area->messages.resize(records);
  for (std::size_t i = 0; i < records; ++i) {
    JamAreaMessage& m = area->messages[i];
    const std::size_t at = i * kIndexRecordSize;
    m.number = static_cast<std::uint32_t>(area->base_number + i);
    m.user_crc = At32(index, at + kIdxUserCrc);
    m.header_offset = At32(index, at + kIdxHdrOffset);
    m.deleted_record = m.header_offset == kDeletedRecord;
    if (!m.deleted_record && area->file_header_ok) DecodeHeader(header, &m);
  }
}

bool JamAreaExists(const std::string& base) {
  return Exists(FileName(base, JamFile::kHeader, false)) ||
         Exists(FileName(base, JamFile::kHeader, true));
}

bool ReadJamArea(const std::string& base, JamArea* area, std::string* error) {
  const bool lower = Exists(FileName(base, JamFile::kHeader, true)) ||
                     !Exists(FileName(base, JamFile::kHeader, false));
  std::string header, text, index;
  for (JamFile file : {JamFile::kHeader, JamFile::kText, JamFile::kIndex}) {
    // Each file in the case of the header file first, then in the other:
    // tools that rewrite one file may leave it in a case of their own.
    std::string path = FileName(base, file, lower);
    if (!Exists(path) && Exists(FileName(base, file, !lower))) {
      path = FileName(base, file, !lower);
    }
    std::string* bytes = file == JamFile::kHeader ? &header
                         : file == JamFile::kText ? &text
                                                  : &index;
    if (!ReadWhole(path, bytes)) {
      if (error != nullptr) *error = "cannot read " + path;
      return false;
    }
  }
  DecodeJamArea(header, text, index, area);
  return true;
}

std::vector<std::string> CheckJamArea(const JamArea& area) {
  std::vector<std::string> problems;
  if (!area.file_header_ok) {
    problems.push_back(area.header.size() < kFileHeaderSize
                           ? "header file shorter than its 1024-byte header"
                           : "header file without the JAM signature");
    return problems;
  }
  if (area.index.size() % kIndexRecordSize != 0) {
    problems.push_back("index file ends in a partial record");
  }
  std::uint32_t active = 0;
  for (const JamAreaMessage& m : area.messages) {
    const std::string who = "message " + std::to_string(m.number) + ": ";
    if (m.deleted_record) continue;
    if (!m.header_ok) {
      problems.push_back(who + "bad header at " + Hex(m.header_offset));
      continue;
    }
    if ((m.attribute & kAttrDeleted) == 0) ++active;
    if (m.header_number != m.number) {
      problems.push_back(who + "header numbered " +
                         std::to_string(m.header_number));
    }
    if (m.user_crc != Crc32(m.to)) {
      problems.push_back(who + "index CRC " + Hex(m.user_crc) +
                         " is not the addressee's " + Hex(Crc32(m.to)));
    }
    const std::uint32_t msgid_crc = m.has_msgid ? Crc32(m.msgid) : kNoCrc;
    if (m.msgid_crc != msgid_crc) {
      problems.push_back(who + "MSGID CRC " + Hex(m.msgid_crc) +
                         ", expected " + Hex(msgid_crc));
    }
    const std::uint32_t reply_crc = m.has_reply ? Crc32(m.reply) : kNoCrc;
    if (m.reply_crc != reply_crc) {
      problems.push_back(who + "REPLY CRC " + Hex(m.reply_crc) +
                         ", expected " + Hex(reply_crc));
    }
    if (!Inside(m.text_offset, m.text_length, area.text.size())) {
      problems.push_back(who + "text outside the text file");
    }
  }
  if (area.active != active) {
    problems.push_back("file header counts " + std::to_string(area.active) +
                       " active messages, the index " +
                       std::to_string(active));
  }
  return problems;
}

SquishArea JamAsSquishArea(const JamArea& area) {
  SquishArea squish;
  for (const JamAreaMessage& m : area.messages) {
    if (m.deleted_record) continue;
    if (m.header_ok && (m.attribute & kAttrDeleted) != 0) continue;
    AreaMessage a;
    a.number = m.number;
    a.umsgid = m.number;
    a.frame_offset = m.header_offset;
    a.frame_ok = m.header_ok;
    a.reply_next = m.reply_next;
    a.msgid = KludgeAsCompared(m.has_msgid, m.msgid);
    a.reply = KludgeAsCompared(m.has_reply, m.reply);
    a.subject = m.subject.substr(0, sq::kSubjectSize);
    while (!a.subject.empty() && a.subject.back() == '\0') a.subject.pop_back();
    a.from = m.from;
    a.to = m.to;
    a.reply_to = m.reply_to;
    a.first_reply = m.reply_1st;
    a.header_umsgid = m.number;
    a.written = static_cast<int>(m.date_written % 86400 / 60);
    if (m.text_offset < area.text.size()) {
      a.text = area.text.substr(m.text_offset, m.text_length);
    }
    squish.messages.push_back(a);
  }
  squish.message_count = static_cast<std::int32_t>(squish.messages.size());
  squish.jam = true;
  return squish;
}

}  // namespace skeindo
