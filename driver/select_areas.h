#ifndef SKEINDO_DRIVER_SELECT_AREAS_H_
#define SKEINDO_DRIVER_SELECT_AREAS_H_

#include <string>

namespace skeindo {

// Cuts the area table down to the areas a list names and sorts them by tag.
// The list is the file named by list_argument (first token of each line), or,
// when it cannot be opened, the argument itself as one tag; then
// DeleteListAtExit is cleared. Returns the number of entries the list held.
// When it held some but none named an area of the table and unmatched is
// given, *unmatched receives the entries in tag order, each once, joined by
// ", ".
int SelectAreas(const char* list_argument, std::string* unmatched = nullptr);

}  // namespace skeindo

#endif  // SKEINDO_DRIVER_SELECT_AREAS_H_
