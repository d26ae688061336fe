// The value of a MSGID or REPLY kludge, as messages are matched by them.
//
// A MSGID names a message by the address of the system that wrote it and a
// serial number ("2:5020/9999 1a2b3c4d"); a REPLY names the message answered
// with the same two fields, which must be identical to that message's MSGID.
// The address may be written in double quotes, with a quote inside it
// doubled; blanks inside the quotes belong to the address. Before two values
// are compared they are normalised:
//
//  - blanks (space, tab) before and after the value do not count;
//  - a run of blanks between the fields counts as one space;
//  - the serial number, the last field of a value of two or more fields, is a
//    hexadecimal number: its letters compare without regard to case.
//
// Everything else, the address in particular, compares byte for byte. This
// holds for every base format: Squish finds the values in the control
// information of a frame, JAM keeps them as subfields; both hand the bare
// value here.
#ifndef SKEINDO_LINKING_KLUDGE_VALUE_H_
#define SKEINDO_LINKING_KLUDGE_VALUE_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// Longest value taken, in bytes as found (blanks around it included). A
// longer one is taken as absent: no MSGID or REPLY that software writes comes
// near it, and a value that long is damage.
constexpr std::size_t kMaxKludgeValue = 200;

// Writes the normalised form of the value [value, value + length) to out
// (room for kMaxKludgeValue bytes) and returns its length; 0 when the value
// is absent: empty or blank, or longer than kMaxKludgeValue.
std::size_t NormaliseKludgeValue(const std::uint8_t* value, std::size_t length,
                                 std::uint8_t* out);

// A 64-bit hash of the normalised value; 0 when the value is absent (never
// for a present one). Equal values give equal hashes.
std::uint64_t KludgeValueHash(const std::uint8_t* value, std::size_t length);

// A second hash of the normalised value, computed independently of
// KludgeValueHash; 0 when the value is absent. Two values whose hashes and
// check hashes are both equal are taken as equal by the linker: a false
// match needs both to collide, about once in 2^96 pairs of values.
std::uint32_t KludgeValueCheck(const std::uint8_t* value, std::size_t length);

// Both hashes from one normalisation.
void KludgeValueHashes(const std::uint8_t* value, std::size_t length,
                       std::uint64_t* hash, std::uint32_t* check);

// True when both values are present and their normalised forms are equal.
bool SameKludgeValue(const std::uint8_t* a, std::size_t a_length,
                     const std::uint8_t* b, std::size_t b_length);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_KLUDGE_VALUE_H_
