/*
 * Works out which message each message replies to from its kludges, quotes, names and subject, and
 * produces the file contents that linking into reply trees should leave. ExpectedTreeData (Squish)
 * and ExpectedTreeMsgFiles (*.MSG) both decode their messages into TreeRuleMessage records in
 * message order, pass them to ReferenceTreeParents and write the resulting links into a copy of
 * the input. ReferenceTreeParents returns positions in that vector, or -1 for no parent, so its
 * callers must map them back through the same order. REPLY links are settled and freed of circles
 * before quotes and subjects are tried, because the later stages walk up the parents found so far.
 */
#include "tools/tree_rule.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/chain_rule.h"
#include "tools/msg_format.h"
#include "tools/msg_reader.h"
#include "tools/quote_rule.h"
#include "tools/squish_format.h"

namespace skeindo {

namespace {

// A longer value counts as empty instead of being shortened, so two long values that begin alike
// cannot match. Exactly 200 bytes is still accepted.
constexpr std::size_t kLongestValue = 200;
constexpr std::size_t kControlAt = sq::kFrameHeaderSize + sq::kMsgHeaderSize;

// Does no range check; callers make sure that four bytes are there.
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  return sq::Get32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// A frame that does not fit leaves the fields of *m not reached so far as they were, so the
// caller's initial values stand for "unknown".
void ReferenceFrameText(const std::string& data, std::uint32_t offset,
                        TreeRuleMessage* m) {
  // The 2 steps over the first word of the stamp to its time word.
  const std::size_t time_at =
      std::size_t{offset} + sq::kFrameHeaderSize + sq::kMsgDateWritten + 2;
  if (time_at + 2 > data.size()) return;
  const unsigned word = static_cast<unsigned char>(data[time_at]) |
                        static_cast<unsigned char>(data[time_at + 1]) << 8;
  // The hour is in the top five bits and the minute in the next six. The word 0x6B64 gives 13 and
  // 27, so written becomes 807. The bits can also hold hours up to 31 and minutes up to 63, hence
  // the range test.
  const unsigned hours = word >> 11, minutes = (word >> 5) & 63;
  m->written = hours < 24 && minutes < 60 ? static_cast<int>(hours * 60 + minutes)
                                          : -1;
  if (std::uint64_t{offset} + kControlAt > data.size()) return;
  const std::uint64_t clen = Get32(data, offset + sq::kFrameClen);
  const std::uint64_t room =
      std::min(Get32(data, offset + sq::kFrameLength),
               Get32(data, offset + sq::kFrameMsgLength));
  // The first test has to come first: the subtraction is unsigned and would wrap for a room
  // smaller than the header. Control information that fills the room leaves no text.
  if (room < sq::kMsgHeaderSize || clen >= room - sq::kMsgHeaderSize) return;
  const std::uint64_t at = offset + kControlAt + clen;
  if (at >= data.size()) return;
  m->text = data.substr(at, room - sq::kMsgHeaderSize - clen);
}

// Returns the values as stored, without the tidying of ReferenceKludgeValue. The first MSGID and
// the first REPLY count, and bytes before the first 0x01 are ignored.
void ReferenceFrameKludges(const std::string& data, std::uint32_t offset,
                           std::string* msgid, std::string* reply) {
  msgid->clear();
  reply->clear();
  if (std::uint64_t{offset} + kControlAt > data.size()) return;
  const std::uint64_t clen = Get32(data, offset + sq::kFrameClen);
  const std::uint64_t room =
      std::min(Get32(data, offset + sq::kFrameLength),
               Get32(data, offset + sq::kFrameMsgLength));
  if (room < sq::kMsgHeaderSize) return;
  // Control information may reach neither past the frame's room nor past the end of the file. The
  // check above keeps the second subtraction from wrapping.
  const std::uint64_t limit = std::min<std::uint64_t>(
      room - sq::kMsgHeaderSize, data.size() - offset - kControlAt);
  const bool cut = clen > limit;
  const std::string control =
      data.substr(offset + kControlAt, cut ? limit : clen);

  bool msgid_seen = false, reply_seen = false;
  std::size_t start = control.find('\x01');
  while (start != std::string::npos) {
    const std::size_t next = control.find('\x01', start + 1);
    const std::string kludge = control.substr(
        start + 1, next == std::string::npos ? std::string::npos
                                             : next - start - 1);
    const bool last = next == std::string::npos;
    std::string* target = nullptr;
    // The flag, not an empty result, marks the kludge as found: an empty or overlong first MSGID
    // still keeps a second one from being used.
    if (kludge.compare(0, 6, "MSGID:") == 0 && !msgid_seen) {
      msgid_seen = true;
      target = msgid;
    } else if (kludge.compare(0, 6, "REPLY:") == 0 && !reply_seen) {
      reply_seen = true;
      target = reply;
    }
    if (target != nullptr) {
      std::string value = kludge.substr(6);
      // The explicit length 3 is needed because the set starts with a NUL; without it the string
      // would be empty and nothing would end a value.
      const std::size_t stop = value.find_first_of(std::string("\0\r\n", 3));
      // The last kludge of cut control information may have lost its tail, so without a terminator
      // it is dropped whole. A partial MSGID could otherwise match the wrong message.
      if (stop == std::string::npos && last && cut) {
        value.clear();  // runs into the cut
      }
      if (stop != std::string::npos) value.resize(stop);
      if (value.size() > kLongestValue) value.clear();
      *target = value;
    }
    start = next;
  }
}

// Brings MSGID and REPLY values to one form so that they can be compared as strings: runs of
// blanks become one space, and the last of two or more fields is put in lower case. "2:5020/9999
// 00ABCDEF" becomes "2:5020/9999 00abcdef". A single field keeps its case.
std::string ReferenceKludgeValue(const std::string& raw) {
  if (raw.size() > kLongestValue) return "";
  // Blanks around the value do not count, also after an open quote.
  const std::size_t first = raw.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::string value =
      raw.substr(first, raw.find_last_not_of(" \t") + 1 - first);
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < value.size()) {
    if (Blank(value[i])) {
      ++i;
      continue;
    }
    std::string field;
    // Blanks inside the quotes belong to the field, and doubled quotes stay doubled. Without a
    // closing quote the field runs to the end of the value.
    if (fields.empty() && value[i] == '"') {
      // A quoted address: up to the quote that is not doubled.
      field += value[i++];
      while (i < value.size()) {
        if (value[i] == '"' && i + 1 < value.size() && value[i + 1] == '"') {
          field += "\"\"";
          i += 2;
        } else if (value[i] == '"') {
          field += value[i++];
          break;
        } else {
          field += value[i++];
        }
      }
    }
    while (i < value.size() && !Blank(value[i])) field += value[i++];
    fields.push_back(field);
  }
  if (fields.size() >= 2) {
    for (char& c : fields.back()) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::string joined;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) joined += ' ';
    joined += fields[f];
  }
  return joined;
}

// Cuts the field at its first NUL, trims blanks and lowers ASCII letters only, so names with other
// letters must agree in the case of those.
std::string ReferencePersonName(const std::string& field) {
  std::string name = field.substr(0, field.find('\0'));
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  name = name.substr(first, name.find_last_not_of(" \t") + 1 - first);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Accepts "Re:", "RE^2:" and "re[3]:" after leading spaces, but not "Re^:", "Re[4:" or "Re :".
bool ReferenceReplyPrefix(const std::string& subject) {
  const std::string s = subject.substr(0, 72);
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos || i + 2 > s.size()) return false;
  if ((s[i] != 'R' && s[i] != 'r') || (s[i + 1] != 'E' && s[i + 1] != 'e')) {
    return false;
  }
  i += 2;
  // Moves the shared i past a run of digits and reports whether there was at least one.
  auto digits = [&] {
    const std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > first;
  };
  if (i < s.size() && s[i] == '^') {
    ++i;
    if (!digits()) return false;
  } else if (i < s.size() && s[i] == '[') {
    ++i;
    if (!digits() || i >= s.size() || s[i] != ']') return false;
    ++i;
  }
  return i < s.size() && s[i] == ':';
}

// The order of the input matters: ties go to the first or the nearest message by position. A
// parent by REPLY may come later in the list than its reply; one found by quotes or subject is
// always earlier.
std::vector<long> ReferenceTreeParents(
    const std::vector<TreeRuleMessage>& messages) {
  const long n = static_cast<long>(messages.size());
  std::vector<long> parent(messages.size(), -1);
  // Parents by REPLY: the first message carrying the MSGID named.
  std::map<std::string, long> first_with;
  for (long j = 0; j < n; ++j) {
    // emplace keeps the first message when several carry the same MSGID.
    if (!messages[j].msgid.empty()) first_with.emplace(messages[j].msgid, j);
  }
  std::vector<bool> names_nothing(messages.size(), false);
  for (long i = 0; i < n; ++i) {
    if (messages[i].reply.empty()) continue;
    const auto found = first_with.find(messages[i].reply);
    if (found != first_with.end()) {
      parent[i] = found->second;
    } else {
      names_nothing[i] = true;
    }
  }
  // Circles: a walk up from each message that comes back to it; cut each
  // circle at its earliest message.
  for (long i = 0; i < n; ++i) {
    long x = parent[i];
    // The step limit ends the walk for a message that hangs off a circle without being on it,
    // which would never come back to i.
    for (long steps = 0; x != -1 && x != i && steps < n; ++steps) {
      x = parent[x];
    }
    if (x != i) continue;
    // With 2 replying to 5, 5 to 3 and 3 to 2, message 2 loses its parent and leaves the chain 2,
    // 3, 5. A message replying to itself is a circle of one and is cut the same way.
    long lowest = i;
    for (long y = parent[i]; y != i; y = parent[y]) lowest = std::min(lowest, y);
    parent[lowest] = -1;
  }
  // Counts x itself as a descent, so a message cannot become its own parent. The walk ends because
  // circles were cut above and each parent given later has passed this test.
  auto descends_from = [&](long x, long root) {
    for (; x != -1; x = parent[x]) {
      if (x == root) return true;
    }
    return false;
  };
  auto initials_named = [&](const ReferenceQuotes& q, long x) {
    for (const std::string& i : ReferenceInitials(messages[x].author)) {
      if (std::find(q.prefixes.begin(), q.prefixes.end(), i) !=
          q.prefixes.end()) {
        return true;
      }
    }
    return false;
  };
  auto text_shared = [&](const ReferenceQuotes& q, long x) {
    // Without this, no shingles at all would pass the test below as 0 >= 0.
    if (q.shingles.empty()) return false;
    const std::set<std::string> own = ReferenceOwnShingles(messages[x].text);
    std::size_t found = 0;
    for (const std::string& s : q.shingles) found += own.count(s);
    // At least a tenth of the quoted shingles must occur in x's own text: one is enough for 10,
    // but 11 need two.
    return found * 10 >= q.shingles.size();
  };
  // What the quotes say, for a message with no parent by REPLY.
  auto quoted_parent = [&](long i, const std::vector<long>& same_key) -> long {
    const TreeRuleMessage& m = messages[i];
    const ReferenceQuotes q = ReadReferenceQuotes(m.text);
    if (!q.has_quote) return -1;
    long best = -1;
    int best_score = 0;
    int seen = 0;
    // Nearest first. Only candidates that do not descend from i use up the limit of 32, and an
    // empty key rules out all of them.
    for (auto j = same_key.rbegin(); j != same_key.rend() && seen < 32; ++j) {
      if (m.key.empty() || descends_from(*j, i)) continue;
      ++seen;
      const TreeRuleMessage& c = messages[*j];
      const bool h = c.written >= 0 &&
                     std::find(q.header_times.begin(), q.header_times.end(),
                               c.written) != q.header_times.end();
      const bool t = text_shared(q, *j);
      const bool in = initials_named(q, *j);
      const bool d = c.from == m.to && c.to == m.from;
      const bool a = c.from == m.to;
      // Each weight exceeds the sum of the weaker ones, so a stronger sign always wins. Names
      // alone reach at most 3 and fail the threshold of 4 below; initials with a matching author
      // give 5. On equal scores the nearer candidate stays.
      const int score = h * 16 + t * 8 + in * 4 + d * 2 + a;
      if (score > best_score) {
        best = *j;
        best_score = score;
      }
    }
    if (best_score >= 4) return best;
    if (q.prefixes.empty()) return -1;
    // No candidate with the same key convinced, so the 50 messages before i are tried whatever
    // their subject. To make up for that, both the initials and the shared text must agree.
    for (long y = i - 1; y >= 0 && y >= i - 50; --y) {
      if (!descends_from(y, i) && initials_named(q, y) && text_shared(q, y)) {
        return y;
      }
    }
    return -1;
  };
  // Then the quotes and the subject fallback, in order, for the messages
  // that ask for them: the earlier messages of the same key that do not
  // descend from it, nearest first, scanned once for each preference.
  std::map<std::string, std::vector<long>> earlier;
  for (long i = 0; i < n; ++i) {
    const TreeRuleMessage& m = messages[i];
    std::vector<long>& same_key = earlier[m.key];
    // A message whose REPLY named a message but was cut out of a circle does not ask its quotes;
    // with a reply prefix it can still use the subject below.
    if (parent[i] == -1 && (m.reply.empty() || names_nothing[i])) {
      parent[i] = quoted_parent(i, same_key);
    }
    const bool asks = m.reply_prefix || names_nothing[i];
    if (parent[i] == -1 && asks && !m.key.empty()) {
      // Pass 0 wants a candidate from m's addressee written to m's author, pass 1 only one from
      // the addressee, and pass 2 takes anyone.
      for (int preference = 0; preference < 3 && parent[i] == -1;
           ++preference) {
        for (auto j = same_key.rbegin(); j != same_key.rend(); ++j) {
          const TreeRuleMessage& c = messages[*j];
          if (preference < 2 && c.from != m.to) continue;
          if (preference == 0 && c.to != m.from) continue;
          if (!descends_from(*j, i)) {
            parent[i] = *j;
            break;
          }
        }
      }
    }
    // Added last, and whether or not it found a parent, so same_key holds just the messages before
    // i while i is being decided.
    same_key.push_back(i);
  }
  return parent;
}

bool ExpectedTreeData(const std::string& before, const std::string& index,
                      std::size_t link_length, bool fold_russian,
                      std::string* expected, std::string* error) {
  constexpr std::size_t kSubject = sq::kFrameHeaderSize + sq::kMsgSubject;
  constexpr std::size_t kReplyTo = sq::kFrameHeaderSize + sq::kMsgReplyTo;
  constexpr std::size_t kReplies = sq::kFrameHeaderSize + sq::kMsgReplies;

  const std::uint32_t n = before.size() < 12 ? 0 : Get32(before, 8);
  *expected = before;
  // Read as a signed number, so a count with the top bit set is treated like an empty area: the
  // copy stays unchanged and the call succeeds.
  if (static_cast<std::int32_t>(n) <= 0) return true;
  if (index.size() / sq::kIndexRecordSize < n) {
    *error = "short index";
    return false;
  }
  struct Entry {
    std::uint32_t umsgid, offset;
  };
  std::vector<Entry> order;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t at = std::size_t{i} * sq::kIndexRecordSize;
    const Entry e = {Get32(index, at + sq::kIndexUmsgid),
                     Get32(index, at + sq::kIndexOffset)};
    // Covers the frame up to the first reply slot, so the reads and the ReplyTo write below stay
    // inside the data. The later slots are checked one by one when they are written.
    if (std::uint64_t{e.offset} + kReplies + 4 > before.size()) {
      *error = "frame outside the data file";
      return false;
    }
    order.push_back(e);
  }
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    return a.umsgid != b.umsgid ? a.umsgid < b.umsgid : a.offset < b.offset;
  });
  std::vector<TreeRuleMessage> messages(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string msgid, reply;
    ReferenceFrameKludges(before, order[i].offset, &msgid, &reply);
    messages[i].msgid = ReferenceKludgeValue(msgid);
    messages[i].reply = ReferenceKludgeValue(reply);
    const std::string subject =
        before.substr(order[i].offset + kSubject, sq::kSubjectSize);
    messages[i].key = ReferenceSubjectKey(subject, link_length, fold_russian);
    messages[i].reply_prefix = ReferenceReplyPrefix(subject);
    messages[i].from = ReferencePersonName(before.substr(
        order[i].offset + sq::kFrameHeaderSize + sq::kMsgFrom, sq::kNameSize));
    messages[i].to = ReferencePersonName(before.substr(
        order[i].offset + sq::kFrameHeaderSize + sq::kMsgTo, sq::kNameSize));
    messages[i].author = before.substr(
        order[i].offset + sq::kFrameHeaderSize + sq::kMsgFrom, sq::kNameSize);
    ReferenceFrameText(before, order[i].offset, &messages[i]);
  }
  const std::vector<long> parent = ReferenceTreeParents(messages);
  std::vector<std::vector<std::uint32_t>> children(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (parent[i] >= 0) children[parent[i]].push_back(order[i].umsgid);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t offset = order[i].offset;
    // Links are written for every message, with 0 for a missing parent and for unused slots, so
    // old links do not survive. Children beyond the last slot are left out.
    sq::Put32(expected, offset + kReplyTo,
              parent[i] < 0 ? 0 : order[parent[i]].umsgid);
    for (std::size_t s = 0; s < sq::kReplyCount; ++s) {
      const std::size_t at = offset + kReplies + 4 * s;
      // The last frame may end within its reply list; slots outside the file are not written, so
      // the size stays the same.
      if (at + 4 > before.size()) break;
      sq::Put32(expected, at, s < children[i].size() ? children[i][s] : 0);
    }
  }
  return true;
}

void ExpectedTreeMsgFiles(const std::map<std::string, std::string>& before,
                          std::size_t link_length, bool fold_russian,
                          std::map<std::string, std::string>* expected) {
  *expected = before;
  MsgArea area;
  DecodeMsgArea(before, &area);
  std::vector<const MsgAreaMessage*> order;  // number order
  for (const MsgAreaMessage& m : area.messages) {
    // Files with a bad header take no part and stay unchanged in *expected. The pointers lead into
    // area.messages, which must not change while they are in use.
    if (m.header_ok) order.push_back(&m);
  }
  const std::size_t n = order.size();
  std::vector<TreeRuleMessage> messages(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MsgAreaMessage& m = *order[i];
    messages[i].msgid = m.has_msgid ? ReferenceKludgeValue(m.msgid) : "";
    messages[i].reply = m.has_reply ? ReferenceKludgeValue(m.reply) : "";
    const std::string& bytes = before.at(m.name);
    const std::string subject =
        bytes.substr(dotmsg::kSubject, dotmsg::kSubjectSize);
    messages[i].key = ReferenceSubjectKey(subject, link_length, fold_russian);
    messages[i].reply_prefix = ReferenceReplyPrefix(subject);
    messages[i].from =
        ReferencePersonName(bytes.substr(dotmsg::kFrom, dotmsg::kNameSize));
    messages[i].to =
        ReferencePersonName(bytes.substr(dotmsg::kTo, dotmsg::kNameSize));
    messages[i].author = bytes.substr(dotmsg::kFrom, dotmsg::kNameSize);
    messages[i].text = bytes.substr(dotmsg::kHeaderSize);
    // The time is the first clock time of the 20-byte date text.
    const std::string date = bytes.substr(dotmsg::kDate, dotmsg::kDateSize);
    const std::string date_text = date.substr(0, date.find('\0'));
    for (std::size_t k = 0; k < date_text.size(); ++k) {
      // Starting inside a run of digits is not allowed; otherwise "13:27" could also be tried as
      // "3:27".
      if (k > 0 && date_text[k - 1] >= '0' && date_text[k - 1] <= '9') continue;
      const int t = ReferenceClockTime(date_text.substr(k));
      if (t >= 0) {
        messages[i].written = t;
        break;
      }
    }
  }
  const std::vector<long> parent = ReferenceTreeParents(messages);
  std::vector<std::uint32_t> first_child(n, 0);
  // Runs downwards so that the lowest child writes last: with children at 3 and 7, 7 is stored
  // first and 3 replaces it.
  for (std::size_t i = n; i-- > 0;) {
    if (parent[i] >= 0) first_child[parent[i]] = order[i]->number;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::string& bytes = (*expected)[order[i]->name];
    auto* header = reinterpret_cast<std::uint8_t*>(&bytes[0]);
    // Both fields are set in each decoded file, to 0 where there is no parent or child, which
    // clears old links.
    dotmsg::Put16(header + dotmsg::kReplyTo,
                  static_cast<std::uint16_t>(
                      parent[i] < 0 ? 0 : order[parent[i]]->number));
    dotmsg::Put16(header + dotmsg::kNextReply,
                  static_cast<std::uint16_t>(first_child[i]));
  }
}

}  // namespace skeindo
