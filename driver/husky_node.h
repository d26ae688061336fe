// The run steps of --fidoconfig: finding the husky configuration, showing
// what became of its areas, and taking the areas from the tosser's import
// log.
#ifndef SKEINDO_DRIVER_HUSKY_NODE_H_
#define SKEINDO_DRIVER_HUSKY_NODE_H_

#include <string>

namespace skeindo {

// The husky configuration to read: `given` (from --fidoconfig=FILE) when not
// null, else the FIDOCONFIG environment variable when it is set and not
// empty, else the first of the platform's default places that exists
// (/etc/fido/config, /usr/local/etc/fido/config on POSIX; "config" in the
// current folder on Windows), else the first of them, which then cannot be
// opened.
std::string FindFidoConfig(const char* given);

// Writes one line per area line of the configuration, in their order, at
// `level`: "Area <tag>: Squish base <path>\n", "Area <tag>: JAM base
// <path>\n" or "Area <tag>: Msg base <path>\n" for the areas taken (with
// " (netmail)" before the line end for a netmail area), else "Area <tag>
// left out: <why>\n".
void ShowAreaNotes(int level);  // 9, or 4 in a dry run

// With neither -f nor -k: when ImportLog names a file, LinkWithImportLog is
// not "no" and that file exists, returns it as the list of areas to link and
// sets DeleteListAtExit for "kill"; otherwise returns null (every area is
// linked). The choice is shown at `level`.
const char* ImportLogList(int level);

}  // namespace skeindo

#endif  // SKEINDO_DRIVER_HUSKY_NODE_H_
