// The configuration files being read, innermost first, shared by both
// configuration readers: an Include line may not lead back into a file that
// is still being read, nor nest deeper than kMaxIncludeDepth.
#ifndef SKEINDO_CONFIG_INCLUDE_CHAIN_H_
#define SKEINDO_CONFIG_INCLUDE_CHAIN_H_

namespace skeindo {

// Deepest Include nesting followed; the top-level file is depth 0.
constexpr int kMaxIncludeDepth = 16;

// One file being read and the one whose Include line led to it (null for the
// top-level file). Lives on the reader's stack while the file is read.
struct IncludeChain {
  const char* path;
  const IncludeChain* outer;
  int depth;  // the top-level file is 0
};

// Whether the file `file` may include `path`. A file that includes itself,
// directly or through others, would recurse without end, and one that does
// so twice would be read an exponential number of times under the depth
// limit alone: such a loop is cut at its first turn with "! Include loop:
// %s\n" (the same spelling of the path further out). Loops spelled with
// different paths end at the depth limit with "! Include nesting too deep:
// %s\n". Both are reported at level 1; the including file goes on.
bool MayInclude(const char* path, const IncludeChain* file);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_INCLUDE_CHAIN_H_
