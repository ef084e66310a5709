// SPDX-License-Identifier: MIT
// For tests and fuzz targets: a fresh, all-zero program, as at the start of a
// run, so that each case starts from the state the phases expect.
#ifndef KORVENAL_TESTS_SUPPORT_PROGRAM_STATE_H_
#define KORVENAL_TESTS_SUPPORT_PROGRAM_STATE_H_

// Calls the reset of every module that keeps state: texts empty, table and
// counts zero, every file unbound, no failure pending, the console light grey
// and not a terminal, no break requested, no directory listing kept, no
// drive mapped, no watcher set and nothing a check has seen. The knobs of
// the modules' *_testing.h headers go back as well: reads of whole buffers,
// the search kernel left to the machine, the tables' whole storage.
void ResetProgramState();

#endif  // KORVENAL_TESTS_SUPPORT_PROGRAM_STATE_H_
