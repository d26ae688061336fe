// Area commands on POSIX: no shell is involved. The command template is split
// into words by the Windows command-line rules, each word is expanded on its
// own, and the program named by the first word is started with the others as
// its arguments, so a tag or path with blanks stays one argument and can never
// become shell syntax.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/posix_calls.h"

extern char** environ;

namespace skeindo {
namespace posix {

namespace {

// Expands the inserts a command template uses: %1 %2 %3, the same written as
// %n!s!, and %% for one per cent sign. Anything else is copied as it stands.
std::string ExpandInserts(const std::string& text, const char* const args[3]) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const char next = text[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '1' && next <= '3') {
      out += args[next - '1'];
      ++i;
      if (text.compare(i + 1, 3, "!s!") == 0) i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

// Makes the child close every descriptor above standard error. Our own opens
// are close-on-exec already; this also keeps back whatever this program
// inherited or a library opened without that flag, so the child shares the
// console and nothing else.
void CloseInheritedDescriptors(posix_spawn_file_actions_t* actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  posix_spawn_file_actions_addclosefrom_np(actions, 3);
#else
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = 3; fd < limit; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) posix_spawn_file_actions_addclose(actions, fd);
  }
#endif
}

}  // namespace

bool ExpandCommand(const char* command_template, const char* const args[3],
                   std::string* expanded) {
  *expanded = ExpandInserts(command_template, args);
  return !expanded->empty();
}

bool RunChild(const char* command_template, const char* const args[3],
              const char* /*expanded*/, std::int32_t* exit_code) {
  std::vector<std::string> words;
  std::vector<bool> quoted;
  SplitCommandLine(command_template, &words, &quoted);
  std::vector<std::string> argv_words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = ExpandInserts(words[i], args);
    // An unquoted insert that expands to nothing leaves no word behind, as it
    // would in a command line split after expansion.
    if (word.empty() && !quoted[i]) continue;
    argv_words.push_back(std::move(word));
  }
  if (argv_words.empty()) return false;
  std::vector<char*> argv;
  for (std::string& w : argv_words) argv.push_back(&w[0]);
  argv.push_back(nullptr);

  std::fflush(stdout);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  CloseInheritedDescriptors(&actions);
  // This program ignores SIGPIPE (PrepareProcess); an ignored signal would
  // stay ignored in the child, so the child gets the default action back.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc =
      posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (WIFEXITED(status)) {
    *exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *exit_code = 128 + WTERMSIG(status);
  } else {
    *exit_code = -1;
  }
  return true;
}

}  // namespace posix
}  // namespace skeindo
