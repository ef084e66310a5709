// Writing files on Windows: a regular file replaced as a whole through a new
// file beside it and one MoveFileEx, the files the run reads from refused.
// The system's own rules guard shared directories.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "host/windows_host.h"

namespace {

struct Replacement {
  bool pending = false;
  wchar_t path[kHostNameSize];
  wchar_t target[kHostNameSize];
};
constinit Replacement replacement{};

// What an existing file `wide` is: whether it is there, on a disk, and which.
struct Existing {
  bool exists = false;
  bool on_disk = false;
  HostFileIdentity identity;
};

Existing LookAt(const wchar_t* wide) {
  Existing seen;
  HANDLE probe = CreateFileW(wide, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return seen;
  seen.exists = true;
  seen.on_disk = GetFileType(probe) == FILE_TYPE_DISK;
  seen.identity = HostIdentityOf(reinterpret_cast<HostHandle>(probe));
  CloseHandle(probe);
  return seen;
}

// ".<entry>.<suffix>" beside the target.
bool ReplacementName(const char* target, unsigned attempt, wchar_t (&out)[kHostNameSize]) {
  std::string_view path = target;
  size_t slash = path.find_last_of("\\/");
  std::string_view directory = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
  std::string_view entry = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (entry.size() > 200) entry = entry.substr(0, 200);
  char name[kHostNameSize];
  int length = std::snprintf(
      name, sizeof name, "%.*s.%.*s.%08lx%02x", static_cast<int>(directory.size()),
      directory.data(), static_cast<int>(entry.size()), entry.data(),
      static_cast<unsigned long>(GetCurrentProcessId() ^ GetTickCount()), attempt & 0xFF);
  return length > 0 && static_cast<size_t>(length) < sizeof name && WideNameOf(name, out);
}

HANDLE OpenToWrite(const wchar_t* wide, DWORD disposition) {
  return CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void RemoveReplacement() {
  DeleteFileW(replacement.path);
  replacement.pending = false;
}

}  // namespace

uint16_t HostOpenToWrite(const ShortText<>& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind) {
  HostName host;
  if (uint16_t failure = ResolveHostName(name, host, NameUse::kWrite)) return failure;
  wchar_t wide[kHostNameSize];
  if (!WideNameOf(host.path, wide)) return kPathNotFound;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kAccessDenied;
  }
  Existing existing = LookAt(wide);
  for (size_t i = 0; i < keep_count; ++i) {
    if (SameHostFile(existing.identity, keep[i])) return kAccessDenied;
  }
  // Devices and pipes are written in place.
  bool whole_file = !host.device && (!existing.exists || existing.on_disk);
  if (way == WriteWay::kWhole && whole_file && !replacement.pending) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      if (!ReplacementName(host.path, attempt, replacement.path)) break;
      HANDLE created = OpenToWrite(replacement.path, CREATE_NEW);
      if (created == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        break;  // no new file here: written in place below
      }
      std::memcpy(replacement.target, wide, sizeof wide);
      replacement.pending = true;
      handle = reinterpret_cast<HostHandle>(created);
      kind = HandleKind::kRegularFile;
      return 0;
    }
  }
  way = WriteWay::kInPlace;
  HANDLE opened = OpenToWrite(wide, CREATE_ALWAYS);
  if (opened == INVALID_HANDLE_VALUE) {
    return FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  }
  handle = reinterpret_cast<HostHandle>(opened);
  kind = HostKindOf(handle);
  return 0;
}

uint16_t HostCommitReplacement(HostHandle handle) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  uint16_t failure = 0;
  if (!FlushFileBuffers(file)) failure = FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  if (!CloseHandle(file) && failure == 0) {
    failure = FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  }
  if (failure == 0 && !MoveFileExW(replacement.path, replacement.target,
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = FailureFromWindowsError(GetLastError(), Transfer::kWrite);
  }
  if (failure != 0) {
    RemoveReplacement();
  } else {
    replacement.pending = false;
  }
  return failure;
}

void HostAbandonReplacement() {
  if (replacement.pending) RemoveReplacement();
}
