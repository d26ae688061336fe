#include "driver/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "commands/area_command.h"
#include "config/decimal_value.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

void ShowBanner() { ConsolePrintf("Squish Message Base Skeindo v1.1\n\n"); }

void ShowUsage() {
  ConsolePrintf(
      "Creates linear chains of messages linked by subject\n"
      "\n"
      "SKEINDO [-c<config>] [-f|k<list>] [-p] [-q] [-s<num>] [-$] [-![+] "
      "<command>]\n"
      "\n"
      "   <config>        Squish-style configuration file\n"
      "   <list>          Area list file or individual area name\n"
      "   -f              Process only specified area or areas from the list "
      "file\n"
      "   -k              The same as -f, but delete list file at exit\n"
      "   -p              Treat small Russian 'p','y' as Latin 'p','y'\n"
      "   -q              Be quiet\n"
      "   -s<num>         Compare first <num> symbols of subjects (without "
      "Re:)\n"
      "   -$              Link only echo areas with -$ flag\n"
      "   -! <command>    Instead of linking, just run <command> for each "
      "listed area\n"
      "   -!+ <command>   The same as -!, but link area after running "
      "<command>\n"
      "                   The following parameters can be used in <command>:\n"
      "                   %%a  Area tag\n"
      "                   %%p  Area path\n"
      "                   %%s  Area path containing short names only\n");
}

const char* FindCommandText(const char* raw, bool* link_after_command) {
  for (const char* p = raw; *p != '\0'; ++p) {
    if ((p[0] == ' ' || p[0] == '\t') && p[1] == '-' && p[2] == '!') {
      const char* text = p + 3;
      *link_after_command = *text == '+';
      if (*text == '+') ++text;
      while (*text == ' ') ++text;  // blanks only; a tab is kept
      return text;
    }
  }
  return nullptr;
}

namespace {

// Options that go beyond the usage text, one line each, in the layout of the
// usage text. --help shows them after it; an unknown option shows the usage
// text alone.
const char* const kFurtherOptions[] = {
    "   -m              Link replies as trees by their MSGID/REPLY kludges,\n"
    "                   by subject where the kludges say nothing (what the\n"
    "                   husky linker does with -t)\n",
    "   -n              Dry run: do everything but write (only the log is\n"
    "                   written), show what would change, run no command\n",
    "   --fidoconfig[=<file>]  Take the areas and the log from the husky\n"
    "                   configuration <file>: echo, local and netmail areas,\n"
    "                   Squish, JAM and *.MSG. With LinkWithImportLog yes or\n"
    "                   kill only the areas its ImportLog lists (every area\n"
    "                   when that file does not exist). Default <file>: the\n"
    "                   FIDOCONFIG variable, else the first of these that\n"
    "                   exists:\n",
    nullptr,  // the platform's default places, one a line
    "   --help          Show this text\n",
};

// The places --fidoconfig looks in, as this build has them; a name without
// a folder is looked for in the current one.
void ShowFidoConfigPlaces() {
  for (const char* const* place = DefaultFidoConfigPaths(); *place != nullptr;
       ++place) {
    const bool bare = std::strpbrk(*place, "/\\") == nullptr;
    ConsolePrintf("                   %s%s\n", *place,
                  bare ? " (in the current folder)" : "");
  }
}

// Whether the argument starts an option: '-' everywhere, '/' where the
// platform takes it for an option character (on POSIX it begins a path).
bool IsOption(const char* arg) {
  return arg[0] == '-' || (arg[0] == '/' && SlashStartsOption());
}

void ShowUsageAlone() {
  ShowBanner();
  ShowUsage();
}

// A long option that cannot be taken: the banner, the message naming it, the
// usage text and the further options, where the long ones are. With -q
// before it the message also goes to standard error.
void Refuse(const std::string& message) {
  ShowBanner();
  ConsolePrintf("%s\n", message.c_str());
  EchoQuietError(message.c_str());
  ShowUsage();
  ShowFurtherOptions();
}

// The long options there are, without their "--".
const char* const kLongOptions[] = {"fidoconfig", "help"};

// Edits (a letter put in, left out or changed) between a and b, letters
// compared in either case.
std::size_t EditDistance(const std::string& a, const char* b) {
  const std::size_t b_length = std::strlen(b);
  std::vector<std::size_t> row(b_length + 1);
  for (std::size_t j = 0; j <= b_length; ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b_length; ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b_length];
}

// The long option nearest to a mistyped one (the text after "--", without
// "=value"), or null when none is within half its own length of it.
const char* NearestLongOption(const char* name) {
  const char* equals = std::strchr(name, '=');
  const std::string typed =
      equals == nullptr ? std::string(name) : std::string(name, equals);
  const char* nearest = nullptr;
  std::size_t best = 0;
  for (const char* option : kLongOptions) {
    const std::size_t distance = EditDistance(typed, option);
    if (distance <= std::strlen(option) / 2 &&
        (nearest == nullptr || distance < best)) {
      nearest = option;
      best = distance;
    }
  }
  return nearest;
}

// The value of -c, -f, -k or -s: the rest of the argument after the letter,
// or, when nothing follows the letter, the next argument unless that one is
// an option itself (then the value is empty).
const char* OptionValue(int argc, char** argv, int* i) {
  const char* rest = argv[*i] + 2;
  if (*rest != '\0') return rest;
  if (*i + 1 < argc && !IsOption(argv[*i + 1])) return argv[++*i];
  return rest;
}

// A long option, "--" and a name, perhaps with "=value" (then *value points
// behind the '='; null without one). Returns kUnknown when it is none of ours.
enum class LongOption { kHelp, kFidoConfig, kUnknown };

LongOption ScanLongOption(const char* name, const char** value) {
  const char* equals = std::strchr(name, '=');
  const std::size_t length =
      equals == nullptr ? std::strlen(name) : static_cast<std::size_t>(equals - name);
  *value = equals == nullptr ? nullptr : equals + 1;
  auto is = [&](const char* option) {
    return std::strlen(option) == length &&
           std::strncmp(name, option, length) == 0;
  };
  if (is("help") && equals == nullptr) return LongOption::kHelp;
  if (is("fidoconfig")) return LongOption::kFidoConfig;
  return LongOption::kUnknown;
}

}  // namespace

void ShowFurtherOptions() {
  ConsolePrintf("\nFurther options:\n");
  for (const char* line : kFurtherOptions) {
    if (line == nullptr) {
      ShowFidoConfigPlaces();
    } else {
      ConsolePrintf("%s", line);
    }
  }
  ConsolePrintf(
      "\nThe value of -c, -f, -k or -s may also be the next argument "
      "(-c <config>).\n");
}

ScanOutcome ScanOptions(int argc, char** argv, RunOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!IsOption(arg)) continue;
    if (arg[0] == '-' && arg[1] == '-') {
      const char* value = nullptr;
      switch (ScanLongOption(arg + 2, &value)) {
        case LongOption::kHelp:
          ShowUsageAlone();
          ShowFurtherOptions();
          return ScanOutcome::kShown;
        case LongOption::kFidoConfig:
          if (value != nullptr && *value == '\0') {
            Refuse(std::string("! ") + arg + " names no file\n");
            return ScanOutcome::kRefused;
          }
          // The file may also be the next argument, as for -c.
          if (value == nullptr && i + 1 < argc && !IsOption(argv[i + 1])) {
            value = argv[++i];
          }
          options->fidoconfig = true;
          options->fidoconfig_path = value;
          continue;
        case LongOption::kUnknown: {
          std::string message = std::string("! Unknown option ") + arg;
          // "---help" means --help as much as "--hlep" does.
          const char* name = arg + 2;
          while (*name == '-') ++name;
          const char* nearest = NearestLongOption(name);
          if (nearest != nullptr) {
            message += std::string(": did you mean --") + nearest + "?";
          }
          Refuse(message + "\n");
          return ScanOutcome::kRefused;
        }
      }
    }
    switch (arg[1]) {
      case 'C':
      case 'c':
        options->config_path = OptionValue(argc, argv, &i);
        options->fidoconfig = false;
        break;
      case 'K':
      case 'k':
        g_settings.DeleteListAtExit = true;
        options->list_argument = OptionValue(argc, argv, &i);
        break;
      case 'F':
      case 'f':
        options->list_argument = OptionValue(argc, argv, &i);
        break;
      case 'N':
      case 'n':
        g_settings.DryRun = true;
        break;
      case 'P':
      case 'p':
        g_settings.FoldRussian = true;
        break;
      case 'Q':
      case 'q':
        g_settings.Quiet = true;
        break;
      case 'S':
      case 's':
        options->length_option = ParseDecimal(OptionValue(argc, argv, &i));
        break;
      case '$':
        g_settings.RequireSquishFlag = true;
        break;
      case 'M':
      case 'm':
        g_settings.ReplyTrees = true;
        break;
      case '!': {
        // The command keeps its quotes and spacing, so it comes from the
        // raw command line rather than from the split arguments. Whatever
        // follows the option belongs to the command.
        const char* text = FindCommandText(g_os.raw_command_line(),
                                           &options->link_after_command);
        if (text != nullptr && *text != '\0') {
          options->command_template = TranslateCommandTemplate(text);
        }
        return ScanOutcome::kRun;
      }
      default:
        ShowUsageAlone();
        return ScanOutcome::kShown;
    }
  }
  return ScanOutcome::kRun;
}

}  // namespace skeindo
