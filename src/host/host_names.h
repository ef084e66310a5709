// SPDX-License-Identifier: MIT
// The host's half of how a DOS name finds its file: the host path that a
// lookup gives and the host opens, why one led to no file, and what differs
// per system about names. The lookup itself is written once above the host
// (names/names.h). A POSIX host has no drive letters, separates with "/"
// only, spells names in UTF-8 and tells upper from lower case: the lookup
// walks a name's components, asking the host about the directories on the
// way (host.h). Windows folds case and finds DOS names itself: the lookup
// only translates a name, and hands it over.
#ifndef KORVENAL_HOST_HOST_NAMES_H_
#define KORVENAL_HOST_HOST_NAMES_H_

#include <cstddef>
#include <cstdint>

inline constexpr size_t kHostNameSize = 4096;

// Whether the system folds the case of names and finds DOS names (drive
// letters, both separators, devices) itself, as Windows does; set by the
// build for the host it builds on.
inline constexpr bool kHostFindsDosNames = KORVENAL_HOST_FINDS_DOS_NAMES != 0;

// Why a name led to no file that could be read, finer than the failure code
// that a run acts on: what a check tells the sysop.
enum class NameFailure : uint8_t {
  kNone,
  kFileNotFound,   // the last component names nothing
  kPathNotFound,   // a directory on the way does not exist
  kNoAccess,       // a directory on the way may not be searched, or the file not read
  kLinkLoop,       // symbolic links that lead round in a circle, or too many of them
  kNotADirectory,  // a file stands where the name has a directory
  kTooLong,        // the host path, or one of its components, would be too long
  kNotAFile,       // a directory or a special file, which is never read
  kTooManyOpen,    // the host has no handle left
  kOther,
};

// A host path as the lookup gives it and the host takes it.
struct HostName {
  char path[kHostNameSize];  // NUL-terminated
  bool device = false;       // NUL or CON: a device of the host's own
  bool resolved = false;     // the whole name was looked up: `path` is its file
  // After a failed lookup or open: why, with `path` as far as it got.
  NameFailure failure = NameFailure::kNone;
};

// True for the bytes that separate the components of a host path: "/" on a
// POSIX host, "\\" and "/" on Windows.
bool IsHostSeparator(char c);

// Writes into `key` the form of the host path `path` under which two paths
// name the same entry as far as the host's rules for names tell: on a POSIX
// host, whose names differ by any byte, the path itself; on Windows, which
// finds names without regard to case, its full path upper-cased as the
// system compares names. False when it cannot be formed.
bool NameComparisonKey(const char* path, HostName& key);

// Gives back what the host holds to read directories with, as at the start
// of a run.
void ResetHostNames();

#endif  // KORVENAL_HOST_HOST_NAMES_H_
