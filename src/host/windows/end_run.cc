// SPDX-License-Identifier: MIT
// The one way out of the process on Windows.
#include "host/end_run.h"

#include <windows.h>

#include "host/host.h"
#include "host/windows/windows_host.h"

namespace {

// The clean-up of the replacement under way, set once before main.
void (*volatile end_of_run_clean_up)() = nullptr;

// From the main thread or the break's.
void CleanUpAtEndOfRun() {
  if (void (*clean_up)() = end_of_run_clean_up) clean_up();
}

}  // namespace

void HostSetEndOfRunCleanUp(void (*clean_up)()) { end_of_run_clean_up = clean_up; }

void EndRun(ExitStatus status) {
  CleanUpAtEndOfRun();
  // A report overwritten in place ends where its new bytes end.
  CutOverwritten(nullptr);
  // The break is seen on a thread of its own, while the main thread may be
  // stuck in a wait: the process ends as it stands, from either thread,
  // without the library's teardown.
  UINT code = static_cast<UINT>(status);
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);
}
