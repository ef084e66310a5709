// SPDX-License-Identifier: MIT
// What the Windows implementation files of the host seam share: the one
// open, the wait that a break ends, the one translation of the system's
// error codes into the program's failure codes, the system's wide names and
// the file written in place. The twin of unix/unix_host.h. Nothing outside
// src/host/ includes this.
#ifndef KORVENAL_HOST_WINDOWS_WINDOWS_HOST_H_
#define KORVENAL_HOST_WINDOWS_WINDOWS_HOST_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host/failure_codes.h"
#include "host/host_names.h"

// The failure code for system error `error` (GetLastError) met while opening,
// reading or closing (kRead) or creating, writing or closing (kWrite) a file.
// Always 1..255.
uint16_t FailureFromWindowsError(DWORD error, Transfer direction);

// Why an open that failed with system error `error` found no file.
NameFailure NameFailureFromWindowsError(DWORD error);

// Opens `wide` as every open of this host does: a handle no child process
// inherits, a file it creates a plain one. INVALID_HANDLE_VALUE on a failure,
// with the system's error for it (GetLastError).
HANDLE RobustOpen(const wchar_t* wide, DWORD access, DWORD sharing, DWORD disposition);

// Converts a host path (UTF-8, as ResolveHostName gives it) into the UTF-16
// name that the wide API takes. False when it is not UTF-8.
bool WideNameOf(const char* path, wchar_t (&wide)[kHostNameSize]);

// Brackets a call that may wait for another process or the user (a read or
// write on a pipe or the console): a break that comes while it waits, or came
// just before, ends the run for the break at once (HostEndRunForBreak). The system does not
// cancel such a wait by itself.
void BeginBreakableWait();
void EndBreakableWait();

// Cuts the file on a disk that a replacement writes in place over its old
// bytes where the new bytes end (its file pointer), if it is `handle`, and
// forgets it; returns 0 or the system's error. With nullptr, at the end of a
// run: whichever it is, once a byte of it has been written.
DWORD CutOverwritten(HANDLE handle);
// Forgets the file noted, without cutting it.
void ResetWrittenInPlace();

// Forgets which standard streams the program was started without.
void ResetFileCalls();

#endif  // KORVENAL_HOST_WINDOWS_WINDOWS_HOST_H_
