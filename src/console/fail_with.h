// The one failure exit through which a phase reports what it detects itself.
#ifndef KORVENAL_CONSOLE_FAIL_WITH_H_
#define KORVENAL_CONSOLE_FAIL_WITH_H_

#include "text/short_text.h"

// Writes "Error: " and `message` as one console line and ends the run with
// ExitStatus::kReportedFailure (host/end_run.h), so that a calling script
// can tell it from a completed run. Flushes and closes no file.
[[noreturn]] void FailWith(const ShortText<>& message);

#endif  // KORVENAL_CONSOLE_FAIL_WITH_H_
