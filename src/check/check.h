// The check (--check): the phases read the configuration, the list and every
// counter file exactly as a run does, and this shows on the standard output
// what they made of each line, the ranking and the warnings, while no report
// is written.
#ifndef KORVENAL_CHECK_CHECK_H_
#define KORVENAL_CHECK_CHECK_H_

#include "text/short_text.h"

// Sets the phases' watchers, so that every line is shown as it is read and
// the list's source before its first line is waited for.
void StartCheck();

// After the configuration: keeps where its open found KORVENAL.CFG. The
// configuration's section, with the list's and the report's names and where
// they are on this host, follows once the list's open has been tried, from
// what that open found.
void NoteConfigurationOpened();

// After the ranking: the ranked rows as the report would show them, then
// the warnings.
void ShowRankingAndWarnings();

// After the ranking and the warnings: opens what the report's writing would
// open, as it would, but creates, empties and writes nothing, and shows how
// the report would be written or why it could not be; then ends the check as
// the run would end on that failure.
void ShowReportProbe();

// The console's closing line of a check that found its files readable.
ShortText<> CheckClosingLine();

// Forgets all a check has seen.
void ResetCheck();

#endif  // KORVENAL_CHECK_CHECK_H_
