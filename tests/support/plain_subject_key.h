// The subject key written out plainly, without a table, as a second opinion
// for the fuzz targets and the reliability tests: reply prefixes ("Re:", "Re^n:", "Re[n]:", R and e of
// either case, blanks around them) dropped from the start, blank runs made one
// blank, blanks at both ends dropped, the Cyrillic er and u after the first
// key byte folded when asked, the whole cut to the link length without a
// trailing blank.
#ifndef SKEINDO_TESTS_SUPPORT_PLAIN_SUBJECT_KEY_H_
#define SKEINDO_TESTS_SUPPORT_PLAIN_SUBJECT_KEY_H_

#include <cstdint>
#include <string>

namespace skeindo {
namespace test {

// The key of a 72-byte subject field.
std::string PlainSubjectKey(const std::uint8_t* subject, unsigned link_length,
                            bool fold_russian);

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_PLAIN_SUBJECT_KEY_H_
