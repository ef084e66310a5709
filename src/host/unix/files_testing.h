// SPDX-License-Identifier: MIT
// What tests need of the POSIX host's opens and the program does not: the
// opens of files to read as on a machine without the system's /proc. Only
// tests include this header.
#ifndef KORVENAL_HOST_UNIX_FILES_TESTING_H_
#define KORVENAL_HOST_UNIX_FILES_TESTING_H_

// With `without`, the host works as where /proc is not the system's: files
// to read are looked at by name and opened by name, and a report's new file
// has a name from its creation. Without it, as this machine has it, asked
// again at the next open.
void OpenToReadAsWithoutProc(bool without);

#endif  // KORVENAL_HOST_UNIX_FILES_TESTING_H_
