// SPDX-License-Identifier: MIT
// What --help and --version print.
#ifndef KORVENAL_DRIVER_HELP_H_
#define KORVENAL_DRIVER_HELP_H_

// The usage: what the program reads and writes, its options, its exit
// statuses and where the manual page is. Reads and writes no file.
void WriteHelp();

// One line: the program's name and version.
void WriteVersion();

#endif  // KORVENAL_DRIVER_HELP_H_
