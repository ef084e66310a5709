// SPDX-License-Identifier: MIT
// The one way out of the process on POSIX hosts.
#include "host/end_run.h"

#include <signal.h>

#include <cstdlib>

#include "host/host.h"
#include "host/unix/unix_host.h"
#include "host/unix/write_target.h"

namespace {

// The clean-up of the replacement under way, set once before main.
void (*volatile end_of_run_clean_up)() = nullptr;

// Safe in a signal handler, as the clean-up is.
void CleanUpAtEndOfRun() {
  if (void (*clean_up)() = end_of_run_clean_up) clean_up();
}

// Every end of the process passes here, so that what a run must not leave
// behind is removed first, and a report written in place is left as a
// truncating open would have left it. Safe in a signal handler: with
// `signal` set, the process ends by that signal's default action, as if it
// had never been caught, and `status` is never used.
[[noreturn]] void LeaveProcess(int status, int signal) {
  CleanUpAtEndOfRun();
  // A report overwritten in place ends where its new bytes end.
  CutOverwritten(-1);
  if (signal != 0) {
    // The handler was armed with SA_RESETHAND, and blocks the signal while
    // it runs: raised again and let through, it ends the process here.
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
  std::_Exit(status);
}

}  // namespace

void HostSetEndOfRunCleanUp(void (*clean_up)()) { end_of_run_clean_up = clean_up; }

void EndRun(ExitStatus status) { LeaveProcess(static_cast<int>(status), 0); }

void EndRunBySignal(int signal) { LeaveProcess(128 + signal, signal); }
