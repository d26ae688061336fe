// sqgen: writes a valid Squish, JAM or *.MSG area from a manifest or from
// random parameters. See kUsage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/jam_writer.h"
#include "tools/manifest.h"
#include "tools/msg_writer.h"
#include "tools/random_area.h"
#include "tools/squish_writer.h"

namespace {

// Writes a message area in Squish, JAM or *.MSG format, from a manifest or from messages made with
// a seed. main works in a fixed order: it parses the options, checks that they fit together, fills
// the message list and the layout, creates the folder, writes the area and last the optional
// manifest. The formats share the message list and the layout, and only JAM adds further random
// state to the messages before its writer runs. A failure is reported on stderr and ends the run,
// with status 2 for a bad command line and 1 for trouble after that.
const char kUsage[] =
    "usage: sqgen [options] BASE\n"
    "Writes a valid Squish area: BASE.SQD (data file) and BASE.SQI (index);\n"
    "with -F jam a JAM area: BASE.JHR (headers), BASE.JDT (texts), BASE.JDX\n"
    "(index) and an empty BASE.JLR (last-read); with -F msg a *.MSG area: the\n"
    "folder BASE with one file N.MSG per message.\n"
    "\n"
    "Messages from a manifest:\n"
    "  -m FILE, --manifest=FILE   read the messages from FILE (\"-\": standard\n"
    "      input). One message per line, fields separated by one tab:\n"
    "        umsgid<TAB>subject<TAB>reply-to<TAB>first-reply[<TAB>body-bytes\n"
    "          [<TAB>msgid<TAB>reply[<TAB>parent]]]\n"
    "      Numbers are decimal or 0x hexadecimal. In the subject \\xHH is the\n"
    "      byte HH and \\\\ a backslash; blanks count. Empty lines and lines\n"
    "      starting with # are skipped. Messages are numbered in line order.\n"
    "      msgid and reply are the MSGID and REPLY kludge values, escaped as\n"
    "      the subject: msgid empty gives \"2:5020/9999 <umsgid in hex>\" (the\n"
    "      default of every message), - none; reply empty gives none.\n"
    "      parent (read and written back, not used) is the message it was\n"
    "      written as a reply to: its number, 0 a new topic, - not in the area.\n"
    "Random messages (when no manifest is given):\n"
    "  -n N, --count=N        messages (default 100)\n"
    "  -s N, --seed=N         random seed (default 1); same seed, same area\n"
    "  -p N, --pool=N         distinct subjects before prefixes (default 20)\n"
    "  -r PCT, --replies=PCT  subjects with mixed Re:, Re^n:, Re[n]: prefixes\n"
    "                         (default 50)\n"
    "  -b PCT, --bogus=PCT    messages with stale or bogus links (default 10)\n"
    "  -o, --odd              add awkward subjects: blank runs, code page 866\n"
    "                         letters, broken prefixes, 72 bytes without NUL\n"
    "  -d, --distinct         pool subjects differ in their first 15 bytes\n"
    "  -t, --trees            REPLY kludges making reply trees: the --replies\n"
    "                         share answers a recent message (replies to\n"
    "                         replies), with edited subjects, missing\n"
    "                         originals, replies before their original,\n"
    "                         duplicate and missing MSGIDs; a few writers,\n"
    "                         each reply addressed to its original's author.\n"
    "                         Texts as echomail: most replies quote their\n"
    "                         original under a header with its time and\n"
    "                         writer, behind its writer's initials (some in\n"
    "                         code page 866 letters, some \">\" alone, some a\n"
    "                         level deeper); 40% of replies carry Re:; some\n"
    "                         new topics quote another thread; tear line,\n"
    "                         origin, SEEN-BY, PATH. --write-manifest records\n"
    "                         each message's true parent\n"
    "  -R PCT, --no-reply=PCT  with --trees: replies written without a REPLY\n"
    "                         kludge (default 25)\n"
    "  -B MIN-MAX, --body=MIN-MAX  message text lengths (default 0-200)\n"
    "Layout (either source):\n"
    "  -x, --shuffle          frames in random order in the data file\n"
    "  -g PCT, --gaps=PCT     frames preceded by a free frame (default 0)\n"
    "  -w FILE, --write-manifest=FILE  also write the messages as a manifest\n"
    "  -l, --lower-case       lower-case extensions (BASE.sqd, BASE.sqi; for\n"
    "                         JAM .jhr .jdt .jdx .jlr), as the husky tools\n"
    "                         name the files\n"
    "  -h, --help             this text\n"
    "Format:\n"
    "  -F FMT, --format=FMT   squish (default), jam or msg. The same options\n"
    "                         and seed give the same messages in every format;\n"
    "                         in a JAM area reply-to and first-reply are\n"
    "                         ReplyTo and Reply1st, kludges are subfields; in a\n"
    "                         *.MSG area they are replyTo and nextReply (low\n"
    "                         16 bits), kludges are lines at the text's start\n"
    "  -N N, --base-number=N  JAM, *.MSG: number of the first message (default\n"
    "                         JAM 1, *.MSG 2: tossers keep 1.MSG of an echomail\n"
    "                         area for the high-water mark)\n"
    "  -D PCT, --deleted=PCT  JAM: messages deleted, half by their attribute,\n"
    "                         half by an index record of all ones (default 0)\n"
    "  JAM areas also get stale ReplyNext links in --bogus of the messages;\n"
    "  their manifest subjects may be longer than 72 bytes.\n"
    "  -H [N], --high-water[=N]  *.MSG: write 1.MSG as a tosser's high-water\n"
    "                         mark, its replyTo N (default: the highest\n"
    "                         message number); needs a base number above 1\n"
    "  In a *.MSG area --gaps leaves a message number unused before that\n"
    "  share of the messages (as deleted messages do), --shuffle writes the\n"
    "  files in random order, --lower-case names them N.msg; message files\n"
    "  already in BASE are removed first. Numbers stop at 65535.\n"
    "\n"
    "Exit status: 0 written, 1 bad manifest or write failure, 2 usage error.\n"
    "\n"
    "JAM(mbp) - Copyright 1993 Joaquim Homrighausen, Andrew Milner, Mats Birch,\n"
    "Mats Wallin. ALL RIGHTS RESERVED.\n";

// The subject limit given to ReadManifest for JAM output; the other two formats use 72.
constexpr std::size_t kMaxJamSubject = 65535;

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "sqgen: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

bool ParseUnsigned(const std::string& text, std::uint32_t* value) {
  // strtoull accepts a minus sign and wraps the number round, so the sign is refused first. Empty
  // text would leave end at the terminating NUL and pass as 0.
  if (text.empty() || text[0] == '-') return false;
  // Decimal, or hexadecimal after 0x; a leading zero does not mean octal.
  const bool hex = text.size() > 2 && text[0] == '0' &&
                   (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  // The base is given outright, since base 0 would read "010" as octal 8. Here "010" is 10 and
  // "0x10" is 16; "0x" alone is too short for hexadecimal, stops at the x and is refused.
  const unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
  // A number too large for unsigned long long comes back as the largest one, which the 32-bit
  // limit refuses as well, so errno need not be looked at.
  if (*end != '\0' || v > 0xFFFFFFFFull) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// Parses into a local and copies only a number from 0 to 100, so a refused share leaves the
// caller's option as it was.
bool ParsePercent(const std::string& text, unsigned* value) {
  std::uint32_t v = 0;
  if (!ParseUnsigned(text, &v) || v > 100) return false;
  *value = v;
  return true;
}

// Takes one number or MIN-MAX: "500" sets both ends to 500, "100-200" is split at the first dash.
// A failure may already have written to the outputs, so the caller must not use them then; main
// stops with a usage error.
bool ParseRange(const std::string& text, std::uint32_t* low,
                std::uint32_t* high) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) {
    return ParseUnsigned(text, low) && ParseUnsigned(text, high);
  }
  // The ends are compared only after both have been parsed, which the order of the && chain
  // ensures. "200-100" fails because the ends are out of order, and "-5" or "5-" because one side
  // is empty.
  return ParseUnsigned(text.substr(0, dash), low) &&
         ParseUnsigned(text.substr(dash + 1), high) && *low <= *high &&
         *high <= (1u << 24);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace skeindo;
  RandomAreaOptions options;
  std::string manifest_path, write_manifest_path, base;
  bool shuffle = false;
  bool lower_case = false;
  unsigned gaps = 0;
  bool jam_format = false;
  bool msg_format = false;
  JamOptions jam_options;
  MsgOptions msg_options;
  unsigned deleted = 0;
  bool jam_only = false;  // -N or -D given
  // Set by -N. It concerns the number of the first message, not the BASE argument.
  bool base_given = false;
  bool msg_only = false;  // -H given
  bool trees_only = false;  // -R given

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" counts as a BASE here. The one in "-m -" does not get this far, because take()
    // has already stepped over it.
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      if (!base.empty()) return Usage("more than one BASE given");
      base = arg;
      continue;
    }
    std::string name = arg, value;
    bool has_value = false;
    const std::size_t eq = arg.find('=');
    // Only long options are split: "--seed=7" becomes "--seed" and "7", while "-s=7" stays whole
    // and ends as an unknown option. The first "=" splits, so a file name may contain more of
    // them.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    // Fetches the current option's value from behind "=" or from the next argument. In the second
    // case it advances the loop's own i, so the value is not read again as an option or BASE. The
    // next argument is taken even with a leading dash, which lets "-m -" work. False means the
    // command line has ended.
    auto take = [&](std::string* out) {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (name == "-h" || name == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (name == "-x" || name == "--shuffle") {
      shuffle = true;
    } else if (name == "-l" || name == "--lower-case") {
      lower_case = true;
    } else if (name == "-o" || name == "--odd") {
      options.odd_subjects = true;
    } else if (name == "-d" || name == "--distinct") {
      options.distinct_keys = true;
    } else if (name == "-t" || name == "--trees") {
      options.reply_trees = true;
    } else if (name == "-R" || name == "--no-reply") {
      if (!take(&v) || !ParsePercent(v, &options.missing_reply_percent)) {
        return Usage("bad no-reply share");
      }
      trees_only = true;
    } else if (name == "-m" || name == "--manifest") {
      if (!take(&manifest_path)) return Usage("-m needs a file");
    } else if (name == "-w" || name == "--write-manifest") {
      if (!take(&write_manifest_path)) return Usage("-w needs a file");
    } else if (name == "-n" || name == "--count") {
      if (!take(&v) || !ParseUnsigned(v, &options.messages) ||
          options.messages > 0x7FFFFFFF) {
        return Usage("bad message count");
      }
    } else if (name == "-s" || name == "--seed") {
      if (!take(&v) || !ParseUnsigned(v, &options.seed)) {
        return Usage("bad seed");
      }
    } else if (name == "-p" || name == "--pool") {
      if (!take(&v) || !ParseUnsigned(v, &options.subject_pool) ||
          options.subject_pool == 0) {
        return Usage("bad subject pool size");
      }
    } else if (name == "-r" || name == "--replies") {
      if (!take(&v) || !ParsePercent(v, &options.reply_percent)) {
        return Usage("bad reply share");
      }
    } else if (name == "-b" || name == "--bogus") {
      if (!take(&v) || !ParsePercent(v, &options.bogus_percent)) {
        return Usage("bad bogus-link share");
      }
    } else if (name == "-g" || name == "--gaps") {
      if (!take(&v) || !ParsePercent(v, &gaps)) return Usage("bad gap share");
    } else if (name == "-F" || name == "--format") {
      if (!take(&v) || (v != "squish" && v != "jam" && v != "msg")) {
        return Usage("format is squish, jam or msg");
      }
      // Both flags are set each time, so a later -F replaces an earlier one. Both false means
      // Squish.
      jam_format = v == "jam";
      msg_format = v == "msg";
    } else if (name == "-N" || name == "--base-number") {
      // Kept in jam_options for either format, because -F may still follow on the command line.
      if (!take(&v) || !ParseUnsigned(v, &jam_options.base_number)) {
        return Usage("bad base number");
      }
      base_given = true;
    } else if (name == "-H" || name == "--high-water") {
      // In "-H 40 NET" the 40 is the mark; in "-H NET" the N is no digit, so NET stays the BASE. A
      // BASE that begins with a digit must therefore not come straight after a bare -H.
      msg_options.high_water_mark = true;
      msg_only = true;
      // The value is optional: "--high-water=N", or "-H N" with a number.
      if (has_value ||
          (!has_value && i + 1 < argc && argv[i + 1][0] >= '0' &&
           argv[i + 1][0] <= '9')) {
        if (!take(&v) || !ParseUnsigned(v, &msg_options.high_water) ||
            msg_options.high_water == 0 || msg_options.high_water > 65535) {
          return Usage("bad high-water mark");
        }
      }
    } else if (name == "-D" || name == "--deleted") {
      if (!take(&v) || !ParsePercent(v, &deleted)) {
        return Usage("bad deleted share");
      }
      jam_only = true;
    } else if (name == "-B" || name == "--body") {
      if (!take(&v) || !ParseRange(v, &options.body_min, &options.body_max)) {
        return Usage("bad body range");
      }
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  if (base.empty()) return Usage("no BASE given");
  // These tests wait until all arguments are read, so "-D 5 -F jam" and "-F jam -D 5" mean the
  // same. They ask whether the option was given, not for its value: "-D 0" without JAM is refused
  // too.
  if (jam_only && !jam_format) return Usage("-D needs -F jam");
  if (base_given && !jam_format && !msg_format) {
    return Usage("-N needs -F jam or -F msg");
  }
  if (msg_only && !msg_format) return Usage("-H needs -F msg");
  if (trees_only && !options.reply_trees) return Usage("-R needs --trees");

  std::vector<SquishMessage> messages;
  AreaLayout layout;
  // JAM keeps the subject in a subfield of its own length.
  const std::size_t max_subject = jam_format ? kMaxJamSubject : 72;
  if (!manifest_path.empty()) {
    std::string error;
    bool ok = false;
    if (manifest_path == "-") {
      ok = ReadManifest(std::cin, &messages, &error, max_subject);
    } else {
      std::ifstream in(manifest_path, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "sqgen: cannot open %s\n", manifest_path.c_str());
        return 1;
      }
      ok = ReadManifest(in, &messages, &error, max_subject);
    }
    if (!ok) {
      std::fprintf(stderr, "sqgen: %s: %s\n", manifest_path.c_str(),
                   error.c_str());
      return 1;
    }
    // A manifest gives the messages but not their order in the file, so only the layout is drawn
    // from the seed. The other branch gets messages and layout from one call, which is why shuffle
    // and gaps go into options there.
    MakeRandomLayout(options.seed, shuffle, gaps, &messages, &layout);
  } else {
    options.shuffle = shuffle;
    options.gap_percent = gaps;
    MakeRandomArea(options, &messages, &layout);
  }

  // The folder of BASE is made when it does not exist yet, as mkdir -p would.
  // (A *.MSG area is that folder itself: its writer makes it.)
  const std::filesystem::path folder =
      msg_format ? std::filesystem::path()
                 : std::filesystem::path(base).parent_path();
  std::error_code made;
  // create_directories returns false without an error when the folder is already there, so made is
  // tested and not the result. With an error_code given, a failure is reported below and does not
  // throw. A BASE without a folder part gives an empty path and skips the call.
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "sqgen: cannot create the folder %s: %s\n",
                 folder.string().c_str(), made.message().c_str());
    return 1;
  }

  std::string error;
  bool written = false;
  if (jam_format) {
    // Must run before the writer, which takes the messages as they are after this step. For a
    // manifest the share of stale links is 0, while the deleted share applies to both sources.
    MakeRandomJamState(options.seed, jam_options.base_number,
                       manifest_path.empty() ? options.bogus_percent : 0,
                       deleted, &messages);
    jam_options.lower_case = lower_case;
    written = WriteJamArea(base, messages, layout, jam_options, nullptr, &error);
  } else if (msg_format) {
    // Copied only when -N was given; otherwise JAM's default number would replace the one in
    // msg_options.
    if (base_given) msg_options.base_number = jam_options.base_number;
    msg_options.lower_case = lower_case;
    written = WriteMsgArea(base, messages, layout, msg_options, nullptr, &error);
  } else {
    written = WriteSquishArea(base, messages, layout, nullptr, &error,
                              lower_case);
  }
  if (!written) {
    std::fprintf(stderr, "sqgen: %s\n", error.c_str());
    return 1;
  }
  if (!write_manifest_path.empty()) {
    std::ofstream out(write_manifest_path, std::ios::binary | std::ios::trunc);
    WriteManifest(out, messages);
    // Closing flushes the buffer, so an error such as a full disk may show up only now. The test
    // after it also catches a file that could not be opened.
    out.close();
    if (!out) {
      std::fprintf(stderr, "sqgen: cannot write %s\n",
                   write_manifest_path.c_str());
      return 1;
    }
  }
  return 0;
}
