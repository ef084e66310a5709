// SPDX-License-Identifier: MIT
// Writing files on Windows: where a written name leads and what is refused
// before anything is created, the files the run reads from among them. A
// regular file is replaced as a whole (new_file.cc), anything
// else written in place. Nothing here opens the report without sharing it
// for reading, writing and deleting. The system's own rules guard shared
// directories.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "host/windows/windows_host.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What an existing file `wide` is: whether it is there, a directory, read
// only, on a disk, and which, with how many names it has.
struct Existing {
  bool exists = false;
  bool directory = false;
  bool read_only = false;
  bool on_disk = false;
  DWORD links = 0;
  HostFileIdentity identity;
};

// Looked at by its attributes, without opening it; only a file on a disk is
// opened, for its identity, sharing everything.
Existing LookAt(const wchar_t* wide) {
  Existing seen;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(wide, GetFileExInfoStandard, &data)) {
    seen.exists = true;
    seen.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    seen.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (seen.directory || (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return seen;
  } else {
    // A device may have no attributes to tell (Wine's for a host device):
    // only an open shows what it is.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return seen;
  }
  HANDLE probe = RobustOpen(wide, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
  if (probe == INVALID_HANDLE_VALUE) return seen;
  seen.exists = true;
  seen.on_disk = GetFileType(probe) == FILE_TYPE_DISK;
  seen.identity = HostIdentityOf(reinterpret_cast<HostHandle>(probe));
  BY_HANDLE_FILE_INFORMATION info;
  if (seen.on_disk && GetFileInformationByHandle(probe, &info)) seen.links = info.nNumberOfLinks;
  CloseHandle(probe);
  return seen;
}

// Copies `text` into `out` whole; false when it does not fit.
bool CopyText(std::string_view text, char* out, size_t size) {
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// The file on a disk that a replacement writes in place over its old bytes,
// while it is open: it ends where the new bytes end.
HANDLE overwritten = INVALID_HANDLE_VALUE;

}  // namespace

// Refuses (kAccessDenied) a directory, a read-only file (it would be written
// in place) and, in the replacement, a source of the run. A device or a pipe
// is not on a disk; a hard link shows in the file's count of names. An entry
// too long for a name of the replacement's leaves `entry` empty: no new file
// is made beside it.
uint16_t HostLookAtWriteTarget(const HostName& host, HostWriteTarget& target) {
  target.path = host;
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(host.path, wide)) return kPathNotFound;
  Existing existing = LookAt(wide);
  if (existing.directory || (existing.read_only && !host.device)) return kAccessDenied;
  std::string_view path = host.path;
  size_t slash = path.find_last_of("\\/");
  std::string_view entry = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!CopyText(entry, target.entry, sizeof target.entry)) target.entry[0] = '\0';
  target.there = existing.exists;
  target.identity = existing.identity;
  if (host.device || (existing.exists && !existing.on_disk)) {
    target.kind = HostWriteTarget::Kind::kDevice;
  } else if (existing.exists) {
    target.kind = HostWriteTarget::Kind::kRegular;
    target.links = existing.links;
  }
  return 0;
}

// Nothing is held.
void HostLetGoOfWriteTarget(HostWriteTarget&) {}

// A replacement written in place keeps the old bytes until the new ones are
// known to fit (HostReserve): anything but a device is opened without
// truncating then.
uint16_t HostOpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                         HandleKind& kind) {
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(target.path.path, wide)) return kPathNotFound;
  bool overwrite = how != InPlaceOpen::kTruncating && target.kind != HostWriteTarget::Kind::kDevice;
  HANDLE opened =
      RobustOpen(wide, GENERIC_WRITE, kShareAll, overwrite ? OPEN_ALWAYS : CREATE_ALWAYS);
  if (opened == INVALID_HANDLE_VALUE) {
    return FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  }
  handle = reinterpret_cast<HostHandle>(opened);
  kind = HostKindOf(handle);
  if (overwrite && kind == HandleKind::kRegularFile) overwritten = opened;
  return 0;
}

// Nothing is created: where the directory would refuse the new file, the
// run writes in place, which this does not foresee. A new file needs its
// directory.
HostCreation HostProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) {
  failure = HostProbeOpenInPlace(target);
  return failure == 0 ? HostCreation::kCreated : HostCreation::kFailed;
}

bool HostDirectoryTakesNewFiles(const HostWriteTarget&) { return true; }

// Only whether the directory of a file that is not there is there.
uint16_t HostProbeOpenInPlace(const HostWriteTarget& target) {
  wchar_t wide[kHostNameSize];
  if (target.there || !WideNameOf(target.path.path, wide) ||
      GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES) {
    return 0;
  }
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 0 : FailureFromWindowsError(error, Transfer::kWrite);
}

uint16_t HostReserve(HostHandle handle, uint64_t length) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || length == 0) return 0;
  if (!GetFileSizeEx(file, &size)) return FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  // Less than the file's size would cut it.
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart =
      static_cast<LONGLONG>(length) > size.QuadPart ? static_cast<LONGLONG>(length) : size.QuadPart;
  if (SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation)) {
    return 0;
  }
  DWORD error = GetLastError();
  // A file system that reserves nothing.
  if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
      error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED) {
    return 0;
  }
  return FailureFromWindowsError(error, Transfer::kWrite);
}

// Windows has no limit on the size of a process's files.
uint16_t HostSizeLimitAllows(uint64_t) { return 0; }

void ResetWrittenInPlace() { overwritten = INVALID_HANDLE_VALUE; }

DWORD CutOverwritten(HANDLE handle) {
  if (overwritten == INVALID_HANDLE_VALUE || (handle != nullptr && handle != overwritten)) return 0;
  HANDLE noted = overwritten;
  overwritten = INVALID_HANDLE_VALUE;
  LARGE_INTEGER zero = {}, end;
  if (!SetFilePointerEx(noted, zero, &end, FILE_CURRENT)) return GetLastError();
  // A run that ends before its first byte was written has not begun to
  // overwrite: the old file stays whole.
  if (handle == nullptr && end.QuadPart == 0) return 0;
  return SetEndOfFile(noted) ? 0 : GetLastError();
}
