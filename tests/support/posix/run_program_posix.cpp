#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace skeindo {
namespace test {

namespace {

// Starts program with args in cwd; output_fd, when not -1, becomes the
// child's standard output and standard error (standard error is error_fd
// instead when that is not -1).
StartedProgram Spawn(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& cwd, int output_fd, int close_fd,
                     int error_fd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output_fd != -1) {
    posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    posix_spawn_file_actions_adddup2(&actions,
                                     error_fd != -1 ? error_fd : output_fd, 2);
    posix_spawn_file_actions_addclose(&actions, output_fd);
    if (error_fd != -1) posix_spawn_file_actions_addclose(&actions, error_fd);
  }
  if (close_fd != -1) posix_spawn_file_actions_addclose(&actions, close_fd);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                             argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : kNoProgram;
}

}  // namespace

std::string NativePath(const std::string& path) { return path; }

std::string ProgramPath(const std::string& name) { return BinDir() + "/" + name; }

ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd) {
  return RunProgramApart(program, args, cwd, "");
}

ProgramResult RunProgramApart(const std::string& program,
                              const std::vector<std::string>& args,
                              const std::string& cwd,
                              const std::string& errors_path) {
  ProgramResult result;
  int error_fd = -1;
  if (!errors_path.empty()) {
    error_fd = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (error_fd < 0) return result;
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    if (error_fd >= 0) close(error_fd);
    return result;
  }
  const StartedProgram child =
      Spawn(program, args, cwd, pipe_fds[1], pipe_fds[0], error_fd);
  close(pipe_fds[1]);
  if (error_fd >= 0) close(error_fd);
  if (child != kNoProgram) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  close(pipe_fds[0]);
  result.exit_code = WaitProgram(child);
  if (!errors_path.empty()) result.errors = ReadFileBytes(errors_path);
  return result;
}

int RunProgramReaderGone(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  close(pipe_fds[0]);
  const StartedProgram child = Spawn(program, args, cwd, pipe_fds[1], -1);
  close(pipe_fds[1]);
  return WaitProgram(child);
}

StartedProgram StartProgram(const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& cwd) {
  return Spawn(program, args, cwd, -1, -1);
}

int WaitProgram(StartedProgram program) {
  if (program == kNoProgram) return -1;
  int status = 0;
  while (waitpid(static_cast<pid_t>(program), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace test
}  // namespace skeindo
