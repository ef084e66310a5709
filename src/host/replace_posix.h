// What the POSIX files that write the report share: the file a written name
// leads to, held by a descriptor of its directory, and the new file that
// replaces it as a whole. Nothing outside src/host/ includes this.
#ifndef KORVENAL_HOST_REPLACE_POSIX_H_
#define KORVENAL_HOST_REPLACE_POSIX_H_

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "replacement/replacement.h"
#include "replacement/replacement_name.h"

// An entry's name within its directory, NUL-terminated; a file name takes
// at most 255 bytes.
inline constexpr size_t kEntrySize = kReplacementNameSize;

// Where a write to a name goes: the file itself, every link followed, and
// the directory that holds it, open from the moment the name was resolved,
// so that a directory moved meanwhile still receives the file.
struct WriteTarget {
  enum class Kind : uint8_t { kNew, kRegular, kFifo, kCharacterDevice };
  Kind kind = Kind::kNew;
  HostName path;
  int directory = -1;
  char entry[kEntrySize] = {};
  struct stat old = {};  // the existing file, for every kind but kNew
  // A regular file mounted over its name, which no rename replaces.
  bool mount_point = false;
  // Set when the new file is created: whether this host names open files
  // in /proc/self/fd, through which an unnamed file gets its name and the
  // old file's attributes are read by the held directory's entry.
  bool open_files_named = false;
};

// Creates the new file that will replace `target` (a regular file or a new
// one) and takes over its directory descriptor: kCreated with `handle`.
// kInPlace when the directory takes no new file from this user, when the
// old file's owner, bits, ACL or extended attributes cannot be carried over,
// or when a replacement is under way already: the caller writes in place. kFailed with `failure` for anything else
// (no space, no inode, quota, an I/O error), nothing left behind.
Creation CreateReplacement(WriteTarget& target, int& handle, uint16_t& failure);

// What CreateReplacement would answer for `target`, found without leaving
// anything: the new file is created unnamed, given the old file's attributes
// and closed at once; where the file system has no unnamed files, only the
// directory's permission for a new entry is asked. The directory stays
// held.
Creation ProbeReplacement(WriteTarget& target, uint16_t& failure);

// Gives the new file `handle` what the old one of `target` has: owner and
// group, permission bits, the ACL and every extended attribute this user can
// read. Returns 0 or the errno of the first that could not be carried.
int CarryAttributes(int handle, const WriteTarget& target);

// Removes from `directory` the new files for `entry` that runs killed on the
// way left: names with the program's mark (IsReplacementNameOf) that are
// regular files of this user with one link that no process holds locked.
// Each run holds its own new file locked for as long as it exists. Nothing
// without the mark is touched, however much it looks like a leftover.
void SweepStaleReplacements(int directory, std::string_view entry);

// Removes the new file's name, if it has one, and touches nothing else: what
// an ending run must not leave behind (end_run_posix.cc). Safe in a signal
// handler.
void RemoveReplacementName();

// The regular file that a replacement writes in place over its old bytes:
// `handle` is cut where the new bytes end (its offset) when it is closed and
// at every end of the run, as a truncating open would have left it.
void NoteOverwritten(int handle);
// Cuts the file noted, if it is `handle`, and forgets it; returns 0 or the
// errno of the cut. With -1, at the end of a run: whichever it is, once a
// byte of it has been written. Safe in a signal handler.
int CutOverwritten(int handle);
// Forgets the file noted, without cutting it.
void ResetWrittenInPlace();

// Forgets a replacement under way, without touching any file.
void ResetReplacement();

#endif  // KORVENAL_HOST_REPLACE_POSIX_H_
