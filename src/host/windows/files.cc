// SPDX-License-Identifier: MIT
// The file calls of the host seam on Windows: the wide API on the system's
// handles, with no C runtime in between, so that nothing translates line ends
// or stops at a Ctrl-Z on the way.
#include <windows.h>

#include <atomic>

#include "host/host.h"
#include "host/windows/windows_host.h"

namespace {

// Pipes and the console wait for the other side; disk files do not.
bool MayWait(HostHandle handle) {
  DWORD type = GetFileType(reinterpret_cast<HANDLE>(handle));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

// Whether the system takes `wide` for one of its devices (COM1, LPT1, AUX
// and the like, in any directory): those it gives the full name \\.\NAME.
bool NamesADevice(const wchar_t* wide) {
  wchar_t full[kHostNameSize];
  DWORD length = GetFullPathNameW(wide, kHostNameSize, full, nullptr);
  return length >= 4 && length < kHostNameSize && full[0] == L'\\' && full[1] == L'\\' &&
         full[2] == L'.' && full[3] == L'\\';
}

// One ReadFile or WriteFile takes a DWORD of bytes.
DWORD Portion(size_t size) { return size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size); }

}  // namespace

uint16_t HostOpen(HostName& host, HostHandle& handle, HandleKind& kind, uint64_t* size,
                  bool* not_there) {
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(host.path, wide)) {
    host.failure = NameFailure::kOther;
    return kPathNotFound;
  }
  // Looked at before it is opened: opening a device already acts on it (a
  // serial line hangs up a caller), so only a file on a disk, or a device
  // that the name itself designates, is ever opened.
  if (!host.device) {
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      if (not_there != nullptr) {
        *not_there = true;
        return kFileNotFound;
      }
      host.failure = NameFailureFromWindowsError(error);
      return FailureFromWindowsError(error, Transfer::kRead);
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) || NamesADevice(wide)) {
      host.failure = NameFailure::kNotAFile;
      return kAccessDenied;
    }
  }
  // Others may read and even replace the file meanwhile, as on POSIX hosts.
  HANDLE opened = RobustOpen(wide, GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (opened == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    host.failure = NameFailureFromWindowsError(error);
    // A directory is refused as access denied; it is not a file to read.
    if (error == ERROR_ACCESS_DENIED && HostIsDirectory(host.path)) {
      host.failure = NameFailure::kNotAFile;
    }
    return FailureFromWindowsError(error, Transfer::kRead);
  }
  handle = reinterpret_cast<HostHandle>(opened);
  kind = HostKindOf(handle);
  // Only files on a disk are read, besides the devices the name itself means.
  if (kind != HandleKind::kRegularFile && !host.device) {
    CloseHandle(opened);
    host.failure = NameFailure::kNotAFile;
    return kAccessDenied;
  }
  LARGE_INTEGER bytes = {};
  if (size != nullptr) {
    *size = kind == HandleKind::kRegularFile && GetFileSizeEx(opened, &bytes)
                ? static_cast<uint64_t>(bytes.QuadPart)
                : 0;
  }
  return 0;
}

void HostWaitToRead(HostHandle /*handle*/) {
  // HostRead's own wait is the one that a break ends; one that came before
  // ends the run here.
  if (HostTakeBreak()) HostEndRunForBreak();
}

uint16_t HostRead(HostHandle handle, char* buffer, size_t size, size_t& got) {
  got = 0;
  bool waits = MayWait(handle);
  if (waits) BeginBreakableWait();
  DWORD taken = 0;
  BOOL ok = ReadFile(reinterpret_cast<HANDLE>(handle), buffer, Portion(size), &taken, nullptr);
  DWORD error = ok ? 0 : GetLastError();
  if (waits) EndBreakableWait();
  got = taken;
  // A pipe whose writer has gone is at its end, not broken.
  if (!ok && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
    return FailureFromWindowsError(error, Transfer::kRead);
  }
  return 0;
}

uint16_t HostWrite(HostHandle handle, const char* bytes, size_t size, size_t& put) {
  put = 0;
  bool waits = MayWait(handle);
  if (waits) BeginBreakableWait();
  DWORD taken = 0;
  BOOL ok = WriteFile(reinterpret_cast<HANDLE>(handle), bytes, Portion(size), &taken, nullptr);
  DWORD error = ok ? 0 : GetLastError();
  if (waits) EndBreakableWait();
  put = taken;
  return ok ? 0 : FailureFromWindowsError(error, Transfer::kWrite);
}

uint16_t HostClose(HostHandle handle, Transfer direction) {
  DWORD cut = CutOverwritten(reinterpret_cast<HANDLE>(handle));
  if (!CloseHandle(reinterpret_cast<HANDLE>(handle))) {
    return FailureFromWindowsError(GetLastError(), direction);
  }
  return cut == 0 ? 0 : FailureFromWindowsError(cut, direction);
}

HostHandle HostStandardInput() {
  return reinterpret_cast<HostHandle>(GetStdHandle(STD_INPUT_HANDLE));
}

HostHandle HostStandardOutput() {
  return reinterpret_cast<HostHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

namespace {

bool standard_input_was_closed = false;
bool standard_output_was_closed = false;

}  // namespace

void HostSettleStandardStreams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD stream : streams) {
    HANDLE current = GetStdHandle(stream);
    if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
    if (stream == STD_INPUT_HANDLE) standard_input_was_closed = true;
    if (stream == STD_OUTPUT_HANDLE) standard_output_was_closed = true;
    HANDLE null = RobustOpen(L"NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(stream, null);
  }
}

bool HostStandardInputWasClosed() { return standard_input_was_closed; }

bool HostStandardOutputWasClosed() { return standard_output_was_closed; }

void ResetFileCalls() { standard_input_was_closed = standard_output_was_closed = false; }

HostFileIdentity HostIdentityOf(HostHandle handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (HostKindOf(handle) != HandleKind::kRegularFile ||
      !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info)) {
    return {};
  }
  uint64_t index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return {info.dwVolumeSerialNumber, index, true};
}

HandleKind HostKindOf(HostHandle handle) {
  switch (GetFileType(reinterpret_cast<HANDLE>(handle))) {
    case FILE_TYPE_DISK:
      return HandleKind::kRegularFile;
    case FILE_TYPE_CHAR:
      return HandleKind::kDevice;
    default:
      return HandleKind::kOther;
  }
}

bool HostIsDirectory(const char* path) {
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(path, wide)) return false;
  DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only the read-only attribute is told; the access lists are left to the
// system's own "access denied".
WriteRefusal HostWhyNotWritable(const char* path) {
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(path, wide)) return WriteRefusal::kUnknown;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return WriteRefusal::kUnknown;
  }
  return (attributes & FILE_ATTRIBUTE_READONLY) ? WriteRefusal::kFileNotWritable
                                                : WriteRefusal::kUnknown;
}

bool HostIsTerminal(HostHandle handle) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

HANDLE RobustOpen(const wchar_t* wide, DWORD access, DWORD sharing, DWORD disposition) {
  return CreateFileW(wide, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
