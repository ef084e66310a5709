// The host seam: every call the program makes into the operating system, as
// free functions over plain handles. Each host has its own implementation
// files beside this header, in pairs of one shape (files_posix.cc and
// files_windows.cc, ...); the build picks the ones of the host it builds
// for, and nothing above this folder knows which. Each section below names
// its pair. Buffering, the pending failure and its rules stay with the file
// layer.
//
// Beside this header: the host path a DOS name's lookup gives and what
// differs per system about names (host_names.h, in names_*.cc; the lookup
// itself is names/names.h's, above the host), the program's failure codes
// (failure_codes.h) and the end of a run (end_run.h, in end_run_*.cc). A
// host's own headers (posix_host.h, windows_host.h, ...) are for its
// implementation files alone.
#ifndef KORVENAL_HOST_HOST_H_
#define KORVENAL_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/end_run.h"
#include "host/failure_codes.h"
#include "host/host_names.h"
#include "replacement/replacement.h"
#include "text/line_end.h"
#include "text/short_text.h"

// A file, device or stream the host has opened for the program. Wide enough
// for every host's kind of handle.
using HostHandle = intptr_t;

// What a handle leads to. A regular file that takes fewer bytes than offered
// is full; a device takes what it takes, and is handed each write at once.
enum class HandleKind : uint8_t { kRegularFile, kDevice, kOther };

// --- files: files_posix.cc, files_windows.cc ---------------------------------

// Which file a name or handle leads to, so that two names of one file can be
// told; known only for regular files.
struct HostFileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
};

inline bool SameHostFile(const HostFileIdentity& a, const HostFileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// Nothing here ever waits for a file that nobody feeds: special files are
// told apart before they are used.
//
// Opens the file at the host path `name` (a DOS name looked up to read,
// names/names.h), to read: an existing regular file at its first byte, links followed; a
// device that the name itself designates (NUL, CON) opens as well; anything
// else (a FIFO, a socket, a device, a directory) is refused as access denied.
// Returns 0 with `handle` and `kind` set, or the failure code. A name is
// looked at before it is opened: no other device, and no FIFO, is ever
// opened to read. Where the host can open again what it looked at (POSIX
// hosts with the system's /proc), the object opened is the one looked at,
// whatever the name has come to lead to since; elsewhere the open goes by
// the name again, so something swapped in under it meanwhile is opened, and
// refused once open, unread.
// With `size`, a file opened to read gives the size it has now there (0 for
// anything but a regular file, and for one the host cannot size, as /proc's).
// A failure leaves its reason in `name.failure`. With `not_there`, a path
// that is only a guess at the lookup's answer: where nothing can be looked at
// under it, the open returns a failure at once with `*not_there` set, and
// `name.failure` as it was, for the caller to look the name up.
// A file is opened to write with HostOpenToWrite.
uint16_t HostOpen(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size = nullptr,
                  bool* not_there = nullptr);

// The identity of what `handle` reads or writes.
HostFileIdentity HostIdentityOf(HostHandle handle);

// Waits until a handle that is not a regular file (a pipe, a terminal) has
// something to read. The break key ends the wait and the run, also when it
// came before the wait began.
void HostWaitToRead(HostHandle handle);

// Fetches up to `size` bytes; `got` is 0 at the end of the file. Returns 0 or
// the failure code. A wait that the break key interrupts ends the run for the
// break (HostEndRunForBreak); any other interruption is retried.
uint16_t HostRead(HostHandle handle, char* buffer, size_t size, size_t& got);

// Hands `size` bytes to the host in one call; `put` says how many it took,
// which may be fewer. A stream that takes nothing for now is waited on.
// Returns 0 or the failure code. Interruptions as for HostRead.
uint16_t HostWrite(HostHandle handle, const char* bytes, size_t size, size_t& put);

// Releases the handle, also when the host reports a failure of the close,
// which is returned as the failure code for `direction`.
uint16_t HostClose(HostHandle handle, Transfer direction);

// The process's standard streams; they are never closed by the program.
HostHandle HostStandardInput();
HostHandle HostStandardOutput();

// Gives each standard stream that the program was started without a harmless
// one (the null device), before anything is opened: a file opened in its
// place would receive what is meant for that stream.
void HostSettleStandardStreams();

// Whether HostSettleStandardStreams found the standard input or output
// closed. The null device in its place takes any text and gives none: text
// meant for a closed output, or a list from a closed input, would be lost
// while the run said all went well.
bool HostStandardInputWasClosed();
bool HostStandardOutputWasClosed();

// What `handle` leads to, asked of the host anew at every call: a regular
// (disk) file, a character device (a terminal, NUL), or kOther for anything
// else (a pipe, a socket, a directory) and for a handle the host cannot tell.
HandleKind HostKindOf(HostHandle handle);

// True when the host path `path` names an existing directory.
bool HostIsDirectory(const char* path);

// True when the handle reads from or writes to a terminal.
bool HostIsTerminal(HostHandle handle);

// --- directories, as the lookup of names asks: names_posix.cc ---------------
// Asked only where the system does not find DOS names itself (not on
// Windows); the walk along a name's components and the listings it keeps
// are the names' (src/names/), above the host.

// A directory that a name to be written is looked up in, as far as the rule
// against names planted by others needs it: whether it has the sticky bit
// and others may write to it, and who owns it.
struct LookupDirectory {
  bool others_may_plant = false;
  uint64_t owner = 0;
};

// Whether the host path `path` names an entry, links not followed.
bool HostEntryExists(const char* path);

// Fills `directory` for the directory at `path`; false when it cannot be
// told, which the lookup takes as a directory nobody else plants in.
bool HostLookUpDirectory(const char* path, LookupDirectory& directory);

// Whether the entry `entry` of the directory at `path`, which `directory`
// describes, belongs to the user or to the directory's owner.
bool HostMayUseEntry(const LookupDirectory& directory, const char* path, const char* entry);

// Which directory one is, and when it last changed (its modification and
// change times), so that what was read of it can tell that it still
// describes it.
struct HostDirectoryIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  int64_t changed_seconds = 0;
  int64_t changed_nanoseconds = 0;
};

inline bool SameHostDirectory(const HostDirectoryIdentity& a, const HostDirectoryIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.modified_seconds == b.modified_seconds &&
         a.modified_nanoseconds == b.modified_nanoseconds &&
         a.changed_seconds == b.changed_seconds && a.changed_nanoseconds == b.changed_nanoseconds;
}

// The identity of the directory at `path` now; false when it cannot be told.
bool HostIdentifyDirectory(const char* path, HostDirectoryIdentity& identity);

// What a directory's entries are handed to as HostListDirectory reads them.
// `begin` comes first, with the directory's identity as it was opened (before
// its entries, so that a change while they are read shows), or nullptr when
// it cannot be told; then `add` with each entry's name, "." and ".." among
// them. Either returns false when there is no room for what it is given.
struct DirectoryReader {
  bool (*begin)(const HostDirectoryIdentity* identity);
  bool (*add)(std::string_view name);
};

// Reads every entry of the directory at `path` into `reader`. Returns 0; the
// failure of the directory's open or read, with its reason in `why`; or, when
// `reader` or the host found no room, kGeneralFailure with the reason kOther.
uint16_t HostListDirectory(const char* path, const DirectoryReader& reader, NameFailure& why);

// --- writing a file: replace_posix.cc, replace_windows.cc --------------------
// A report is replaced as a whole by replacement_posix.cc and
// replacement_windows.cc; on POSIX hosts attributes_posix.cc carries the old
// file's owner, bits and attributes over and sweep_posix.cc removes what
// killed runs left. The rules they share, the new file's name among them,
// are src/replacement/'s.

// How a file opened to write takes the place of what the name held.
// kInPlace: a regular file is created or truncated and written as it goes.
// kWhole: a regular file (or a new one) is written to a new file beside it,
// which HostCommitReplacement puts in its place in one step, so that readers
// see the whole old file or the whole new one; where no new file can take its
// place (InPlaceReason), it is written in place after all: opened without
// truncating, so that HostReserve can be asked first, then overwritten from
// its first byte and cut where the new bytes end when it is closed or the run
// ends.
enum class WriteWay : uint8_t {
  kInPlace,  // written where it is, from its first byte
  kWhole,    // replaced by a new file put in its place; kInPlace where none can be
};

// Opens `name`, a DOS name already looked up to write (names/names.h:
// ResolveHostName with NameUse::kWrite), to write. A character device, or a
// FIFO that has a reader, is written in place (kDevice); a FIFO without a
// reader, a directory, a socket or a disk is refused as access denied, at
// once. Links are followed to their file, except that in a directory that
// others may write to and that has the sticky bit, a link or an existing file
// that belongs neither to this user nor to the directory's owner is refused.
// So is a regular file whose identity is one of the `keep_count` in `keep`.
// `way` is the way wanted, and afterwards the way used: kWhole only for one
// replacement at a time.
uint16_t HostOpenToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind);

// For a handle opened kWhole: flushes it to the disk, closes it and puts the
// new file in the old one's place. On any failure the new file is removed and
// the old one stays as it was; returns that failure.
uint16_t HostCommitReplacement(HostHandle handle);

// Removes the new file of a replacement that will not be committed, if one is
// under way, without closing anything. A stop of the run has EndRun do it.
void HostAbandonReplacement();

// What HostOpenToWrite of `name` (looked up to write) with kWhole and the same kept
// identities would return, found by the same steps on the same objects in
// the same order, but without creating, emptying, writing or naming
// anything: the new file it would create is created unnamed and closed at
// once, a file it would write in place is opened as the run would open it
// and closed (not a device or a FIFO, whose open or close acts). 0 when the
// file could be created or replaced, with `reason` saying how it would be
// written.
uint16_t HostProbeCreate(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                         InPlaceReason& reason);

// Makes sure that `length` bytes fit the regular file `handle`, opened to
// write in place, before its old bytes are overwritten: within the process's
// file size limit, and with the blocks reserved where the file system can
// reserve them (else nothing is reserved). Does not change the file's size or
// bytes. Anything but a regular file needs no room. Returns 0 or the failure
// code: kDiskFull for a limit or a disk that the bytes would not fit.
uint16_t HostReserve(HostHandle handle, uint64_t length);

// 0 when a file of `length` bytes stays within the process's file size
// limit, else kDiskFull.
uint16_t HostSizeLimitAllows(uint64_t length);

// --- memory: memory_posix.cc, memory_windows.cc ------------------------------

// `bytes` of zeroed memory from the host, outside the heap, for storage that
// grows with what a run meets; nullptr when the host has none to give.
void* HostMapMemory(size_t bytes);

// Gives back memory that HostMapMemory gave, with the size asked for then.
void HostUnmapMemory(void* memory, size_t bytes);

// --- console and break key: console_posix.cc, console_windows.cc -------------

// The console's colour until a statement gives it one: light grey.
inline constexpr uint8_t kHostConsoleStartColour = 7;

// Readies the console (the standard error, so that the report can go to the
// standard output unmixed), arms the break key and, where the system has
// them, the signals that end a run (each removes the report's new file
// first), and makes a closed pipe or an exceeded file size limit a write
// failure instead of a silent end.
void HostPrepareConsole();

// Shows code page 437 `text` on the console in palette colour `colour`, then
// a line end if asked, in the host's own text and line ends. Colours are
// produced only on a terminal. `colour` is the console's colour from then on,
// the one the break's "^C" is shown in. Never fails.
void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end);

// True when the break key was pressed since the last call; clears the flag.
bool HostTakeBreak();

// The one end of a run for the break, wherever it is noticed (after a console
// statement, between the phases, in a wait): clears the break, drops the
// type-ahead, shows "^C" and a line end in the console's colour and ends the
// run through EndRun with ExitStatus::kBreak, which removes a replacement's
// new file.
[[noreturn]] void HostEndRunForBreak();

// Drops the keystrokes waiting on a terminal's input.
void HostDiscardTypeAhead();

// Returns the host layer's own state to the start of a run: no break
// requested, the console not known as a terminal, its colour light grey.
void ResetHostState();

#endif  // KORVENAL_HOST_HOST_H_
