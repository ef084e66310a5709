// SPDX-License-Identifier: MIT
// The strict run (--strict), for runs that nobody watches: before the report
// is written, the run makes the checks whose failing means that readers of
// the report would be shown an empty or a stale screen while the run seemed
// to succeed, and ends at the first that fails, with one "Error: " line that
// names the problem and its line, and the report left as it was.
#ifndef KORVENAL_CHECK_STRICT_RUN_H_
#define KORVENAL_CHECK_STRICT_RUN_H_

#include "watch/phase_watch.h"

// The phases' watcher (watch/phase_watch.h) that the driver sets for a
// strict run. It ends the run as the phases go, in the order they read:
// - a configuration line with line feeds and no carriage return (the file
//   reads as one line), or one that is no comment, holds more than blanks
//   and names no key;
// - once the configuration is read: no list named while the standard input
//   is a terminal (the run would wait for it), and no report named while
//   the standard output is closed or a device (a terminal, the null
//   device), which is no file or pipe that the caller chose for it;
// - a list line with line feeds and no carriage return.
PhaseWatcher StartStrictRun();

// After the ranking, before the report is written: ends the run when the
// list gave no line (no list named and an empty standard input, or an empty
// list), or when none of its lines led to a counter file.
void FinishStrictChecks();

// Forgets all a strict run has seen.
void ResetStrictRun();

#endif  // KORVENAL_CHECK_STRICT_RUN_H_
