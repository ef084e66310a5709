// SPDX-License-Identifier: MIT
// Configuration: KORVENAL.CFG in the current directory names the directory
// list ("DIRFILE:") and the report ("ANSIFILE:").
#ifndef KORVENAL_CONFIG_READ_CONFIG_H_
#define KORVENAL_CONFIG_READ_CONFIG_H_

#include "config/file_names.h"
#include "files/text_file.h"

// A few lines: a small buffer holds them.
extern LineFile ConfigFile;

// Reads KORVENAL.CFG whole: lines starting with "/" and empty lines are
// skipped; in every other line, upper-cased, the first "DIRFILE:" and the first
// "ANSIFILE:" each set their value to the rest of the line, and the last line
// holding a key wins. A missing file ends the run with
// "KORVENAL.CFG not found!"; a read failure is the failure stop. Tells the
// phases' watcher (watch/phase_watch.h) each line and the end.
void ReadConfig();

// Both names empty and the configuration file unbound, as at the start.
void ResetConfig();

#endif  // KORVENAL_CONFIG_READ_CONFIG_H_
