// What the Windows implementation files of the host seam share: the break
// flag and the wait that a break ends, the one translation of the system's
// error codes into the program's failure codes, and the conversion of DOS
// names into the system's wide names. Nothing outside src/host/ includes this.
#ifndef KORVENAL_HOST_WINDOWS_HOST_H_
#define KORVENAL_HOST_WINDOWS_HOST_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host/failure_codes.h"
#include "text/short_text.h"

// The failure code for system error `error` (GetLastError) met while opening,
// reading or closing (kRead) or creating, writing or closing (kWrite) a file.
// Always 1..255.
uint16_t FailureFromWindowsError(DWORD error, Transfer direction);

// A bound name is at most kMaxTextLength bytes, each one UTF-16 unit.
inline constexpr size_t kWideNameSize = kMaxTextLength + 1;

// The name handed to CreateFileW for the DOS name `name`: its code page 437
// bytes as UTF-16, with every run of separators ("\" and "/") cut to its
// first one, so that no name becomes a UNC or device path ("\\server",
// "\\?\", "\\.\"). Everything else (drive letters, case, NUL and CON, trailing
// blanks and dots) is the system's to interpret.
void WideNameOf(const ShortText<>& name, wchar_t (&wide)[kWideNameSize]);

// Brackets a call that may wait for another process or the user (a read or
// write on a pipe or the console): a break that comes while it waits, or came
// just before, ends the run at once with kBreakExitStatus. The system does not
// cancel such a wait by itself.
void BeginBreakableWait();
void EndBreakableWait();

#endif  // KORVENAL_HOST_WINDOWS_HOST_H_
