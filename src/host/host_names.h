// How a DOS-style name from the configuration or the directory list finds its
// file on this host. A POSIX host has no drive letters, separates with "/"
// only, spells names in UTF-8 and tells upper from lower case, so the name is
// translated (names_posix.cc). On Windows the system resolves DOS names
// itself; the program only folds runs of separators into one and puts a
// mapped drive's directory in front (names_windows.cc).
#ifndef KORVENAL_HOST_HOST_NAMES_H_
#define KORVENAL_HOST_HOST_NAMES_H_

#include <cstddef>
#include <cstdint>

#include "text/short_text.h"

inline constexpr size_t kHostNameSize = 4096;

struct HostName {
  char path[kHostNameSize];  // NUL-terminated
  bool device = false;       // NUL or CON: a device of the host's own
};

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
//   upper-cased as UpperText does; a last component that matches nothing
//   stays as spelled, so a created file gets the name as written;
// - a last component NUL or CON (any case) names /dev/null or /dev/tty.
// - looked up to write, in a directory that others may write to and that has
//   the sticky bit (OthersMayPlantIn), a last component never turns into an
//   entry of another spelling that belongs to someone else: such entries are
//   no candidates, and the name is created as written.
// Returns 0; kPathNotFound when a directory on the way does not exist or the
// result would not fit; or the host's failure when a directory that has to be
// searched cannot be read, since the name cannot be told then.
uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use = NameUse::kRead);

// True for the bytes that separate the components of a host path: "/" on a
// POSIX host, "\\" and "/" on Windows.
bool IsHostSeparator(char c);

enum class HostEntryKind { kMissing, kFile, kDirectory, kOther };

// What the host path `name` names now, links followed.
HostEntryKind KindOfHostEntry(const HostName& name);

// Forgets every kept directory listing, as at the start of a run.
void ResetHostNames();

#endif  // KORVENAL_HOST_HOST_NAMES_H_
