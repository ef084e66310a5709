// SPDX-License-Identifier: MIT
#include "console/fail_with.h"

#include "console/console.h"
#include "host/end_run.h"

void FailWith(const ShortText<>& message) {
  // A break already pending ends the run in here with status 255, before EndRun is reached.
  WriteConsoleStatement(LineEnd::kYes, "Error: ", message);
  EndRun(ExitStatus::kReportedFailure);
}

void FailForClosedStream(Transfer direction, const ShortText<>& message) {
  WriteConsoleStatement(LineEnd::kYes, "Error: ", message);
  // Any direction but kWrite counts as reading.
  EndRun(FailureStopStatus(direction == Transfer::kWrite ? kNotOpenForWriting
                                                         : kNotOpenForReading));
}
