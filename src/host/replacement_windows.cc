// The report replaced as a whole on Windows: a new file written beside it,
// flushed, and renamed over it through its own handle with POSIX semantics
// where the system has them (readers of the old file keep it), else with
// MoveFileEx. Every stop of the run removes the new file.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "host/windows_host.h"
#include "replacement/replacement.h"
#include "replacement/replacement_name.h"

namespace {

struct Replacement {
  ReplacementTurn turn;
  HANDLE file = INVALID_HANDLE_VALUE;  // the new file, while it is open
  wchar_t path[kHostNameSize];
  wchar_t target[kHostNameSize];
  char entry[kReplacementNameSize];  // the report's name in its directory
  size_t directory_length = 0;       // of `path`, up to and with its last separator
};
constinit Replacement replacement{};

// The new file's name beside the target, its letters drawn from the
// process, the time and the attempt.
bool ReplacementName(const char* target, unsigned attempt, wchar_t (&out)[kHostNameSize]) {
  std::string_view path = target;
  size_t slash = path.find_last_of("\\/");
  std::string_view directory = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
  std::string_view entry = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (entry.size() >= sizeof replacement.entry) return false;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  char name[kReplacementNameSize];
  MakeReplacementName(
      entry, ReplacementSeed(GetCurrentProcessId(), static_cast<uint64_t>(now.QuadPart), attempt),
      name);
  char whole[kHostNameSize];
  int length = std::snprintf(whole, sizeof whole, "%.*s%s", static_cast<int>(directory.size()),
                             directory.data(), name);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof whole || !WideNameOf(whole, out)) {
    return false;
  }
  std::memcpy(replacement.entry, entry.data(), entry.size());
  replacement.entry[entry.size()] = '\0';
  int directory_length = MultiByteToWideChar(CP_UTF8, 0, directory.data(),
                                             static_cast<int>(directory.size()), nullptr, 0);
  replacement.directory_length = directory_length > 0 ? static_cast<size_t>(directory_length) : 0;
  return true;
}

void RemoveReplacement() {
  if (replacement.file != INVALID_HANDLE_VALUE) {
    // Open without sharing for deletion: deleted through its own handle, as
    // it closes with the process.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(replacement.file, FileDispositionInfo, &disposition,
                               sizeof disposition);
  } else {
    DeleteFileW(replacement.path);
  }
  replacement.turn.Release();
}

// What killed runs left beside the report: new files of its name that were
// last written a minute ago or more. A live run holds its new file open
// without sharing it for deletion, except for the 2 seconds at most of a
// MoveFileEx that a reader blocks; the system refuses to delete the first,
// and the age spares the second.
constexpr ULONGLONG kStaleAfter100ns = 60ull * 10 * 1000 * 1000;

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void SweepStaleReplacements() {
  wchar_t pattern[kHostNameSize];
  size_t length = replacement.directory_length;
  if (length + 3 > kHostNameSize) return;
  std::memcpy(pattern, replacement.path, length * sizeof(wchar_t));
  pattern[length] = L'.';
  pattern[length + 1] = L'*';
  pattern[length + 2] = L'\0';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  ULONGLONG now = Ticks(now_time);
  do {
    char name[kReplacementNameSize];
    int name_length =
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
    if (name_length <= 0) continue;
    EntrySeen seen;
    seen.name = name;
    seen.plain_file =
        (found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    ULONGLONG written = Ticks(found.ftLastWriteTime);
    if (!MayBeLeftover(seen, replacement.entry) || written > now ||
        now - written < kStaleAfter100ns) {
      continue;
    }
    wchar_t stale[kHostNameSize];
    size_t stale_length = std::wcslen(found.cFileName);
    if (length + stale_length + 1 > kHostNameSize) continue;
    std::memcpy(stale, replacement.path, length * sizeof(wchar_t));
    std::memcpy(stale + length, found.cFileName, (stale_length + 1) * sizeof(wchar_t));
    DeleteFileW(stale);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A display that shows the report holds it for milliseconds at a time: a
// replacement it blocks is tried again after 1, 2, 4 ... ms, each pause at
// most 100 ms, for 2 seconds in all.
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

// Puts the new file in the target's place, retrying a rename that others
// block for the time a display takes; closes the new file in any case.
DWORD Replace(HANDLE file) {
  bool posix = true;
  DWORD error = 0;
  DWORD waited = 0;
  for (DWORD pause = kFirstPauseMs;;
       pause = pause * 2 > kLongestPauseMs ? kLongestPauseMs : pause * 2) {
    if (posix) {
      if (RenameWithPosixSemantics(file, replacement.target)) break;
      error = GetLastError();
      if (WithoutPosixRename(error)) {
        posix = false;
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        replacement.file = INVALID_HANDLE_VALUE;
        continue;
      }
    } else {
      if (MoveFileExW(replacement.path, replacement.target,
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = 0;
        break;
      }
      error = GetLastError();
    }
    if (!MayClearSoon(error) || waited >= kRetryForMs) break;
    Sleep(pause);
    waited += pause;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  replacement.file = INVALID_HANDLE_VALUE;
  return error;
}

}  // namespace

Creation CreateReplacement(const char* path, const wchar_t (&wide)[kHostNameSize], HANDLE& handle,
                           uint16_t& failure) {
  if (replacement.turn.Taken()) return Creation::kInPlace;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!ReplacementName(path, attempt, replacement.path)) break;
    // Not shared for deletion: no other run takes it for one left behind.
    HANDLE created = RobustOpen(replacement.path, GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW);
    if (created == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      // Only a directory that refuses this user a new file is written
      // into in place; a full disk or any other failure is the open's.
      if (error != ERROR_ACCESS_DENIED) {
        failure = FailureFromWindowsError(error, Transfer::kWrite);
        return Creation::kFailed;
      }
      break;
    }
    std::memcpy(replacement.target, wide, sizeof replacement.target);
    replacement.turn.Take();
    replacement.file = created;
    handle = created;
    return Creation::kCreated;
  }
  return Creation::kInPlace;
}

uint16_t HostCommitReplacement(HostHandle handle) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  DWORD error = FlushFileBuffers(file) ? 0 : GetLastError();
  if (error == 0) {
    error = Replace(file);
  } else {
    CloseHandle(file);
    replacement.file = INVALID_HANDLE_VALUE;
  }
  if (error != 0) {
    RemoveReplacement();
  } else {
    replacement.turn.Release();
    SweepStaleReplacements();
  }
  return error == 0 ? 0 : FailureFromWindowsError(error, Transfer::kWrite);
}

void HostAbandonReplacement() {
  if (replacement.turn.Taken()) RemoveReplacement();
}

void ResetReplacement() {
  replacement.turn.Release();
  replacement.file = INVALID_HANDLE_VALUE;
}
