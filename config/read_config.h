#ifndef SKEINDO_CONFIG_READ_CONFIG_H_
#define SKEINDO_CONFIG_READ_CONFIG_H_

#include "config/include_chain.h"

namespace skeindo {

// Reads a configuration file, applying each line as it is read (settings,
// EchoArea collection, LinkType pruning, Include). True when the file was
// opened; false after "! Cannot open file %s (%u)\n". Out of memory while
// collecting reports "! Not enough memory\n" and exits with status 2.
bool ReadConfig(const char* path);

// Whether the last ReadConfig met, in the file or one it included, a line
// that only a husky configuration holds: a line starting with
// EchoAreaDefaults, MsgBaseDir, LinkWithImportLog, set, if, ifdef, ifndef or
// endif, or an EchoArea line whose -b is followed by Squish, Jam or Msg.
// Nothing a Squish-style configuration may hold counts. Read this way a husky
// configuration would link the areas it marks -nolink and miss every JAM
// area, so the driver refuses it.
bool HuskyLinesSeen();

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_READ_CONFIG_H_
