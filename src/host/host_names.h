// How a DOS-style name from the configuration or the directory list finds its
// file on this host. A POSIX host has no drive letters, separates with "/"
// only, spells names in UTF-8 and tells upper from lower case, so the name is
// translated: one walk along its components (slash_lookup.h), which the
// POSIX host answers from the file system (names_posix.cc) and the memory
// host from its tree. On Windows the system resolves DOS names itself; the
// program only folds runs of separators into one and puts a mapped drive's
// directory in front (names_windows.cc).
#ifndef KORVENAL_HOST_HOST_NAMES_H_
#define KORVENAL_HOST_HOST_NAMES_H_

#include <cstddef>
#include <cstdint>

#include "text/short_text.h"

inline constexpr size_t kHostNameSize = 4096;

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

struct HostName {
  char path[kHostNameSize];  // NUL-terminated
  bool device = false;       // NUL or CON: a device of the host's own
  bool resolved = false;     // the whole name was looked up: `path` is its file
  // After a failed lookup or open: why, with `path` as far as it got.
  NameFailure failure = NameFailure::kNone;
};

// What the last HostOpen to read made of its name: the host path it resolved
// (as far as the lookup got, when a directory on the way failed) and why the
// open failed. A check shows this, the run's own answer, instead of looking
// the name up again.
extern HostName LastReadOpen;

// A name is looked up to read an existing file or to write one, which may
// create it.
enum class NameUse : uint8_t { kRead, kWrite };

// Translates a non-empty DOS name into a host path; on a POSIX host:
// - a leading drive letter with its colon is dropped ("C:\X" is "/X", "C:X"
//   is "X" in the current directory), unless the letter is mapped to a host
//   directory (host/drive_map.h): then both are "X" below that directory;
// - "\" and "/" both separate components, and empty components vanish;
// - bytes from 0x80 up are code page 437 and become UTF-8;
// - each component names the entry of exactly that spelling if there is one,
//   else the first entry (in byte order) that equals it when both are
//   folded as FoldDosName folds them (host/dos_names.h: the letters with
//   both cases in code page 437); a last component that matches nothing
//   stays as spelled, so a created file gets the name as written;
// - a last component NUL or CON (any case) names /dev/null or /dev/tty.
// - looked up to write, in a directory that others may write to and that has
//   the sticky bit (OthersMayPlantIn), a last component never turns into an
//   entry of another spelling that belongs to someone else: such entries are
//   no candidates, and the name is created as written.
// Returns 0; kPathNotFound when a directory on the way does not exist or the
// result would not fit; or the host's failure when a directory that has to be
// searched cannot be read, since the name cannot be told then. A failure
// leaves its reason in `out.failure`.
uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use = NameUse::kRead);

// Where this host finds names to read faster as spelled: writes into `out`
// the host path of `name` with each component taken as spelled, which the
// lookup would give wherever every component exists so, and returns true;
// false when names are looked up at once. On a POSIX host, until a lookup
// finds a name under another spelling, and again from the next that finds
// one as spelled (NoteNameLookedUpToRead, after each lookup of a name to
// read). Windows and the memory host look every name up.
bool SpellNameToTry(const ShortText<>& name, HostName& out);
void NoteNameLookedUpToRead();

// True for the bytes that separate the components of a host path: "/" on a
// POSIX host, "\\" and "/" on Windows.
bool IsHostSeparator(char c);

// Writes into `key` the form of the host path `path` under which two paths
// name the same entry as far as the host's rules for names tell: on a POSIX
// host, whose names differ by any byte, the path itself; on Windows, which
// finds names without regard to case, its full path upper-cased as the
// system compares names. False when it cannot be formed.
bool NameComparisonKey(const char* path, HostName& key);

// Forgets every kept directory listing and the last open, as at the start of
// a run.
void ResetHostNames();

#endif  // KORVENAL_HOST_HOST_NAMES_H_
