// SPDX-License-Identifier: MIT
// The signals that end a run on POSIX systems, and the ending signals held
// while the report's new file gets or loses its name.
#include "host/unix/ending_signals.h"

#include <signal.h>

#include <cstring>

#include "host/host.h"
#include "host/unix/unix_host.h"

namespace {

// Every signal whose default action ends the process, but those that a run
// meets otherwise: SIGKILL and SIGSTOP cannot be caught, the break key
// (SIGINT) has its own handler, and SIGPIPE and SIGXFSZ are ignored, so that
// they come back as failed writes. The program's own faults and a call that
// a seccomp filter traps are among them: the name goes before the core dump
// as well. The real-time signals follow at run time.
constexpr int kEndingSignals[] = {SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSEGV, SIGBUS,
                                  SIGILL,    SIGFPE,  SIGTRAP, SIGABRT, SIGSYS};

// The ending signals with the real-time ones that the C library leaves to
// programs (SIGRTMIN already counts those it keeps for itself). Made once,
// when the handlers are armed, before a handler can read it.
const sigset_t& EndingSignalSet() {
  static const sigset_t set = [] {
    sigset_t all;
    sigemptyset(&all);
    for (int signal : kEndingSignals) sigaddset(&all, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&all, signal);
    return all;
  }();
  return set;
}

void OnEndingSignal(int signal) { EndRunBySignal(signal); }

// Arms `action` only where `signal` still has its default action: one
// ignored at start stays ignored, and one that a runtime in the process has
// a handler for keeps it, as the sanitizers' handlers for SIGSEGV, SIGBUS
// and SIGFPE, which report the fault.
void ArmIfDefault(int signal, const struct sigaction& action) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != SIG_DFL) {
    return;
  }
  sigaction(signal, &action, nullptr);
}

}  // namespace

static_assert(sizeof(sigset_t) <= sizeof(HostSignalsHeld::before),
              "the signal mask a hold finds fits the room kept for it");

void HostHoldEndingSignals(HostSignalsHeld& held) {
  sigset_t before;
  sigprocmask(SIG_BLOCK, &EndingSignalSet(), &before);
  std::memcpy(held.before, &before, sizeof before);
}

void HostReleaseEndingSignals(const HostSignalsHeld& held) {
  sigset_t before;
  std::memcpy(&before, held.before, sizeof before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void ArmEndingSignals() {
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = EndingSignalSet();
  action.sa_flags = SA_RESETHAND;
  for (int signal : kEndingSignals) ArmIfDefault(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ArmIfDefault(signal, action);
}
