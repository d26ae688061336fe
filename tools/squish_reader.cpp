/*
 * Turns the two files of a Squish area into a SquishArea and checks its structure. ReadSquishArea
 * loads both files whole and hands them to DecodeSquishArea, which follows the index records to
 * the frames and copies the header fields out. CheckSquishArea works on the result: it walks the
 * frame lists in the raw data and compares them with the decoded messages. Frame offsets are
 * tested with Fits before they are followed, so a damaged frame shows as a message without
 * frame_ok or as a problem line.
 */
#include "tools/squish_reader.h"

#include "tools/tree_rule.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/base_file_names.h"
#include "tools/squish_format.h"

namespace skeindo {

namespace {

using namespace sq;

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// A 36-byte name field up to its first NUL.
std::string NameField(const std::uint8_t* field) {
  std::size_t length = 0;
  while (length < kNameSize && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

void TrimBlanks(std::string* value) {
  const std::size_t first = value->find_first_not_of(" \t");
  if (first == std::string::npos) {
    value->clear();
    return;
  }
  value->erase(value->find_last_not_of(" \t") + 1);
  value->erase(0, first);
}

// Subtracting instead of adding keeps large offsets from wrapping round, and the first test keeps
// the subtraction from going below zero. With offset 300, length 266 and size 512, 300 is beyond
// 512 - 266 = 246, so the answer is false.
bool Fits(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  return length <= size && offset <= size - length;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

}  // namespace

void DecodeSquishArea(const std::string& data, const std::string& index,
                      SquishArea* area) {
  area->data = data;
  area->index = index;
  area->messages.clear();
  // Gathered byte by byte, so a data file that ends before or inside the field still gives a
  // count, with zeros for the bytes it lacks.
  std::uint8_t count[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && kBaseHighMsg + i < data.size(); ++i) {
    count[i] = static_cast<std::uint8_t>(data[kBaseHighMsg + i]);
  }
  area->message_count = static_cast<std::int32_t>(Get32(count));
  // The division drops a partial record at the end: 30 bytes give 2 records. The smaller of this
  // and the header's count is used; a count of zero or below gives no messages.
  const std::size_t records = index.size() / kIndexRecordSize;
  const std::size_t n =
      area->message_count <= 0
          ? 0
          : std::min<std::size_t>(records,
                                  static_cast<std::size_t>(area->message_count));
  const std::uint8_t* d = Bytes(data);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* r = Bytes(index) + i * kIndexRecordSize;
    AreaMessage m;
    m.number = static_cast<std::uint32_t>(i + 1);
    m.frame_offset = Get32(r + kIndexOffset);
    m.umsgid = Get32(r + kIndexUmsgid);
    // All 266 bytes of frame and message header must lie inside the file before the id is looked
    // at. Otherwise the message keeps its index fields and has defaults for the rest.
    if (Fits(m.frame_offset, kFrameHeaderSize + kMsgHeaderSize, data.size()) &&
        Get32(d + m.frame_offset) == kFrameId) {
      const std::uint8_t* h = d + m.frame_offset + kFrameHeaderSize;
      m.frame_ok = true;
      m.subject.assign(reinterpret_cast<const char*>(h + kMsgSubject),
                       kSubjectSize);
      // Only NULs at the end go; one inside the subject stays, while the names stop at their first
      // NUL.
      while (!m.subject.empty() && m.subject.back() == '\0') {
        m.subject.pop_back();
      }
      m.from = NameField(h + kMsgFrom);
      m.to = NameField(h + kMsgTo);
      m.reply_to = Get32(h + kMsgReplyTo);
      m.first_reply = Get32(h + kMsgReplies);
      m.header_umsgid = Get32(h + kMsgUmsgid);
      // Slot 0 is first_reply, so entry s comes from slot s + 1; the last, s = 7, is read at 178 +
      // 32 = 210, just before the umsgid at 214.
      for (std::size_t s = 0; s < m.other_replies.size(); ++s) {
        m.other_replies[s] = Get32(h + kMsgReplies + 4 * (s + 1));
      }
      ReferenceFrameKludges(data, m.frame_offset, &m.msgid, &m.reply);
      TrimBlanks(&m.msgid);
      TrimBlanks(&m.reply);
    }
    // Added even when the frame is bad, so messages[i] keeps number i + 1.
    area->messages.push_back(std::move(m));
  }
}

bool ReadSquishArea(const std::string& base, SquishArea* area,
                    std::string* error) {
  std::string data, index;
  NameCase data_case = NameCase::kUpper;
  const std::string data_name =
      BaseFileName(base, kSquishDataExtension, NameCase::kUpper, &data_case);
  if (!ReadWhole(data_name, &data)) {
    *error = "cannot read " + data_name;
    return false;
  }
  const std::string index_name =
      BaseFileName(base, kSquishIndexExtension, data_case);
  if (!ReadWhole(index_name, &index)) {
    *error = "cannot read " + index_name;
    return false;
  }
  DecodeSquishArea(data, index, area);
  return true;
}

std::vector<std::string> CheckSquishArea(const SquishArea& area) {
  std::vector<std::string> problems;
  const std::string& data = area.data;
  // The header reads below rely on these 256 bytes, so this problem ends the check early.
  if (data.size() < kBaseHeaderSize) {
    problems.push_back("data file shorter than its 256-byte header");
    return problems;
  }
  const std::uint8_t* d = Bytes(data);
  if (Get16(d + kBaseLength) != kBaseHeaderSize) {
    problems.push_back("base header length is not 256");
  }
  const std::uint32_t num_msg = Get32(d + kBaseNumMsg);
  const std::uint32_t high_msg = Get32(d + kBaseHighMsg);
  if (num_msg != high_msg) {
    problems.push_back("num_msg " + std::to_string(num_msg) + " differs from high_msg " +
                       std::to_string(high_msg));
  }
  if (Get32(d + kBaseEndFrame) != data.size()) {
    problems.push_back("end_frame is not the data file length");
  }
  if (Get16(d + kBaseFrameHeaderSize) != kFrameHeaderSize) {
    problems.push_back("frame header size is not 28");
  }
  if (area.index.size() != std::size_t{num_msg} * kIndexRecordSize) {
    problems.push_back("index holds " + std::to_string(area.index.size()) +
                       " bytes for " + std::to_string(num_msg) + " messages");
  }

  // Walks one frame list from its head, checking each frame and its back
  // link; returns the offsets in list order.
  auto walk = [&](std::size_t head_field, std::size_t tail_field,
                  std::uint16_t type, const char* what) {
    std::vector<std::uint32_t> list;
    // Offsets already visited; without them a list that loops back would never end.
    std::set<std::uint32_t> seen;
    std::uint32_t prev = 0;
    for (std::uint32_t at = Get32(d + head_field); at != 0;) {
      const std::string where = std::string(what) + " frame at " + Hex(at);
      if (!Fits(at, kFrameHeaderSize, data.size()) || !seen.insert(at).second) {
        problems.push_back(where + " is outside the file or repeated");
        break;
      }
      const std::uint8_t* f = d + at;
      // A bad id, type or back link is noted and the walk goes on; only an offset outside the file
      // or a repeated one stops it.
      if (Get32(f + kFrameIdField) != kFrameId) {
        problems.push_back(where + " has a bad frame id");
      }
      if (Get16(f + kFrameType) != type) problems.push_back(where + " has the wrong type");
      if (Get32(f + kFramePrev) != prev) problems.push_back(where + " has a wrong back link");
      if (!Fits(std::uint64_t{at} + kFrameHeaderSize, Get32(f + kFrameLength),
                data.size())) {
        problems.push_back(where + " runs past the end of the file");
      }
      if (type == kFrameTypeMessage) {
        const std::uint32_t msg_length = Get32(f + kFrameMsgLength);
        // The frame may be longer than its message, but the message has to hold its header and
        // control information: with clen 40, at least 278 bytes.
        if (msg_length > Get32(f + kFrameLength) ||
            msg_length < kMsgHeaderSize + Get32(f + kFrameClen)) {
          problems.push_back(where + " has inconsistent lengths");
        }
      }
      list.push_back(at);
      prev = at;
      at = Get32(f + kFrameNext);
    }
    // For an empty list prev is still 0, so the tail field has to be 0 too.
    if (Get32(d + tail_field) != prev) {
      problems.push_back(std::string("last ") + what + " frame field is wrong");
    }
    return list;
  };
  const std::vector<std::uint32_t> chain =
      walk(kBaseBeginFrame, kBaseLastFrame, kFrameTypeMessage, "message");
  walk(kBaseFreeFrame, kBaseLastFreeFrame, kFrameTypeFree, "free");

  if (chain.size() != num_msg) {
    problems.push_back("message frame list holds " + std::to_string(chain.size()) +
                       " frames for " + std::to_string(num_msg) + " messages");
  }
  std::uint32_t previous_umsgid = 0;
  for (const AreaMessage& m : area.messages) {
    const std::string where = "message " + std::to_string(m.number);
    // Message 3 is compared with chain[2]; where the chain is too short to have an entry, nothing
    // is compared.
    if (m.number - 1 < chain.size() && chain[m.number - 1] != m.frame_offset) {
      problems.push_back(where + ": index and frame list disagree");
    }
    if (!m.frame_ok) {
      problems.push_back(where + ": frame missing or damaged");
    } else if (m.header_umsgid != m.umsgid) {
      problems.push_back(where + ": header umsgid differs from the index");
    }
    // The first message has no predecessor, so even umsgid 0 passes there; later an equal umsgid
    // is a problem just as a smaller one is.
    if (m.number > 1 && m.umsgid <= previous_umsgid) {
      problems.push_back(where + ": umsgid not ascending");
    }
    previous_umsgid = m.umsgid;
  }
  return problems;
}

}  // namespace skeindo
