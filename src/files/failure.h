// SPDX-License-Identifier: MIT
// The program's single pending failure and its two guards. A failing file
// operation leaves its code in PendingFailure, which makes every later read and
// write idle until TakeFailure takes it; StopOnFailure turns it into the
// failure stop.
#ifndef KORVENAL_FILES_FAILURE_H_
#define KORVENAL_FILES_FAILURE_H_

#include <cstdint>
#include <string_view>

#include "host/failure_codes.h"

// 0 when no failure is pending. Each thread has its own: a thread that reads
// counter files for the main thread (collect/counter_readers.h) keeps its
// failures apart until the main thread takes them over in list order.
// Declared constinit, so that no use of it calls a set-up of the thread's
// copy first.
extern thread_local constinit uint16_t PendingFailure;

// Raises `code` unless a failure is already pending: the first failure of a
// run of idle operations is the one reported.
void RaiseFailure(uint16_t code);

// Returns the pending code and clears it.
uint16_t TakeFailure();

// With a failure pending, writes "Runtime error NNN at <location>." and CR LF
// to the standard output and ends the process with the code as exit status,
// flushing and closing nothing, and removing the new file of a replacement
// under way (OpenReplace). Otherwise does nothing. `location` names the
// phase and the strict operation, such as "WriteAnsiReport/write".
void StopOnFailure(std::string_view location);

// When the break key was pressed: the break's stop, "^C" on the console and
// exit status 255, with the new file of a replacement under way removed.
// Does nothing on a thread that LeaveBreaksToMainThread: only the main thread
// takes the break and ends the run.
void StopIfBreakRequested();

// For a thread that reads for the main thread, before its first read: its
// reads never look at the break key (the main thread looks while it waits).
void LeaveBreaksToMainThread();

#endif  // KORVENAL_FILES_FAILURE_H_
