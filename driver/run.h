// The program entry as a function, so tests can run it in process.
#ifndef SKEINDO_DRIVER_RUN_H_
#define SKEINDO_DRIVER_RUN_H_

namespace skeindo {

// Runs Skeindo with the argument vector (already split, quotes removed) and
// returns the exit status: 0 nothing changed, 1 an area changed, 2 out of
// memory, 3 configuration file not openable (or a husky configuration given
// as a Squish-style one, or an unknown long option), 4 the run did not do
// everything it was asked (a selected area could not be linked, an area
// command could not be started, or the log file could not be opened; 4 wins
// over 1 and 0). The raw command line is taken from the platform layer.
int RunSkeindo(int argc, char** argv);

}  // namespace skeindo

#endif  // SKEINDO_DRIVER_RUN_H_
