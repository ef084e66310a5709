// SPDX-License-Identifier: MIT
// The new file that replaces a report on Windows: written beside it, flushed,
// and renamed over it through its own handle with POSIX semantics where the
// system has them (readers of the old file keep it), else with MoveFileEx.
// A live run holds its new file open without sharing it for deletion, which
// is how the sweep of another run tells it from one that a killed run left.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "host/windows/windows_host.h"

namespace {

HANDLE HandleOf(const HostNewFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// The directory part of the target's host path, up to and with its last
// separator.
std::string_view DirectoryOf(const HostWriteTarget& target) {
  std::string_view path = target.path.path;
  size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The wide name of `entry` beside the target.
bool WideNameBeside(const HostWriteTarget& target, const char* entry,
                    wchar_t (&out)[kHostNameSize]) {
  std::string_view directory = DirectoryOf(target);
  char whole[kHostNameSize];
  int length = std::snprintf(whole, sizeof whole, "%.*s%s", static_cast<int>(directory.size()),
                             directory.data(), entry);
  return length > 0 && static_cast<size_t>(length) < sizeof whole && WideNameOf(whole, out);
}

// A display that shows the report holds it for milliseconds at a time: a
// replacement it blocks is tried again after 1, 2, 4 ... ms, each pause at
// most 100 ms, for 2 seconds in all. A fact of this system, whose readers
// may hold a file without sharing its deletion: a POSIX rename never waits.
constexpr DWORD kFirstPauseMs = 1;
constexpr DWORD kLongestPauseMs = 100;
constexpr DWORD kRetryForMs = 2000;

bool MayClearSoon(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// What the system answers where it has no POSIX renames.
bool WithoutPosixRename(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The class of SetFileInformationByHandle that takes rename flags, which the
// headers declare only for builds aimed at newer systems than this one.
const auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the open new file over the target in one step: the old file's
// readers keep reading it, and the name leads to the new one at once.
bool RenameWithPosixSemantics(HANDLE file, const wchar_t* target) {
  size_t length = std::wcslen(target);
  // FILE_RENAME_INFO ends in the name; room for the longest one.
  alignas(FILE_RENAME_INFO) unsigned char
      room[sizeof(FILE_RENAME_INFO) + kHostNameSize * sizeof(wchar_t)];
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(room);
  std::memset(room, 0, sizeof room);
  rename->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(length * sizeof(wchar_t));
  std::memcpy(rename->FileName, target, (length + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(
             file, kFileRenameInfoEx, rename,
             static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t))) != 0;
}

// Puts the new file `path` in the place of `target`, retrying a rename that
// others block for the time a display takes; closes the new file in any
// case.
DWORD Replace(HostNewFile& file, const wchar_t* path, const wchar_t* target) {
  bool posix = true;
  DWORD error = 0;
  DWORD waited = 0;
  for (DWORD pause = kFirstPauseMs;;
       pause = pause * 2 > kLongestPauseMs ? kLongestPauseMs : pause * 2) {
    if (posix) {
      if (RenameWithPosixSemantics(HandleOf(file), target)) break;
      error = GetLastError();
      if (WithoutPosixRename(error)) {
        posix = false;
        CloseHandle(HandleOf(file));
        file.open = false;
        continue;
      }
    } else {
      if (MoveFileExW(path, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = 0;
        break;
      }
      error = GetLastError();
    }
    if (!MayClearSoon(error) || waited >= kRetryForMs) break;
    Sleep(pause);
    waited += pause;
  }
  if (file.open) CloseHandle(HandleOf(file));
  file.open = false;
  return error;
}

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A live run holds its new file open without sharing it for deletion,
// except for the 2 seconds at most of a MoveFileEx that a reader blocks: the
// system refuses to delete the first, and an age of a minute spares the
// second. A fact of this system, as the POSIX hosts' lock is of theirs.
constexpr ULONGLONG kStaleAfter100ns = 60ull * 10 * 1000 * 1000;

}  // namespace

void HostNameSeedParts(uint64_t& process, uint64_t& time) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  time = static_cast<uint64_t>(now.QuadPart);
  process = GetCurrentProcessId();
}

// Windows has no unnamed files.
HostCreation HostCreateUnnamedBeside(HostWriteTarget&, HostNewFile&, uint16_t&) {
  return HostCreation::kNotHere;
}

// Should every name be taken, the report is written in place. Only a
// directory that refuses this user a new file is written into in place; a
// full disk or any other failure is the open's.
HostCreation HostCreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                   uint16_t& failure) {
  failure = 0;
  wchar_t path[kHostNameSize];
  if (target.entry[0] == '\0' || !WideNameBeside(target, name, path)) {
    return HostCreation::kRefused;
  }
  // Not shared for deletion: no other run takes it for one left behind.
  HANDLE created =
      RobustOpen(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW);
  if (created == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return HostCreation::kNameTaken;
    if (error == ERROR_ACCESS_DENIED) return HostCreation::kRefused;
    failure = FailureFromWindowsError(error, Transfer::kWrite);
    return HostCreation::kFailed;
  }
  file = HostNewFile{reinterpret_cast<HostHandle>(created), true, -1};
  return HostCreation::kCreated;
}

// Its sharing claims it from its creation on.
bool HostClaimNewFile(const HostWriteTarget&, const char*, HostNewFile&) { return true; }

// Nothing is carried over: a new file has the attributes its directory
// gives.
HostCreation HostCarryAttributes(const HostNewFile&, const HostWriteTarget&, uint16_t&) {
  return HostCreation::kCreated;
}

uint16_t HostFlushNewFile(const HostNewFile& file) {
  return FlushFileBuffers(HandleOf(file))
             ? 0
             : FailureFromWindowsError(GetLastError(), Transfer::kWrite);
}

// Never asked: the new file always has its name.
HostCreation HostNameNewFile(const HostNewFile&, const HostWriteTarget&, const char*,
                             uint16_t& failure) {
  failure = kGeneralFailure;
  return HostCreation::kFailed;
}

// The rename goes through the open handle, which it closes.
uint16_t HostCloseBeforeRename(HostNewFile& file, bool renaming) {
  if (!renaming && file.open) {
    CloseHandle(HandleOf(file));
    file.open = false;
  }
  return 0;
}

uint16_t HostRenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name, bool&,
                        HostHandle&) {
  wchar_t path[kHostNameSize], wide_target[kHostNameSize];
  if (!WideNameBeside(target, name, path) || !WideNameOf(target.path.path, wide_target)) {
    return kPathNotFound;
  }
  DWORD error = Replace(file, path, wide_target);
  return error == 0 ? 0 : FailureFromWindowsError(error, Transfer::kWrite);
}

void HostRemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name) {
  if (file.open) {
    // Open without sharing for deletion: deleted through its own handle, as
    // it closes with the process.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(HandleOf(file), FileDispositionInfo, &disposition,
                               sizeof disposition);
    return;
  }
  wchar_t path[kHostNameSize];
  if (WideNameBeside(target, name, path)) DeleteFileW(path);
}

void HostDropClaim(HostNewFile&) {}

// No rename is refused for a mount point here.
uint16_t HostOverwriteWith(HostHandle, const HostWriteTarget&) { return kGeneralFailure; }

// A directory is not flushed by a handle of its own here: the rename is
// written through (MOVEFILE_WRITE_THROUGH, or the handle's own flush).
uint16_t HostFlushDirectory(const HostWriteTarget&) { return 0; }

// Its attributes and the time it was last written, looked up by its name.
bool HostLookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
  wchar_t wide[kHostNameSize];
  WIN32_FILE_ATTRIBUTE_DATA seen;
  if (!WideNameBeside(target, entry.name, wide) ||
      !GetFileAttributesExW(wide, GetFileExInfoStandard, &seen)) {
    return false;
  }
  entry.plain_file = (seen.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                               FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  entry.written = Ticks(seen.ftLastWriteTime);
  return true;
}

void HostRemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  ULONGLONG now = Ticks(now_time);
  if (entry.written > now || now - entry.written < kStaleAfter100ns) return;
  wchar_t stale[kHostNameSize];
  if (WideNameBeside(target, entry.name, stale)) DeleteFileW(stale);
}

// Windows has no signals that end a run: its break is seen on a thread of
// its own.
void HostHoldEndingSignals(HostSignalsHeld&) {}

void HostReleaseEndingSignals(const HostSignalsHeld&) {}
