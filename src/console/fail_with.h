// SPDX-License-Identifier: MIT
// The failure exits through which a phase reports what it detects itself.
#ifndef KORVENAL_CONSOLE_FAIL_WITH_H_
#define KORVENAL_CONSOLE_FAIL_WITH_H_

#include "host/failure_codes.h"
#include "text/short_text.h"

// Writes "Error: " and `message` as one console line and ends the run with
// ExitStatus::kReportedFailure (host/end_run.h), so that a calling script
// can tell it from a completed run. Flushes and closes no file.
[[noreturn]] void FailWith(const ShortText<>& message);

// For text that is to go to a standard output the program was started
// without, or a list that is to come from such a standard input: the null
// device that stands in for the stream would swallow the text, or give an
// empty list, and the run would end as if all went well. Writes "Error: "
// and `message` as one console line, as FailWith does (the failure stop's
// own line could not reach a closed standard output), and ends the run with
// the failure code of a file not open for `direction`: 105 (not open for
// writing) or 104 (not open for reading).
[[noreturn]] void FailForClosedStream(Transfer direction, const ShortText<>& message);

#endif  // KORVENAL_CONSOLE_FAIL_WITH_H_
