// Test helper: ends with the exit code given as its argument (decimal, or hex
// with 0x; codes of 2^31 and more are passed on as they are), or aborts when
// the argument is "abort". With "sigpipe" (POSIX) it raises SIGPIPE: under
// the default action that ends it (128 + 13); if it inherited SIGPIPE
// ignored it goes on and ends with 0.
#include <csignal>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 120;
  if (std::strcmp(argv[1], "abort") == 0) std::abort();
#ifdef SIGPIPE
  if (std::strcmp(argv[1], "sigpipe") == 0) {
    std::raise(SIGPIPE);
    return 0;
  }
#endif
  const unsigned long code = std::strtoul(argv[1], nullptr, 0);
  return static_cast<int>(static_cast<unsigned>(code));
}
