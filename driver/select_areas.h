#ifndef SKEINDO_DRIVER_SELECT_AREAS_H_
#define SKEINDO_DRIVER_SELECT_AREAS_H_

namespace skeindo {

// Cuts the area table down to the areas a list names and sorts them by tag.
// The list is the file named by list_argument (first token of each line), or,
// when it cannot be opened, the argument itself as one tag; then
// DeleteListAtExit is cleared. Returns the number of entries the list held.
int SelectAreas(const char* list_argument);

}  // namespace skeindo

#endif  // SKEINDO_DRIVER_SELECT_AREAS_H_
