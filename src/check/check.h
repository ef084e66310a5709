// SPDX-License-Identifier: MIT
// The check (--check): the phases read the configuration, the list and every
// counter file exactly as a run does, and this shows on the standard output
// what they made of each line, the ranking and the warnings, while no report
// is written.
#ifndef KORVENAL_CHECK_CHECK_H_
#define KORVENAL_CHECK_CHECK_H_

#include "watch/phase_watch.h"

// Shows the check's first lines and gives the phases' watcher
// (watch/phase_watch.h) that the driver sets for them: every line is shown
// as it is read, the list's source before its first line is waited for, and
// the configuration's section, with the list's and the report's names and
// where they are on this host, once the list's open has been tried.
PhaseWatcher StartCheck();

// After the ranking, where a run writes its report: the ranked rows as the
// report would show them and the warnings; then opens what the report's
// writing would open, as it would, but creates, empties and writes nothing,
// and shows how the report would be written or why it could not be. Ends the
// check as the run would end on that failure, or on the first view of the
// ranking whose file it could not create, else with the console's closing
// line.
void FinishCheck();

// Forgets all a check has seen.
void ResetCheck();

#endif  // KORVENAL_CHECK_CHECK_H_
