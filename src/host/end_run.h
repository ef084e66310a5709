// SPDX-License-Identifier: MIT
// How a run ends: the statuses the process hands back to whoever started it,
// and the one way out of the process for every stop. Host-neutral: the
// layers that may call the host include this rather than host.h when ending
// a run is all they need.
#ifndef KORVENAL_HOST_END_RUN_H_
#define KORVENAL_HOST_END_RUN_H_

#include <cstdint>

// Every status the program ends with. A failure stop ends with its failure
// code instead (FailureStopStatus), which the host's error tables keep
// within 1..255.
enum class ExitStatus : uint8_t {
  kCompleted = 0,        // a run, a check, the help or the version went to its end
  kReportedFailure = 1,  // FailWith: a phase reported what it found itself
  kUsageError = 64,      // a command line refused; no failure stop has 64 (2 is "file not found")
  kBreak = 255,          // the user's break key
};

// The status of the failure stop for failure code `code`.
constexpr ExitStatus FailureStopStatus(uint16_t code) { return static_cast<ExitStatus>(code); }

// Ends the process with `status`, from wherever the run stopped and on
// whichever thread the host noticed the stop: first runs the clean-up that
// the report's replacement set (HostSetEndOfRunCleanUp), which removes the
// new file of a replacement under way, so that no stop leaves one behind,
// then leaves at once. Flushes and closes nothing: what was handed to the
// host stays written, whatever a file still buffers is dropped.
//
// Every stop ends here: the failure stop, FailWith, the break and, on POSIX
// hosts, the signals that end a run (whose default action then ends it). A
// run that goes to its end returns its status from main instead: it leaves
// nothing to clean up, and the process ends the ordinary way, with the
// sanitizers' checks at exit.
[[noreturn]] void EndRun(ExitStatus status);

#endif  // KORVENAL_HOST_END_RUN_H_
