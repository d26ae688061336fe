/*
 * Lays out the two files of a Squish area from a list of messages. WriteSquishStreams works in two
 * passes: it first fixes the offset of each frame, then writes the base header, the frames in file
 * order and the index in message order. MessageLength and MessageFrame both build on
 * ControlInformation, so the size planned in the first pass is the size written in the second.
 * BuildSquishArea runs this on string streams, WriteSquishArea on a pair of files. Failures return
 * false with a reason, and the pointer for the reason may be null.
 */
#include "tools/squish_writer.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/squish_format.h"

namespace skeindo {

namespace sq {

// Case is folded, so "AB" and "ab" share a hash: 0x61, then 0x610 + 0x62 = 0x672. Bits that reach
// the top four are also mixed into bits 4 to 7, and the next shift pushes them out. The last mask
// clears bit 31.
std::uint32_t NameHash(const std::string& name) {
  std::uint32_t hash = 0;
  for (unsigned char c : name) {
    hash = (hash << 4) + static_cast<std::uint32_t>(std::tolower(c));
    const std::uint32_t top = hash & 0xF0000000u;
    if (top != 0) hash |= (top >> 24) | top;
  }
  return hash & 0x7FFFFFFFu;
}

}  // namespace sq

namespace {

using namespace sq;

constexpr const char kDefaultMsgidFormat[] = "2:5020/9999 %08x";

}  // namespace

// "\x01MSGID: value" (unless omitted), then "\x01REPLY: value" when the
// message has one; or the raw text given.
std::string DefaultMsgid(std::uint32_t umsgid) {
  char text[24];
  std::snprintf(text, sizeof text, kDefaultMsgidFormat, umsgid);
  return text;
}

// raw_control replaces everything, extra_control and an omitted MSGID included. Otherwise the
// parts are joined as they stand, with nothing between them.
std::string ControlInformation(const SquishMessage& m) {
  if (!m.raw_control.empty()) return m.raw_control;
  std::string control;
  if (!m.omit_msgid) {
    control = "\x01MSGID: ";
    if (m.msgid.empty()) {
      control += DefaultMsgid(m.umsgid);
    } else {
      control += m.msgid;
    }
  }
  if (!m.reply.empty()) control += "\x01REPLY: " + m.reply;
  return control + m.extra_control;
}

namespace {

// The last 1 is the NUL after the body. The sum has to match what MessageFrame lays out, or later
// frames would miss their offsets.
std::uint32_t MessageLength(const SquishMessage& m) {
  return static_cast<std::uint32_t>(kMsgHeaderSize +
                                    ControlInformation(m).size() +
                                    m.body.size() + 1);
}

// Copies at most 35 bytes and writes no NUL itself: `place` has to be zeroed beforehand, which
// also pads short names.
void PutName(std::uint8_t* place, const std::string& name) {
  std::size_t n = name.size() < kNameSize - 1 ? name.size() : kNameSize - 1;
  std::memcpy(place, name.data(), n);
}

// A fixed day, 16 Dec 2026, with the time of day taken from the umsgid so
// that dates differ between messages.
void PutDates(std::uint8_t* header, std::uint32_t umsgid) {
  const unsigned minutes = WrittenMinutes(umsgid);
  const unsigned hour = minutes / 60, minute = minutes % 60, second = 8;
  // DOS dates count years from 1980 and DOS times count seconds in twos. The day packs to 0x5D90;
  // 754 minutes, or 12:34:08, pack to (12 << 11) | (34 << 5) | 4 = 0x6444.
  const auto dos_date =
      static_cast<std::uint16_t>(((2026 - 1980) << 9) | (12 << 5) | 16);
  const auto dos_time =
      static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  for (std::size_t at : {kMsgDateWritten, kMsgDateArrived}) {
    Put16(header + at, dos_date);
    Put16(header + at + 2, dos_time);
  }
  char ftsc[kFtscDateSize + 8];
  std::snprintf(ftsc, sizeof ftsc, "16 Dec 26  %02u:%02u:%02u", hour, minute,
                second);
  // The text has 19 characters, such as "16 Dec 26  12:34:08"; the twentieth byte of the field
  // stays NUL.
  std::memcpy(header + kMsgFtscDate, ftsc, kFtscDateSize - 1);
}

std::string MessageFrame(const SquishMessage& m, std::uint32_t next,
                         std::uint32_t prev) {
  const std::uint32_t msg_length = MessageLength(m);
  const std::string control = ControlInformation(m);
  // The zero fill supplies the NUL after the body, the slack, the padding of names and the fields
  // not set below, such as the destination address.
  std::string frame(kFrameHeaderSize + msg_length + m.slack, '\0');
  auto* f = reinterpret_cast<std::uint8_t*>(&frame[0]);
  Put32(f + kFrameIdField, kFrameId);
  Put32(f + kFrameNext, next);
  Put32(f + kFramePrev, prev);
  Put32(f + kFrameLength, msg_length + m.slack);
  Put32(f + kFrameMsgLength, msg_length);
  Put32(f + kFrameClen, static_cast<std::uint32_t>(control.size()));
  Put16(f + kFrameType, kFrameTypeMessage);

  std::uint8_t* h = f + kFrameHeaderSize;
  PutName(h + kMsgFrom, m.from);
  PutName(h + kMsgTo, m.to);
  // There is no limit here: WriteSquishStreams turns away subjects over 72 bytes, which would run
  // into the origin address. A subject of exactly 72 bytes has no NUL after it.
  std::memcpy(h + kMsgSubject, m.subject.data(), m.subject.size());
  const std::uint16_t orig[4] = {2, 5020, 9999, 0};
  for (int i = 0; i < 4; ++i) Put16(h + kMsgOrig + 2 * i, orig[i]);
  PutDates(h, m.umsgid);
  Put32(h + kMsgReplyTo, m.reply_to);
  Put32(h + kMsgReplies, m.first_reply);
  for (std::size_t s = 0; s < m.other_replies.size(); ++s) {
    Put32(h + kMsgReplies + 4 * (s + 1), m.other_replies[s]);
  }
  Put32(h + kMsgUmsgid, m.umsgid);

  std::uint8_t* text = h + kMsgHeaderSize;
  std::memcpy(text, control.data(), control.size());
  std::memcpy(text + control.size(), m.body.data(), m.body.size());
  return frame;
}

std::string FreeFrame(std::uint32_t length, std::uint32_t next,
                      std::uint32_t prev) {
  std::string frame(kFrameHeaderSize + length, '\0');
  auto* f = reinterpret_cast<std::uint8_t*>(&frame[0]);
  Put32(f + kFrameIdField, kFrameId);
  Put32(f + kFrameNext, next);
  Put32(f + kFramePrev, prev);
  Put32(f + kFrameLength, length);
  Put16(f + kFrameType, kFrameTypeFree);
  return frame;
}

void Emit(std::ostream& out, const std::string& bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

// order[k] is the index of the message that stands k-th in the file; an empty file_order means
// message order. With n entries, each below n and none repeated, every message appears exactly
// once, so WriteSquishStreams gives each one an offset. `*order` is overwritten even when the
// check fails.
bool LayoutFileOrder(const AreaLayout& layout, std::size_t n,
                     std::vector<std::uint32_t>* order, std::string* error) {
  *order = layout.file_order;
  if (order->empty()) {
    for (std::size_t i = 0; i < n; ++i) {
      order->push_back(static_cast<std::uint32_t>(i));
    }
  }
  if (order->size() != n) return Fail(error, "file order of the wrong size");
  std::vector<bool> seen(n, false);
  for (std::uint32_t m : *order) {
    if (m >= n || seen[m]) return Fail(error, "file order is no permutation");
    seen[m] = true;
  }
  return true;
}

bool WriteSquishStreams(const std::vector<SquishMessage>& messages,
                        const AreaLayout& layout, const std::string& base_name,
                        std::ostream& data, std::ostream& index,
                        std::vector<std::uint32_t>* frame_offsets,
                        std::string* error) {
  const std::size_t n = messages.size();
  // DecodeSquishArea reads the count back as a signed 32-bit number.
  if (n > 0x7FFFFFFF) return Fail(error, "too many messages");
  for (std::size_t i = 0; i < n; ++i) {
    if (messages[i].subject.size() > kSubjectSize) {
      return Fail(error, "subject of message " + std::to_string(i + 1) +
                             " is longer than 72 bytes");
    }
  }
  std::vector<std::uint32_t> order;
  if (!LayoutFileOrder(layout, n, &order, error)) return false;
  if (!layout.free_before.empty() && layout.free_before.size() != n) {
    return Fail(error, "free frames of the wrong size");
  }

  // Place every frame first: the frame headers link to frames further on.
  std::vector<std::uint32_t> offsets(n);
  std::vector<std::uint32_t> free_offsets;  // in file order
  std::uint64_t pos = kBaseHeaderSize;
  // `offsets` goes by message, `order` and free_before by place in the file. With order {1, 0}, no
  // free frames and two messages of length 300 without slack, message 1 goes to 256, message 0 to
  // 256 + 28 + 300 = 584, and the end is 912.
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t gap =
        layout.free_before.empty() ? 0 : layout.free_before[k];
    if (gap > 0) {
      free_offsets.push_back(static_cast<std::uint32_t>(pos));
      pos += kFrameHeaderSize + std::uint64_t{gap};
    }
    offsets[order[k]] = static_cast<std::uint32_t>(pos);
    const SquishMessage& m = messages[order[k]];
    pos += kFrameHeaderSize + std::uint64_t{MessageLength(m)} + m.slack;
    // If the start stored above was too large for 32 bits, the end is too, so a cut-off offset is
    // never used.
    if (pos > 0xFFFFFFFFu) return Fail(error, "data file beyond 4 GiB");
  }
  const auto end = static_cast<std::uint32_t>(pos);

  std::uint32_t high_umsgid = 0;
  for (const SquishMessage& m : messages) {
    if (m.umsgid > high_umsgid) high_umsgid = m.umsgid;
  }
  std::uint8_t base[kBaseHeaderSize] = {};
  Put16(base + kBaseLength, kBaseHeaderSize);
  Put32(base + kBaseNumMsg, static_cast<std::uint32_t>(n));
  Put32(base + kBaseHighMsg, static_cast<std::uint32_t>(n));
  Put32(base + kBaseUid, high_umsgid + 1);
  std::memcpy(base + kBaseName, base_name.data(),
              base_name.size() < kBaseNameSize - 1 ? base_name.size()
                                                   : kBaseNameSize - 1);
  // First and last by message number, not by place in the file: in the example above, 584 and 256.
  Put32(base + kBaseBeginFrame, n > 0 ? offsets[0] : 0);
  Put32(base + kBaseLastFrame, n > 0 ? offsets[n - 1] : 0);
  Put32(base + kBaseFreeFrame, free_offsets.empty() ? 0 : free_offsets[0]);
  Put32(base + kBaseLastFreeFrame,
        free_offsets.empty() ? 0 : free_offsets.back());
  Put32(base + kBaseEndFrame, end);
  Put16(base + kBaseFrameHeaderSize, kFrameHeaderSize);
  data.write(reinterpret_cast<const char*>(base), sizeof base);

  // This loop meets the same gaps in the same order as the placing loop, so free_k keeps step with
  // free_offsets and each frame lands on its planned offset.
  std::size_t free_k = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t gap =
        layout.free_before.empty() ? 0 : layout.free_before[k];
    if (gap > 0) {
      const std::uint32_t next =
          free_k + 1 < free_offsets.size() ? free_offsets[free_k + 1] : 0;
      const std::uint32_t prev = free_k > 0 ? free_offsets[free_k - 1] : 0;
      Emit(data, FreeFrame(gap, next, prev));
      ++free_k;
    }
    // The links go to the messages numbered just before and after this one, wherever they stand in
    // the file.
    const std::uint32_t m = order[k];
    Emit(data, MessageFrame(messages[m], m + 1 < n ? offsets[m + 1] : 0,
                            m > 0 ? offsets[m - 1] : 0));
  }

  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t record[kIndexRecordSize];
    Put32(record + kIndexOffset, offsets[i]);
    Put32(record + kIndexUmsgid, messages[i].umsgid);
    Put32(record + kIndexHash, NameHash(messages[i].to));
    index.write(reinterpret_cast<const char*>(record), sizeof record);
  }
  // Stream errors stick, so one test covers all the writes above. The caller's offsets are set
  // only on success.
  if (!data || !index) return Fail(error, "write failed");
  if (frame_offsets != nullptr) *frame_offsets = std::move(offsets);
  return true;
}

bool BuildSquishArea(const std::vector<SquishMessage>& messages,
                     const AreaLayout& layout, AreaImage* image,
                     std::string* error) {
  std::ostringstream data, index;
  if (!WriteSquishStreams(messages, layout, "AREA", data, index,
                          &image->frame_offsets, error)) {
    return false;
  }
  image->data = data.str();
  image->index = index.str();
  return true;
}

bool WriteSquishArea(const std::string& base,
                     const std::vector<SquishMessage>& messages,
                     const AreaLayout& layout,
                     std::vector<std::uint32_t>* frame_offsets,
                     std::string* error, bool lower_case) {
  const std::string data_name = base + (lower_case ? ".sqd" : ".SQD");
  const std::string index_name = base + (lower_case ? ".sqi" : ".SQI");
  // Both files are emptied here, before WriteSquishStreams checks the messages, so input that it
  // rejects leaves two empty files.
  std::ofstream data(data_name, std::ios::binary | std::ios::trunc);
  std::ofstream index(index_name, std::ios::binary | std::ios::trunc);
  if (!data || !index) {
    return Fail(error, "cannot create " + data_name + " and " + index_name);
  }
  if (!WriteSquishStreams(messages, layout, base, data, index, frame_offsets,
                          error)) {
    return false;
  }
  // Closing flushes what is still buffered, so a full disk may show only now.
  data.close();
  index.close();
  if (!data || !index) return Fail(error, "write failed");
  return true;
}

}  // namespace skeindo
