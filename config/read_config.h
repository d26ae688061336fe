#ifndef SKEINDO_CONFIG_READ_CONFIG_H_
#define SKEINDO_CONFIG_READ_CONFIG_H_

#include "config/include_chain.h"

namespace skeindo {

// Reads a configuration file, applying each line as it is read (settings,
// EchoArea collection, LinkType pruning, Include). True when the file was
// opened; false after "! Cannot open file %s (%u)\n". Out of memory while
// collecting reports "! Not enough memory\n" and exits with status 2.
bool ReadConfig(const char* path);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_READ_CONFIG_H_
