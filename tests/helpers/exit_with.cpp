// Test helper: ends with the exit code given as its argument (decimal, or hex
// with 0x; codes of 2^31 and more are passed on as they are), or aborts when
// the argument is "abort".
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 120;
  if (std::strcmp(argv[1], "abort") == 0) std::abort();
  const unsigned long code = std::strtoul(argv[1], nullptr, 0);
  return static_cast<int>(static_cast<unsigned>(code));
}
