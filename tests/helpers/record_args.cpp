// Test helper: appends one line to the file named by its first argument,
// holding the number of further arguments and each of them in brackets, e.g.
// "2 [NET.TALK] [/a b/c]". Used to see exactly which words a command got.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 120;
  std::FILE* out = std::fopen(argv[1], "ab");
  if (out == nullptr) return 121;
  std::fprintf(out, "%d", argc - 2);
  for (int i = 2; i < argc; ++i) std::fprintf(out, " [%s]", argv[i]);
  std::fputs("\n", out);
  std::fclose(out);
  return 0;
}
