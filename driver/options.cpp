#include "driver/options.h"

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

bool ScanOptions(int argc, char** argv, RunOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') continue;
    const char* value = arg[1] == '\0' ? arg + 1 : arg + 2;
    switch (arg[1]) {
      case 'C':
      case 'c':
        options->config_path = value;
        break;
      case 'K':
      case 'k':
        g_settings.DeleteListAtExit = true;
        options->list_argument = value;
        break;
      case 'F':
      case 'f':
        options->list_argument = value;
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
        options->length_option = ParseDecimal(value);
        break;
      case '$':
        g_settings.RequireSquishFlag = true;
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
        return true;
      }
      default:
        ShowBanner();
        ShowUsage();
        return false;
    }
  }
  return true;
}

}  // namespace skeindo
