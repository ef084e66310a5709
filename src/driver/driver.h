// Run control: the single entry point, the order of the phases and the one
// failure exit through which a phase reports what it detects itself.
#ifndef KORVENAL_DRIVER_DRIVER_H_
#define KORVENAL_DRIVER_DRIVER_H_

#include "text/short_text.h"

// A reported failure ends the run with this status, so that a calling script
// can tell it from a completed run (status 0).
inline constexpr int kFailWithExitStatus = 1;

// Runs the program for its command line (`argc` and `argv` as main has
// them). Without arguments: banner, configuration, collection, ranking,
// report, completion line over the program-wide state. Returns the exit
// status of a completed run, a check, help, version or a usage error; every
// other ending leaves the process from where it happens.
int RunKorvenal(int argc, const char* const* argv);

// Writes "Error: " and `message` as one console line and ends the run with
// kFailWithExitStatus. Flushes and closes no file.
[[noreturn]] void FailWith(const ShortText<>& message);

#endif  // KORVENAL_DRIVER_DRIVER_H_
