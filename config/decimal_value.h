// Decimal values of the configuration and the command line (LogLevel,
// LinkLength, -s).
#ifndef SKEINDO_CONFIG_DECIMAL_VALUE_H_
#define SKEINDO_CONFIG_DECIMAL_VALUE_H_

#include <cstdint>

namespace skeindo {

// Reads text the way atoi does: leading white space (blank, tab, LF, VT, FF,
// CR) skipped, one optional '+' or '-', then decimal digits up to the first
// other character; 0 when no digit comes first. Unlike atoi, a value outside
// the 32-bit range saturates to INT32_MIN or INT32_MAX.
std::int32_t ParseDecimal(const char* text);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_DECIMAL_VALUE_H_
