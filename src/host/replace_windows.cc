// Writing files on Windows: where a written name leads and what is refused
// before anything is created, the files the run reads from among them. A
// regular file is replaced as a whole (replacement_windows.cc), anything
// else written in place. Nothing here opens the report without sharing it
// for reading, writing and deleting. The system's own rules guard shared
// directories.
#include <windows.h>

#include <cstddef>

#include "host/host.h"
#include "host/host_names.h"
#include "host/windows_host.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What an existing file `wide` is: whether it is there, a directory, read
// only, on a disk, and which.
struct Existing {
  bool exists = false;
  bool directory = false;
  bool read_only = false;
  bool on_disk = false;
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
  CloseHandle(probe);
  return seen;
}

}  // namespace

uint16_t HostOpenToWrite(const ShortText<>& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind) {
  HostName host;
  if (uint16_t failure = ResolveHostName(name, host, NameUse::kWrite)) return failure;
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(host.path, wide)) return kPathNotFound;
  Existing existing = LookAt(wide);
  // A read-only report is refused, as it would be written in place.
  if (existing.directory || (existing.read_only && !host.device)) return kAccessDenied;
  for (size_t i = 0; i < keep_count; ++i) {
    if (SameHostFile(existing.identity, keep[i])) return kAccessDenied;
  }
  // Devices and pipes are written in place.
  bool whole_file = !host.device && (!existing.exists || existing.on_disk);
  if (way == WriteWay::kWhole && whole_file) {
    HANDLE created;
    uint16_t failure = 0;
    switch (CreateReplacement(host.path, wide, created, failure)) {
      case Creation::kCreated:
        handle = reinterpret_cast<HostHandle>(created);
        kind = HandleKind::kRegularFile;
        return 0;
      case Creation::kFailed:
        return failure;
      case Creation::kInPlace:
        break;
    }
  }
  way = WriteWay::kInPlace;
  HANDLE opened = RobustOpen(wide, GENERIC_WRITE, kShareAll, CREATE_ALWAYS);
  if (opened == INVALID_HANDLE_VALUE) {
    return FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  }
  handle = reinterpret_cast<HostHandle>(opened);
  kind = HostKindOf(handle);
  return 0;
}

uint16_t HostProbeCreate(const ShortText<>& name) {
  HostName host;
  if (uint16_t failure = ResolveHostName(name, host, NameUse::kWrite)) return failure;
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(host.path, wide)) return kPathNotFound;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    bool refused = attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    return refused ? kAccessDenied : 0;
  }
  DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) return FailureFromWindowsError(error, Transfer::kWrite);
  // A new file needs its directory; the system has told that it exists.
  return 0;
}
