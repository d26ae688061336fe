#include "tools/jam_writer.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/jam_format.h"

namespace skeindo {

namespace {

using namespace jam;

constexpr const char kOriginAddress[] = "2:5020/9999";
// 16 Dec 2026 00:00:00 as Unix time.
constexpr std::uint32_t kDay = 1797379200u;

void AppendSubfield(std::string* out, std::uint16_t id,
                    const std::string& data) {
  std::uint8_t head[kSubfieldHeadSize] = {};
  Put16(head + kSubLoId, id);
  Put32(head + kSubDatLen, static_cast<std::uint32_t>(data.size()));
  out->append(reinterpret_cast<const char*>(head), sizeof head);
  out->append(data);
}

bool StartsWith(const std::string& s, std::size_t at, const char* prefix) {
  return s.compare(at, std::strlen(prefix), prefix) == 0;
}

// A kludge line (without its 0x01) as a subfield: the kludges JAM has an id
// for lose their name, the rest are kept whole. Returns the id; *value
// receives the data.
std::uint16_t KludgeSubfield(std::string line, std::string* value) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
  }
  struct Known {
    const char* name;
    std::uint16_t id;
  };
  static const Known kKnown[] = {
      {"MSGID:", kSubMsgId},       {"REPLY:", kSubReplyId},
      {"PID:", kSubPid},           {"TZUTC:", kSubTzUtcInfo},
      {"FLAGS ", kSubFlags},       {"Via ", kSubTrace},
      {"SEEN-BY:", kSubSeenBy2D},  {"PATH:", kSubPath2D}};
  for (const Known& k : kKnown) {
    if (!StartsWith(line, 0, k.name)) continue;
    std::size_t at = std::strlen(k.name);
    if (line[at - 1] == ':' && at < line.size() && line[at] == ' ') ++at;
    *value = line.substr(at);
    return k.id;
  }
  *value = line;
  return kSubFtsKludge;
}

struct Subfields {
  std::string bytes;
  std::uint32_t msgid_crc = kNoCrc;
  std::uint32_t reply_crc = kNoCrc;
};

Subfields MakeSubfields(const SquishMessage& m) {
  Subfields s;
  AppendSubfield(&s.bytes, kSubOAddress, kOriginAddress);
  AppendSubfield(&s.bytes, kSubSenderName, m.from);
  AppendSubfield(&s.bytes, kSubReceiverName, m.to);
  AppendSubfield(&s.bytes, kSubSubject, m.subject);
  const std::string control = ControlInformation(m);
  bool has_msgid = false, has_reply = false;
  std::size_t start = control.find('\x01');
  while (start != std::string::npos) {
    const std::size_t end = control.find('\x01', start + 1);
    const std::size_t length =
        end == std::string::npos ? std::string::npos : end - start - 1;
    std::string value;
    const std::uint16_t id =
        KludgeSubfield(control.substr(start + 1, length), &value);
    AppendSubfield(&s.bytes, id, value);
    // The CRC fields describe the first MSGID and REPLY.
    if (id == kSubMsgId && !has_msgid) {
      has_msgid = true;
      s.msgid_crc = Crc32(value);
    }
    if (id == kSubReplyId && !has_reply) {
      has_reply = true;
      s.reply_crc = Crc32(value);
    }
    start = end;
  }
  return s;
}

std::uint32_t DateOf(std::uint32_t umsgid) {
  return kDay + WrittenMinutes(umsgid) * 60 + 8;
}

std::string MessageHeader(const SquishMessage& m, const Subfields& subfields,
                          std::uint32_t number, std::uint32_t text_offset) {
  std::uint8_t h[kHeaderSize] = {};
  std::memcpy(h + kHdrSignature, kSignature, sizeof kSignature);
  Put16(h + kHdrRevision, kRevision);
  Put32(h + kHdrSubfieldLen, static_cast<std::uint32_t>(subfields.bytes.size()));
  Put32(h + kHdrMsgIdCrc, subfields.msgid_crc);
  Put32(h + kHdrReplyCrc, subfields.reply_crc);
  Put32(h + kHdrReplyTo, m.reply_to);
  Put32(h + kHdrReply1st, m.first_reply);
  Put32(h + kHdrReplyNext, m.reply_next);
  Put32(h + kHdrDateWritten, DateOf(m.umsgid));
  Put32(h + kHdrDateReceived, DateOf(m.umsgid));
  Put32(h + kHdrMessageNumber, number);
  std::uint32_t attribute = kAttrTypeEcho;
  if (m.deleted != JamDeleted::kNo) attribute |= kAttrDeleted;
  Put32(h + kHdrAttribute, attribute);
  Put32(h + kHdrTxtOffset, text_offset);
  Put32(h + kHdrTxtLen, static_cast<std::uint32_t>(m.body.size()));
  Put32(h + kHdrPasswordCrc, kNoCrc);
  std::string bytes(reinterpret_cast<const char*>(h), sizeof h);
  bytes += subfields.bytes;
  return bytes;
}

void Emit(std::ostream& out, const std::string& bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

std::uint32_t SubjectSubfieldOffset(const SquishMessage& message,
                                    std::uint32_t header_offset) {
  return static_cast<std::uint32_t>(
      header_offset + kHeaderSize + 3 * kSubfieldHeadSize +
      (sizeof kOriginAddress - 1) + message.from.size() + message.to.size());
}

bool WriteJamStreams(const std::vector<SquishMessage>& messages,
                     const AreaLayout& layout, const JamOptions& options,
                     std::ostream& header, std::ostream& text,
                     std::ostream& index,
                     std::vector<std::uint32_t>* header_offsets,
                     std::string* error) {
  const std::size_t n = messages.size();
  if (n > 0xFFFFFFFFu - std::uint64_t{options.base_number}) {
    return Fail(error, "message numbers beyond 32 bits");
  }
  std::vector<std::uint32_t> order;
  if (!LayoutFileOrder(layout, n, &order, error)) return false;
  if (!layout.free_before.empty() && layout.free_before.size() != n) {
    return Fail(error, "free space list of the wrong size");
  }

  // Place every header and text first: the index comes in message order.
  std::vector<std::uint32_t> offsets(n), text_offsets(n);
  std::uint64_t pos = kFileHeaderSize, text_pos = 0;
  std::uint32_t active = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const SquishMessage& m = messages[order[k]];
    pos += layout.free_before.empty() ? 0 : layout.free_before[k];
    offsets[order[k]] = static_cast<std::uint32_t>(pos);
    text_offsets[order[k]] = static_cast<std::uint32_t>(text_pos);
    pos += kHeaderSize + MakeSubfields(m).bytes.size();
    text_pos += m.body.size();
    if (pos > 0xFFFFFFFFu) return Fail(error, "header file beyond 4 GiB");
    if (text_pos > 0xFFFFFFFFu) return Fail(error, "text file beyond 4 GiB");
    if (m.deleted == JamDeleted::kNo) ++active;
  }

  std::uint8_t file_header[kFileHeaderSize] = {};
  std::memcpy(file_header + kFileSignature, kSignature, sizeof kSignature);
  Put32(file_header + kFileDateCreated, kDay);
  Put32(file_header + kFileModCounter, static_cast<std::uint32_t>(n));
  Put32(file_header + kFileActiveMsgs, active);
  Put32(file_header + kFilePasswordCrc, kNoCrc);
  Put32(file_header + kFileBaseMsgNum, options.base_number);
  header.write(reinterpret_cast<const char*>(file_header), sizeof file_header);

  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t i = order[k];
    const SquishMessage& m = messages[i];
    const std::uint32_t gap =
        layout.free_before.empty() ? 0 : layout.free_before[k];
    if (gap > 0) Emit(header, std::string(gap, '\0'));
    Emit(header, MessageHeader(m, MakeSubfields(m), options.base_number + i,
                               text_offsets[i]));
    Emit(text, m.body);
  }

  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t record[kIndexRecordSize];
    if (messages[i].deleted == JamDeleted::kIndex) {
      Put32(record + kIdxUserCrc, kDeletedRecord);
      Put32(record + kIdxHdrOffset, kDeletedRecord);
    } else {
      Put32(record + kIdxUserCrc, Crc32(messages[i].to));
      Put32(record + kIdxHdrOffset, offsets[i]);
    }
    index.write(reinterpret_cast<const char*>(record), sizeof record);
  }
  if (!header || !text || !index) return Fail(error, "write failed");
  if (header_offsets != nullptr) *header_offsets = std::move(offsets);
  return true;
}

bool BuildJamArea(const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const JamOptions& options,
                  JamImage* image, std::string* error) {
  std::ostringstream header, text, index;
  if (!WriteJamStreams(messages, layout, options, header, text, index,
                       &image->header_offsets, error)) {
    return false;
  }
  image->header = header.str();
  image->text = text.str();
  image->index = index.str();
  return true;
}

bool WriteJamArea(const std::string& base,
                  const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const JamOptions& options,
                  std::vector<std::uint32_t>* header_offsets,
                  std::string* error) {
  const bool lower = options.lower_case;
  const std::string header_name = FileName(base, JamFile::kHeader, lower);
  std::ofstream header(header_name, std::ios::binary | std::ios::trunc);
  std::ofstream text(FileName(base, JamFile::kText, lower),
                     std::ios::binary | std::ios::trunc);
  std::ofstream index(FileName(base, JamFile::kIndex, lower),
                      std::ios::binary | std::ios::trunc);
  std::ofstream last_read(FileName(base, JamFile::kLastRead, lower),
                          std::ios::binary | std::ios::trunc);
  if (!header || !text || !index || !last_read) {
    return Fail(error, "cannot create " + header_name + " and the other files");
  }
  if (!WriteJamStreams(messages, layout, options, header, text, index,
                       header_offsets, error)) {
    return false;
  }
  header.close();
  text.close();
  index.close();
  last_read.close();
  if (!header || !text || !index || !last_read) {
    return Fail(error, "write failed");
  }
  return true;
}

}  // namespace skeindo
