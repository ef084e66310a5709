// SPDX-License-Identifier: MIT
// The signals that end a run on POSIX systems: armed once at the start, and
// held (host.h: HostHoldEndingSignals) while the report's new file gets or
// loses its name. Nothing outside src/host/ includes this.
#ifndef KORVENAL_HOST_UNIX_ENDING_SIGNALS_H_
#define KORVENAL_HOST_UNIX_ENDING_SIGNALS_H_

// Handlers for every signal whose default action ends the process (but
// SIGKILL and SIGSTOP, and SIGINT, SIGPIPE and SIGXFSZ, which the console
// deals with), the real-time ones among them: each ends the run by
// EndRunBySignal, which removes the new file if one has a name and then ends
// the process by the same signal's default action. Only a signal that has
// its default action at start is armed: one ignored stays ignored, one that
// a runtime such as a sanitizer handles stays with it.
void ArmEndingSignals();

#endif  // KORVENAL_HOST_UNIX_ENDING_SIGNALS_H_
