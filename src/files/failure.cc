// SPDX-License-Identifier: MIT
#include "files/failure.h"

#include "host/end_run.h"
#include "host/host.h"
#include "text/short_text.h"

thread_local constinit uint16_t PendingFailure = 0;

namespace {
thread_local constinit bool breaks_left_to_main_thread = false;
}  // namespace

void RaiseFailure(uint16_t code) {
  if (PendingFailure == 0) PendingFailure = code;
}

uint16_t TakeFailure() {
  uint16_t code = PendingFailure;
  PendingFailure = 0;
  return code;
}

void StopOnFailure(std::string_view location) {
  uint16_t code = PendingFailure;
  if (code == 0) return;
  ShortText<> line = JoinText("Runtime error ");
  line.Append(static_cast<char>('0' + code / 100 % 10));
  line.Append(static_cast<char>('0' + code / 10 % 10));
  line.Append(static_cast<char>('0' + code % 10));
  line = JoinText(line, " at ", location, ".\r\n");
  // Straight to the host: whatever the report still buffers for the standard
  // output is dropped, as the stop promises.
  size_t put = 0;
  HostWrite(HostStandardOutput(), line.data(), static_cast<size_t>(line.length()), put);
  // A report that was to replace the old one as a whole never does: the
  // end removes its new file.
  EndRun(FailureStopStatus(code));
}

void StopIfBreakRequested() {
  if (!breaks_left_to_main_thread && HostTakeBreak()) HostEndRunForBreak();
}

void LeaveBreaksToMainThread() { breaks_left_to_main_thread = true; }
