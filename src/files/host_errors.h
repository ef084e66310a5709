// The one translation of host (errno) errors into the program's failure codes.
#ifndef KORVENAL_FILES_HOST_ERRORS_H_
#define KORVENAL_FILES_HOST_ERRORS_H_

#include <csignal>
#include <cstdint>

enum class Transfer { kRead, kWrite };

// Set by the break handler (Ctrl-C). A host call that the break interrupts
// ends the run on the spot with kBreakExitStatus.
extern volatile std::sig_atomic_t BreakRequested;
inline constexpr int kBreakExitStatus = 255;

// True when a host call that failed with `error` is to be repeated: it was
// interrupted (EINTR) by something other than the user's break. Ends the run
// when the break interrupted it.
bool RetryAfterInterrupt(int error);

// The failure code for host error `error` met while opening, reading or closing
// (kRead) or creating, writing or closing (kWrite) a file. Always 1..255.
uint16_t FailureFromHostError(int error, Transfer direction);

#endif  // KORVENAL_FILES_HOST_ERRORS_H_
