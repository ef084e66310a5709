// SPDX-License-Identifier: MIT
// Run control: the single entry point and the order of the phases.
#ifndef KORVENAL_DRIVER_DRIVER_H_
#define KORVENAL_DRIVER_DRIVER_H_

#include "driver/options.h"
#include "host/end_run.h"

// Runs the program for its command line (`argc` and `argv` as main has
// them). Without arguments: banner, configuration, collection, ranking,
// report, completion line over the program-wide state. Returns the exit
// status of a completed run, a check, help, version or a usage error; every
// stop ends the process from where it happens, through EndRun.
ExitStatus RunKorvenal(int argc, const char* const* argv);

// What RunKorvenal does with the drives of the parsed command line, whatever
// its mode: maps them in the order given (names/drive_map.h). The first that
// cannot be mapped makes the command line a usage error, ahead of a problem
// the parser found later on the line.
void MapDrives(CommandLine& command);

#endif  // KORVENAL_DRIVER_DRIVER_H_
