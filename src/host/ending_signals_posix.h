// The signals that end a run on POSIX systems, and how the run's files are
// kept from seeing one half way: armed once at the start, held while the
// report's new file gets or loses its name. Nothing outside src/host/
// includes this.
#ifndef KORVENAL_HOST_ENDING_SIGNALS_POSIX_H_
#define KORVENAL_HOST_ENDING_SIGNALS_POSIX_H_

#include <signal.h>

// Handlers for every signal whose default action ends the process (but
// SIGKILL and SIGSTOP, and SIGINT, SIGPIPE and SIGXFSZ, which the console
// deals with), the real-time ones among them: each ends the run by
// EndRunBySignal, which removes the new file if one has a name and then ends
// the process by the same signal's default action. Only a signal that has
// its default action at start is armed: one ignored stays ignored, one that
// a runtime such as a sanitizer handles stays with it.
void ArmEndingSignals();

// Keeps the ending signals waiting for as long as it lives, so that a
// handler never sees the new file's name half made.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

#endif  // KORVENAL_HOST_ENDING_SIGNALS_POSIX_H_
