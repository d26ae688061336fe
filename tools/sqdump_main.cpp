// sqdump: shows the messages and threads of Squish, JAM and *.MSG areas.
// See kUsage.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "linking/subject_key.h"
#include "tools/jam_reader.h"
#include "tools/manifest.h"
#include "tools/msg_reader.h"
#include "tools/squish_reader.h"
#include "tools/squish_writer.h"
#include "tools/thread_view.h"

namespace {

using skeindo::AreaMessage;
using skeindo::JamArea;
using skeindo::JamAreaMessage;
using skeindo::MsgArea;
using skeindo::MsgAreaMessage;
using skeindo::SquishArea;

// Reads message areas in three formats and prints them as tables, tab-separated lines, thread
// views, totals, a manifest or a list of structural problems. The argument loop in main settles a
// name and a format for each BASE; a second loop then reads the areas one by one with the matching
// reader. Tables and checks use the format's own structures. For threads, totals and manifests a
// JAM or *.MSG area is first converted to a SquishArea, so the same code serves all three formats.
// An area that cannot be read sets the exit status but does not stop the ones after it.
const char kUsage[] =
    "usage: sqdump [options] BASE...\n"
    "Shows the Squish area BASE.SQD / BASE.SQI (or BASE.sqd / BASE.sqi; a BASE\n"
    "ending in one of these is taken without it), one message per line in\n"
    "message order: number, umsgid, frame offset, ReplyTo, FirstReply and\n"
    "subject. Subject bytes\n"
    "outside printable ASCII appear as \\xHH.\n"
    "  -t, --threads    the threads as the ReplyTo links make them, indented,\n"
    "                   with the area's totals; * marks messages whose links\n"
    "                   differ from the subject chains\n"
    "  -S, --summary    only the totals: messages, chains, longest chain,\n"
    "                   messages whose links differ from the subject chains\n"
    "  -T, --tsv        tab-separated lines for scripts (subject escaped as\n"
    "                   in sqgen manifests). Alone: number umsgid offset\n"
    "                   reply-to first-reply subject. With -t: base chain "
    "depth\n"
    "                   number umsgid reply-to first-reply subject-reply-to\n"
    "                   subject-first-reply subject. With -S: base messages\n"
    "                   chains longest differing bad-frames\n"
    "  -M, --reply-trees  with -t and -S, * and the count of differing links\n"
    "                   follow the reply trees of skeindo -m (ReplyTo and\n"
    "                   all nine Replies slots) instead of the subject chains\n"
    "  -K, --kludges    the table and its -T lines end with the MSGID and\n"
    "                   REPLY values (escaped; empty when absent)\n"
    "  -s N, --length=N compare N characters of the subjects (default 15, as\n"
    "                   skeindo -c does)\n"
    "  -H, --husky      compare whole subjects (72 characters), as skeindo\n"
    "                   --fidoconfig does: the check of an area linked on a\n"
    "                   husky node\n"
    "  -p, --russian    Cyrillic er and u count as Latin p and y\n"
    "  -m, --manifest   the messages as an sqgen manifest\n"
    "  -c, --check      check the area's structure; one line per problem\n"
    "  -h, --help       this text\n"
    "Several BASEs may be given with -t and -S. Messages whose frame is\n"
    "outside the data file or has a bad frame id are shown as \"(bad "
    "frame)\".\n"
    "\n"
    "JAM areas: a BASE ending in .JHR, .JDT, .JDX or .JLR (either case), or\n"
    "one without a Squish data file whose BASE.JHR or BASE.jhr exists, is\n"
    "read as a JAM area. Its table shows number, header offset, ReplyTo,\n"
    "Reply1st, ReplyNext and subject (\"(deleted)\" for a message deleted\n"
    "by its attribute or index record, \"(bad header)\" for a header\n"
    "outside the file, unsigned or with subfields past its end); -T gives\n"
    "the same columns. The thread view leaves deleted messages out, shows\n"
    "message numbers in place of umsgids and counts a ReplyNext other than 0\n"
    "as a difference from the subject chains (with -M: when it is not the\n"
    "next reply to the same parent); -m writes the number as the umsgid\n"
    "column; -K shows the MSGID and REPLY subfields as they stand.\n"
    "\n"
    "*.MSG areas: a BASE that is a folder holding files N.MSG (either case)\n"
    "is read as a *.MSG area. Its table shows number, replyTo, nextReply,\n"
    "attribute and subject (\"(short file)\" for a file shorter than the\n"
    "190-byte header), a first line for the high-water mark when the\n"
    "lowest-numbered file is one, and a last line for each file left out of the area (a name that is\n"
    "no message number, a number past 65535); -T gives the same columns\n"
    "without those lines. The thread view leaves short files and the\n"
    "high-water mark out, shows numbers in place of umsgids and takes\n"
    "nextReply as the first reply (with -M: the first reply of the reply\n"
    "trees, the format having one slot); -m writes the number as the umsgid\n"
    "column; -K shows the first MSGID and REPLY kludges of the text.\n"
    "\n"
    "Exit status: 0 shown (with -c: area valid), 1 files unreadable (with -c:\n"
    "problems found), 2 usage error.\n"
    "\n"
    "JAM(mbp) - Copyright 1993 Joaquim Homrighausen, Andrew Milner, Mats Birch,\n"
    "Mats Wallin. ALL RIGHTS RESERVED.\n";

// Returns the usage-error status so that main can end with "return Usage(...)". The text goes to
// stderr and keeps redirected output free of it; -h prints the same text to stdout instead. A null
// why leaves out the reason line.
int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "sqdump: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// Gives the subject column of a Squish row. Raw subject bytes could hold a tab or control
// character that breaks a row, so they are escaped; a bad frame gets a fixed mark and the row
// keeps all its columns.
std::string Shown(const AreaMessage& m) {
  return m.frame_ok ? skeindo::EscapeBytes(m.subject) : "(bad frame)";
}

void PrintTable(const SquishArea& area, bool kludges) {
  std::printf("%7s %10s %10s %10s %10s  %s\n", "msg", "umsgid", "offset",
              "replyto", "firstreply", "subject");
  for (const AreaMessage& m : area.messages) {
    // Shown returns a temporary string that lives until the end of this whole statement, so the
    // pointer from c_str() is valid while printf runs. Keeping that pointer for later would leave
    // it dangling.
    std::printf("%7u %10u 0x%08X %10u %10u  %s\n", m.number, m.umsgid,
                m.frame_offset, m.reply_to, m.first_reply, Shown(m).c_str());
    if (kludges && (!m.msgid.empty() || !m.reply.empty())) {
      std::printf("%41s  MSGID: %s  REPLY: %s\n", "",
                  skeindo::EscapeBytes(m.msgid).c_str(),
                  skeindo::EscapeBytes(m.reply).c_str());
    }
  }
}

void PrintTsv(const SquishArea& area, bool kludges) {
  for (const AreaMessage& m : area.messages) {
    std::printf("%u\t%u\t%u\t%u\t%u\t%s", m.number, m.umsgid, m.frame_offset,
                m.reply_to, m.first_reply, Shown(m).c_str());
    // Both values are written even when empty, so with -K each line has the same eight fields: six
    // from above and two here.
    if (kludges) {
      std::printf("\t%s\t%s", skeindo::EscapeBytes(m.msgid).c_str(),
                  skeindo::EscapeBytes(m.reply).c_str());
    }
    std::printf("\n");
  }
}

std::string Shown(const JamAreaMessage& m) {
  // The order of the tests decides the mark. A message deleted through its index record shows as
  // deleted even when header_ok is false, and Live() is asked only once the header is known to be
  // good.
  if (m.deleted_record) return "(deleted)";
  if (!m.header_ok) return "(bad header)";
  if (!m.Live()) return "(deleted)";
  return skeindo::EscapeBytes(m.subject);
}

void PrintJamTable(const JamArea& area, bool kludges) {
  std::printf("%7s %10s %10s %10s %10s  %s\n", "msg", "offset", "replyto",
              "reply1st", "replynext", "subject");
  for (const JamAreaMessage& m : area.messages) {
    std::printf("%7u 0x%08X %10u %10u %10u  %s\n", m.number, m.header_offset,
                m.reply_to, m.reply_1st, m.reply_next, Shown(m).c_str());
    if (kludges && m.header_ok && (m.has_msgid || m.has_reply)) {
      std::printf("%41s  MSGID: %s  REPLY: %s\n", "",
                  skeindo::EscapeBytes(m.msgid).c_str(),
                  skeindo::EscapeBytes(m.reply).c_str());
    }
  }
}

void PrintJamTsv(const JamArea& area, bool kludges) {
  for (const JamAreaMessage& m : area.messages) {
    std::printf("%u\t%u\t%u\t%u\t%u\t%s", m.number, m.header_offset,
                m.reply_to, m.reply_1st, m.reply_next, Shown(m).c_str());
    if (kludges) {
      std::printf("\t%s\t%s", skeindo::EscapeBytes(m.msgid).c_str(),
                  skeindo::EscapeBytes(m.reply).c_str());
    }
    std::printf("\n");
  }
}

// A kludge value of a *.MSG text without the blanks around it.
std::string Trimmed(const std::string& value) {
  // For "  ab " first is 2 and the last non-blank is at 3, so the length is 3 + 1 - 2 = 2 and "ab"
  // remains.
  const std::size_t first = value.find_first_not_of(" \t");
  // An empty or all-blank value has no first non-blank. Without this return, substr would get npos
  // as its start and throw std::out_of_range.
  if (first == std::string::npos) return "";
  return value.substr(first, value.find_last_not_of(" \t") + 1 - first);
}

std::string Shown(const MsgAreaMessage& m) {
  return m.header_ok ? skeindo::EscapeBytes(m.subject) : "(short file)";
}

void PrintMsgTable(const MsgArea& area, bool kludges) {
  if (area.has_high_water_mark) {
    std::printf("high-water mark (%s): %u\n", area.high_water_name.c_str(),
                area.high_water);
  }
  std::printf("%7s %10s %10s %6s  %s\n", "msg", "replyto", "nextreply", "attr",
              "subject");
  for (const MsgAreaMessage& m : area.messages) {
    std::printf("%7u %10u %10u 0x%04X  %s\n", m.number, m.reply_to,
                m.next_reply, m.attribute, Shown(m).c_str());
    if (kludges && (m.has_msgid || m.has_reply)) {
      std::printf("%37s  MSGID: %s  REPLY: %s\n", "",
                  skeindo::EscapeBytes(Trimmed(m.msgid)).c_str(),
                  skeindo::EscapeBytes(Trimmed(m.reply)).c_str());
    }
  }
  for (const std::string& line : area.left_out) {
    std::printf("left out: %s\n", line.c_str());
  }
}

void PrintMsgTsv(const MsgArea& area, bool kludges) {
  for (const MsgAreaMessage& m : area.messages) {
    std::printf("%u\t%u\t%u\t%u\t%s", m.number, m.reply_to, m.next_reply,
                m.attribute, Shown(m).c_str());
    if (kludges) {
      std::printf("\t%s\t%s", skeindo::EscapeBytes(Trimmed(m.msgid)).c_str(),
                  skeindo::EscapeBytes(Trimmed(m.reply)).c_str());
    }
    std::printf("\n");
  }
}

// Rebuilds the list in the form sqgen reads with -m. There an empty msgid column asks for the
// default value and a dash for none. So a MSGID equal to the default is left unset, and a message
// without one sets omit_msgid, or it would gain the default when read back. JAM and *.MSG areas
// arrive here already converted.
void PrintManifest(const SquishArea& area) {
  std::vector<skeindo::SquishMessage> messages;
  for (const AreaMessage& m : area.messages) {
    skeindo::SquishMessage s;
    s.umsgid = m.umsgid;
    s.subject = m.subject;
    s.reply_to = m.reply_to;
    s.first_reply = m.first_reply;
    if (m.msgid.empty()) {
      s.omit_msgid = true;
    } else if (m.msgid != skeindo::DefaultMsgid(m.umsgid)) {
      s.msgid = m.msgid;
    }
    s.reply = m.reply;
    messages.push_back(s);
  }
  skeindo::WriteManifest(std::cout, messages);
}

// A husky configuration has no link length: skeindo --fidoconfig compares
// the whole subject field.
constexpr unsigned kWholeSubject = 72;

// The link length as the linker finalises it: 0 or less is 15, more than 72
// is 72.
bool ParseLength(const std::string& text, unsigned* length) {
  // Empty text needs its own test: strtoll would leave end at the terminating NUL and the text
  // would pass as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // A number too large for long long comes back as the nearest limit, so the range test below
  // still works: 0 and -5 give 15, 20 stays 20, and 100 or a number of thirty digits gives 72. The
  // range is settled before the cast to unsigned, which could otherwise change the value.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  *length = value <= 0 ? 15u
            : value > skeindo::kMaxLinkLength
                ? static_cast<unsigned>(skeindo::kMaxLinkLength)
                : static_cast<unsigned>(value);
  return true;
}

// Strips a Squish extension written all in capitals or all in small letters; a mixed one such as
// ".Sqd" stays in the name. A bare ".SQD" is kept too, so the base does not become empty.
// BaseOfArgument compares the result with arg to learn whether an extension was given.
std::string BaseOf(const std::string& arg) {
  const std::size_t n = arg.size();
  if (n > 4 && (arg.compare(n - 4, 4, ".SQD") == 0 ||
                arg.compare(n - 4, 4, ".SQI") == 0 ||
                arg.compare(n - 4, 4, ".sqd") == 0 ||
                arg.compare(n - 4, 4, ".sqi") == 0)) {
    return arg.substr(0, n - 4);
  }
  return arg;
}

// Whether arg ends in a JAM file extension, in either case.
bool HasJamExtension(const std::string& arg) {
  // The size test protects the index: with fewer than four characters, size() - 4 would wrap round
  // to a huge value. It also keeps a bare ".JHR" from leaving an empty base.
  if (arg.size() <= 4 || arg[arg.size() - 4] != '.') return false;
  std::string ext = arg.substr(arg.size() - 3);
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ext == "JHR" || ext == "JDT" || ext == "JDX" || ext == "JLR";
}

bool FileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// One BASE argument with its format settled. At most one flag is set; with both false the area is
// read as Squish.
struct Base {
  std::string name;
  bool jam = false;
  bool msg = false;
};

// An explicit JAM extension decides at once, then a folder of message files, then a Squish
// extension, which leaves jam false because base differs from arg. For a bare name the files on
// disk decide, and Squish wins over JAM: with NET.SQD and NET.JHR side by side, NET means the
// Squish area and NET.JHR the JAM area.
Base BaseOfArgument(const std::string& arg) {
  if (HasJamExtension(arg)) return {arg.substr(0, arg.size() - 4), true};
  if (skeindo::MsgAreaExists(arg)) return {arg, false, true};
  const std::string base = BaseOf(arg);
  const bool jam = base == arg && !FileExists(base + ".SQD") &&
                   !FileExists(base + ".sqd") &&
                   skeindo::JamAreaExists(base);
  return {base, jam};
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode {
    kTable,
    kThreads,
    kSummary,
    kManifest,
    kCheck
  } mode = Mode::kTable;
  bool tsv = false;
  bool fold_russian = false;
  bool reply_trees = false;
  bool kludges = false;
  unsigned link_length = 15;
  std::vector<Base> bases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-t" || arg == "--threads") {
      mode = Mode::kThreads;
    } else if (arg == "-S" || arg == "--summary") {
      mode = Mode::kSummary;
    } else if (arg == "-T" || arg == "--tsv") {
      tsv = true;
    } else if (arg == "-p" || arg == "--russian") {
      fold_russian = true;
    } else if (arg == "-M" || arg == "--reply-trees") {
      reply_trees = true;
    } else if (arg == "-K" || arg == "--kludges") {
      kludges = true;
    } else if (arg == "-H" || arg == "--husky") {
      link_length = kWholeSubject;
    } else if (arg.compare(0, 2, "-s") == 0 ||
               arg.compare(0, 9, "--length=") == 0) {
      // "-s20" and "--length=20" carry the number after 2 or 9 characters, and the second
      // character tells the spellings apart. A lone "-s" takes the next argument and moves i past
      // it; at the end of the command line the value is empty, which ParseLength refuses.
      std::string value = arg[1] == 's' ? arg.substr(2) : arg.substr(9);
      if (arg == "-s") value = i + 1 < argc ? argv[++i] : "";
      if (!ParseLength(value, &link_length)) return Usage("bad link length");
    } else if (arg == "-m" || arg == "--manifest") {
      mode = Mode::kManifest;
    } else if (arg == "-c" || arg == "--check") {
      mode = Mode::kCheck;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else {
      bases.push_back(BaseOfArgument(arg));
    }
  }
  if (bases.empty()) return Usage("no BASE given");
  // The check branches below return 1 from inside the loop once they have listed the problems.
  // That skips no area only because this test holds check mode to a single BASE.
  if (bases.size() > 1 && mode != Mode::kThreads && mode != Mode::kSummary) {
    return Usage("more than one BASE given");
  }

  int status = 0;
  for (std::size_t b = 0; b < bases.size(); ++b) {
    const std::string& base = bases[b].name;
    SquishArea area;
    JamArea jam;
    MsgArea msg;
    std::string error;
    const bool read = bases[b].msg   ? skeindo::ReadMsgArea(base, &msg, &error)
                      : bases[b].jam ? skeindo::ReadJamArea(base, &jam, &error)
                                     : skeindo::ReadSquishArea(base, &area, &error);
    if (!read) {
      // Sends out what earlier areas printed, so the error message follows it when stdout and
      // stderr go to the same place.
      std::fflush(stdout);
      std::fprintf(stderr, "sqdump: %s\n", error.c_str());
      status = 1;
      continue;
    }
    if (bases[b].jam) {
      if (mode == Mode::kTable) {
        if (tsv) {
          PrintJamTsv(jam, kludges);
        } else {
          PrintJamTable(jam, kludges);
        }
        continue;
      }
      if (mode == Mode::kCheck) {
        const std::vector<std::string> problems = skeindo::CheckJamArea(jam);
        for (const std::string& p : problems) std::printf("%s\n", p.c_str());
        if (!problems.empty()) return 1;
        std::printf("%s: %u messages, valid\n", base.c_str(), jam.active);
        continue;
      }
      // From here on the JAM area is treated as a Squish one. Table and check have already ended
      // their turn above, so a new mode that needs JAM's own fields must be handled before this
      // conversion.
      area = skeindo::JamAsSquishArea(jam);
    }
    if (bases[b].msg) {
      if (mode == Mode::kTable) {
        if (tsv) {
          PrintMsgTsv(msg, kludges);
        } else {
          PrintMsgTable(msg, kludges);
        }
        continue;
      }
      if (mode == Mode::kCheck) {
        const std::vector<std::string> problems = skeindo::CheckMsgArea(msg);
        for (const std::string& p : problems) std::printf("%s\n", p.c_str());
        if (!problems.empty()) return 1;
        std::printf("%s: %lu messages, valid\n", base.c_str(),
                    static_cast<unsigned long>(msg.messages.size()));
        continue;
      }
      area = skeindo::MsgAsSquishArea(msg);
    }
    // Only Squish areas reach the kTable and kCheck cases; the other formats have dealt with those
    // modes above.
    switch (mode) {
      case Mode::kTable:
        if (tsv) {
          PrintTsv(area, kludges);
        } else {
          PrintTable(area, kludges);
        }
        break;
      case Mode::kThreads: {
        const skeindo::ThreadView view = skeindo::BuildThreadView(
            area, link_length, fold_russian, reply_trees);
        if (tsv) {
          // The Format functions are called without a namespace: the compiler finds them through
          // the skeindo types of their arguments.
          std::fputs(FormatThreadTsv(base, area, view).c_str(), stdout);
        } else {
          // The blank line goes by the position of the argument, so the first BASE gets none even
          // if later ones fail.
          if (b != 0) std::fputs("\n", stdout);
          std::fputs(FormatThreadView(base, area, view).c_str(), stdout);
        }
        break;
      }
      case Mode::kSummary: {
        const skeindo::ThreadView view = skeindo::BuildThreadView(
            area, link_length, fold_russian, reply_trees);
        const std::string line =
            tsv ? FormatTotalsTsv(base, view.totals)
                : base + ": " + FormatTotals(view.totals) + "\n";
        std::fputs(line.c_str(), stdout);
        break;
      }
      case Mode::kManifest:
        PrintManifest(area);
        break;
      case Mode::kCheck: {
        const std::vector<std::string> problems =
            skeindo::CheckSquishArea(area);
        for (const std::string& p : problems) std::printf("%s\n", p.c_str());
        if (!problems.empty()) return 1;
        std::printf("%s: %d messages, valid\n", base.c_str(),
                    area.message_count);
        break;
      }
    }
  }
  // 0 when all areas were read, 1 when at least one was not.
  return status;
}
