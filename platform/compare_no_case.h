#ifndef SKEINDO_PLATFORM_COMPARE_NO_CASE_H_
#define SKEINDO_PLATFORM_COMPARE_NO_CASE_H_

namespace skeindo {

// Compares two terminated byte strings with 'A'..'Z' folded to 'a'..'z' and
// every byte taken as unsigned; no other folding. Negative, zero or positive.
int CompareNoCase(const char* a, const char* b);

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_COMPARE_NO_CASE_H_
