// The one failure exit through which a phase reports what it detects itself.
#ifndef KORVENAL_CONSOLE_FAIL_WITH_H_
#define KORVENAL_CONSOLE_FAIL_WITH_H_

#include "text/short_text.h"

// A reported failure ends the run with this status, so that a calling script
// can tell it from a completed run (status 0).
inline constexpr int kFailWithExitStatus = 1;

// Writes "Error: " and `message` as one console line and ends the run with
// kFailWithExitStatus. Flushes and closes no file.
[[noreturn]] void FailWith(const ShortText<>& message);

#endif  // KORVENAL_CONSOLE_FAIL_WITH_H_
