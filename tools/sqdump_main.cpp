// sqdump: shows the messages and reply chains of a Squish area. See kUsage.
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/manifest.h"
#include "tools/squish_reader.h"
#include "tools/squish_writer.h"

namespace {

using skeindo::AreaMessage;
using skeindo::SquishArea;

const char kUsage[] =
    "usage: sqdump [options] BASE\n"
    "Shows the Squish area BASE.SQD / BASE.SQI, one message per line in\n"
    "message order: number, umsgid, frame offset, ReplyTo, FirstReply and\n"
    "subject. Subject bytes outside printable ASCII appear as \\xHH.\n"
    "  -t, --threads    the reply chains as an indented thread view: each chain\n"
    "                   starts at a message whose ReplyTo names no message of\n"
    "                   the area and follows the FirstReply links\n"
    "  -T, --tsv        tab-separated lines for scripts:\n"
    "                   number umsgid offset reply-to first-reply subject\n"
    "                   (subject escaped as in sqgen manifests)\n"
    "  -m, --manifest   the messages as an sqgen manifest\n"
    "  -c, --check      check the area's structure; one line per problem\n"
    "  -h, --help       this text\n"
    "Messages whose frame is outside the data file or has a bad frame id are\n"
    "shown as \"(bad frame)\".\n"
    "\n"
    "Exit status: 0 shown (with -c: area valid), 1 files unreadable (with -c:\n"
    "problems found), 2 usage error.\n";

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "sqdump: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

std::string Shown(const AreaMessage& m) {
  return m.frame_ok ? skeindo::EscapeBytes(m.subject) : "(bad frame)";
}

void PrintTable(const SquishArea& area) {
  std::printf("%7s %10s %10s %10s %10s  %s\n", "msg", "umsgid", "offset",
              "replyto", "firstreply", "subject");
  for (const AreaMessage& m : area.messages) {
    std::printf("%7u %10u 0x%08X %10u %10u  %s\n", m.number, m.umsgid,
                m.frame_offset, m.reply_to, m.first_reply, Shown(m).c_str());
  }
}

void PrintTsv(const SquishArea& area) {
  for (const AreaMessage& m : area.messages) {
    std::printf("%u\t%u\t%u\t%u\t%u\t%s\n", m.number, m.umsgid,
                m.frame_offset, m.reply_to, m.first_reply, Shown(m).c_str());
  }
}

void PrintManifest(const SquishArea& area) {
  std::vector<skeindo::SquishMessage> messages;
  for (const AreaMessage& m : area.messages) {
    skeindo::SquishMessage s;
    s.umsgid = m.umsgid;
    s.subject = m.subject;
    s.reply_to = m.reply_to;
    s.first_reply = m.first_reply;
    messages.push_back(s);
  }
  skeindo::WriteManifest(std::cout, messages);
}

void PrintThreads(const SquishArea& area) {
  std::map<std::uint32_t, const AreaMessage*> by_umsgid;
  for (const AreaMessage& m : area.messages) by_umsgid.emplace(m.umsgid, &m);
  std::set<const AreaMessage*> shown;
  auto show_chain = [&](const AreaMessage* m) {
    for (int depth = 0; m != nullptr && shown.insert(m).second; ++depth) {
      const int indent = depth < 20 ? depth : 20;
      std::printf("%*s#%u [%u] %s\n", 2 * indent, "", m->number, m->umsgid,
                  Shown(*m).c_str());
      auto next = by_umsgid.find(m->first_reply);
      m = m->first_reply != 0 && next != by_umsgid.end() ? next->second
                                                          : nullptr;
    }
  };
  for (const AreaMessage& m : area.messages) {
    if (m.reply_to == 0 || by_umsgid.count(m.reply_to) == 0) show_chain(&m);
  }
  bool header = false;
  for (const AreaMessage& m : area.messages) {
    if (shown.count(&m) != 0) continue;
    if (!header) std::printf("(not reached from a chain start)\n");
    header = true;
    show_chain(&m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { kTable, kThreads, kTsv, kManifest, kCheck } mode =
      Mode::kTable;
  std::string base;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-t" || arg == "--threads") {
      mode = Mode::kThreads;
    } else if (arg == "-T" || arg == "--tsv") {
      mode = Mode::kTsv;
    } else if (arg == "-m" || arg == "--manifest") {
      mode = Mode::kManifest;
    } else if (arg == "-c" || arg == "--check") {
      mode = Mode::kCheck;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (!base.empty()) {
      return Usage("more than one BASE given");
    } else {
      base = arg;
    }
  }
  if (base.empty()) return Usage("no BASE given");

  SquishArea area;
  std::string error;
  if (!skeindo::ReadSquishArea(base, &area, &error)) {
    std::fprintf(stderr, "sqdump: %s\n", error.c_str());
    return 1;
  }
  switch (mode) {
    case Mode::kTable:
      PrintTable(area);
      break;
    case Mode::kThreads:
      PrintThreads(area);
      break;
    case Mode::kTsv:
      PrintTsv(area);
      break;
    case Mode::kManifest:
      PrintManifest(area);
      break;
    case Mode::kCheck: {
      const std::vector<std::string> problems = skeindo::CheckSquishArea(area);
      for (const std::string& p : problems) std::printf("%s\n", p.c_str());
      if (!problems.empty()) return 1;
      std::printf("%s: %d messages, valid\n", base.c_str(),
                  area.message_count);
      break;
    }
  }
  return 0;
}
