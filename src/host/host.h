// SPDX-License-Identifier: MIT
// The host seam: every call the program makes into the operating system, as
// free functions over plain handles. Each host answers them in a folder of
// its own below this one, in files of one name per job: unix/ what POSIX
// gives, linux/ what only Linux gives (chosen by the build's tests of the
// system's features, where unix/ has a plainer form of it or the build
// says what a port needs), and windows/. The build picks the ones of the
// host it builds for, and nothing above this folder knows which. Each
// section below names its files. Buffering, the pending failure and its
// rules stay with the file layer.
//
// Beside this header: the host path a DOS name's lookup gives and what
// differs per system about names (host_names.h, in */directories.cc; the lookup
// itself is names/names.h's, above the host), the program's failure codes
// (failure_codes.h) and the end of a run (end_run.h, in */end_run.cc). A
// host's own headers (unix/unix_host.h, windows/windows_host.h, ...) are
// for its implementation files alone.
#ifndef KORVENAL_HOST_HOST_H_
#define KORVENAL_HOST_HOST_H_

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/end_run.h"
#include "host/failure_codes.h"
#include "host/host_names.h"
#include "text/line_end.h"
#include "text/short_text.h"

// A file, device or stream the host has opened for the program. Wide enough
// for every host's kind of handle.
using HostHandle = intptr_t;

// What a handle leads to. A regular file that takes fewer bytes than offered
// is full; a device takes what it takes, and is handed each write at once.
enum class HandleKind : uint8_t { kRegularFile, kDevice, kOther };

// --- files: unix/files.cc, windows/files.cc ----------------------------------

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
// A file is opened to write by the report's replacement (src/replacement/),
// through HostLookAtWriteTarget and HostOpenInPlace.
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

// Why this user may not write the file at the host path `path` (a name
// looked up to write), or create it there, as far as the host can tell: the
// words a sysop can act on for a report that the run would refuse. Looks,
// and opens nothing to write.
enum class WriteRefusal : uint8_t {
  kUnknown,
  kReadOnlyFileSystem,
  kImmutable,            // the file may not be changed by anyone
  kAppendOnly,           // the file may only grow
  kFileNotWritable,      // its bits, owner or access list
  kDirectoryNotWritable  // no file there yet, and its directory takes none
};
WriteRefusal HostWhyNotWritable(const char* path);

// --- directories, as the lookup of names asks: unix/directories.cc ----------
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


// --- writing a file: linux/write_target.cc, windows/write_target.cc --------
// The small calls that the report's replacement (src/replacement/) is built
// on, the one flow for every host: it looks at where a write goes, creates a
// new file beside it, names it, puts it in place and removes it, and says
// when to write in place instead. The new file's calls are in
// linux/new_file.cc and windows/new_file.cc; on POSIX hosts
// linux/attributes.cc carries the old file's owner, bits and attributes over
// and unix/leftover_sweep.cc lists and removes what killed runs left.

// An entry's name within its directory, NUL-terminated: a file name takes at
// most 255 bytes.
inline constexpr size_t kHostEntrySize = 256;

// Where a write to a name goes, as the host saw it: the file itself, every
// link followed, and the directory that holds it, held from the moment the
// name was looked at where the host can hold one (POSIX), so that a
// directory moved meanwhile still receives the file.
struct HostWriteTarget {
  enum class Kind : uint8_t {
    kNew,      // nothing there: the file is new
    kRegular,  // a file on a disk
    kFifo,     // a FIFO
    kDevice,   // a character device, or anything else that is not on a disk
  };
  Kind kind = Kind::kNew;
  uint64_t links = 1;         // of a regular file, where the host tells
  bool mount_point = false;   // a regular file mounted over its name
  // Of a regular file, where the look at it already told: whether it only
  // takes bytes appended.
  bool append_only_known = false;
  bool append_only = false;
  HostFileIdentity identity;  // of a regular file
  bool there = false;         // something is at the name (where the host tells)
  HostName path{};            // the host path, its links followed
  HostHandle directory = -1;  // the held directory, or -1
  char entry[kHostEntrySize] = {};
  // The old file's owner, group and permission bits, for a host that
  // carries them over to a new file.
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;
  // Set when a new file is created: whether the host names open files (in
  // /proc/self/fd), through which an unnamed file gets its name.
  bool open_files_named = false;
};

// Looks at what a write to `name`, a DOS name already looked up to write
// (names/names.h: ResolveHostName with NameUse::kWrite), would reach, and
// holds its directory (also on a failure: HostLetGoOfWriteTarget lets it
// go). Refuses
// (kAccessDenied) a directory, a socket, a disk, and where the host has
// them a read-only file, a planted link or file in a directory that others
// may write to and that has the sticky bit (one that belongs neither to this
// user nor to the directory's owner), or a file this user could not open to
// write; a link chain that does not end gives kPathNotFound. Creates,
// opens and changes nothing.
uint16_t HostLookAtWriteTarget(const HostName& name, HostWriteTarget& target);

// Lets go of the directory that `target` holds, if it holds one.
void HostLetGoOfWriteTarget(HostWriteTarget& target);

// How HostOpenInPlace opens a file on a disk.
enum class InPlaceOpen : uint8_t {
  kTruncating,   // emptied at once, as any open to write
  kOverwriting,  // its old bytes kept until they are overwritten; cut where
                 // the new bytes end when it is closed or the run ends
  kLooking,      // opened as kOverwriting would, to be closed unwritten
};

// Opens the file `target` leads to, to write it where it is: a FIFO only
// when it has a reader (else kAccessDenied at once, without a wait), a
// device as it is (kDevice), a new file created. Returns 0 with `handle` and
// `kind`, or the failure code.
uint16_t HostOpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                         HandleKind& kind);

// A file created beside another, which is to take its place. `handle` is
// the file while it is open; `claim` what keeps it known as a live run's
// after its handle is closed, where the host needs one (POSIX: a duplicate
// that keeps its lock).
struct HostNewFile {
  HostHandle handle = -1;
  bool open = false;
  HostHandle claim = -1;
};

// How a call that creates or names a new file turned out.
enum class HostCreation : uint8_t {
  kCreated,    // done
  kNotHere,    // the host or its file system has no unnamed files
  kNameTaken,  // the name is another's: try the next one
  kRefused,    // the directory takes no new file from this user, or the old
               // file's attributes cannot be given to the new one
  kFailed,     // anything else (no space, no inode, an I/O error): `failure`
};

// The two numbers that a new file's name is drawn from: this process and
// the time, as finely as the host tells it.
void HostNameSeedParts(uint64_t& process, uint64_t& time);

// Creates a new file without a name in the directory of `target`, where the
// host can give it one later (HostNameNewFile). Private bits for a file that
// replaces another, a new file's own otherwise.
HostCreation HostCreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file, uint16_t& failure);

// Creates a new file exclusively under `name` in the directory of `target`,
// which no other run will take for a leftover while this one holds it
// (HostClaimNewFile). With kNameTaken, `failure` is what a creation fails
// with when every name tried was taken, or 0 where it writes in place.
HostCreation HostCreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                   uint16_t& failure);

// Makes the file just created under `name` known as this run's, and checks
// that the name still leads to it (a sweep of another run may have taken
// it). False when the name is to be given up.
bool HostClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file);

// Gives the new file what the old file of `target` has: owner and group,
// permission bits, the ACL and every extended attribute this user can read,
// where the host has them. kRefused where one cannot be carried for want of
// a right or of support.
HostCreation HostCarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                                 uint16_t& failure);

// What creating a new file beside `target` would answer, found without
// leaving anything: where the host has unnamed files one is created, given
// the old file's attributes and closed; elsewhere the directory is asked.
HostCreation HostProbeCreateBeside(HostWriteTarget& target, uint16_t& failure);

// Whether the directory of `target` takes a new file from this user.
bool HostDirectoryTakesNewFiles(const HostWriteTarget& target);

// What opening `target` in place would answer, found without writing
// anything; devices and FIFOs, whose open or close acts, are not opened.
uint16_t HostProbeOpenInPlace(const HostWriteTarget& target);

// Flushes the new file's bytes to the disk.
uint16_t HostFlushNewFile(const HostNewFile& file);

// Gives the unnamed new file the name `name` in the directory of `target`.
HostCreation HostNameNewFile(const HostNewFile& file, const HostWriteTarget& target,
                             const char* name, uint16_t& failure);

// Readies the new file for its rename: where the host renames by name, its
// handle is closed, its claim kept; where it renames through the handle, it
// stays open. With `renaming` false it is closed in any case. Returns the
// failure of the close.
uint16_t HostCloseBeforeRename(HostNewFile& file, bool renaming);

// Puts the new file, named `name` beside `target`, in the target's place in
// one step, and closes it if it is still open. `busy` is set where the
// target has become a mount point, which no rename replaces: then
// `new_bytes` is the new file opened to read (or -1), for HostOverwriteWith.
uint16_t HostRenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                        bool& busy, HostHandle& new_bytes);

// Removes the new file named `name` beside `target`: through its handle
// where it is open and the host removes by handle, else by its name.
// Reports nothing. Safe in a signal handler.
void HostRemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name);

// Lets go of the new file's claim, once it is in place or gone.
void HostDropClaim(HostNewFile& file);

// Copies what `new_bytes` holds into the regular file of `target`, written
// in place: its old bytes stay until the new ones are known to fit, and it
// ends where they end, flushed. Closes `new_bytes`.
uint16_t HostOverwriteWith(HostHandle new_bytes, const HostWriteTarget& target);

// Flushes the directory of `target`, so that a new name in it survives a
// crash too, where the host and its file system can.
uint16_t HostFlushDirectory(const HostWriteTarget& target);

// An entry of the directory of a write target, named by the flow above (the
// fixed name a killed run's new file takes), with what the host learned of
// it.
struct HostListedEntry {
  char name[kHostEntrySize] = {};
  bool plain_file = false;
  bool this_users = true;
  uint64_t links = 1;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t written = 0;  // where the host tells: when it was last written
};

// Looks at the entry: whether it is a plain file of this user, and its
// links. False when it is gone.
bool HostLookAtEntry(const HostWriteTarget& target, HostListedEntry& entry);

// Removes the entry when no live run holds it as its new file: on POSIX
// hosts, one that nobody holds locked; on Windows one that the system lets
// be deleted and that was last written a minute ago or more.
void HostRemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry);

// Keeps the signals that end a run waiting while a new file gets or loses
// its name, where the host has such signals: nested calls are allowed, each
// release restores what its hold found.
struct HostSignalsHeld {
  uint64_t before[16] = {};
};
void HostHoldEndingSignals(HostSignalsHeld& held);
void HostReleaseEndingSignals(const HostSignalsHeld& held);

// A value that a signal handler may read while the run writes it.
using HostSignalSafeFlag = volatile std::sig_atomic_t;

// The clean-up that every end of the run calls first (EndRun, and on POSIX
// hosts the signals that end a run): the replacement's, set once. Safe in a
// signal handler.
void HostSetEndOfRunCleanUp(void (*clean_up)());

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

// --- memory: unix/page_memory.cc, windows/page_memory.cc --------------------

// `bytes` of zeroed memory from the host, outside the heap, for storage that
// grows with what a run meets; nullptr when the host has none to give.
void* HostMapMemory(size_t bytes);

// Gives back memory that HostMapMemory gave, with the size asked for then.
void HostUnmapMemory(void* memory, size_t bytes);

// --- clock: unix/clock.cc, windows/clock.cc ---------------------------------

// The system's clock: whole seconds since 1970-01-01 00:00:00 UTC, leap
// seconds not counted.
int64_t HostSecondsNow();

// --- processors and threads: unix/threads.cc, windows/threads.cc -----------

// A thread the host started, to be joined.
using HostThread = uintptr_t;

// The most threads started at once, and the indexes they take.
inline constexpr int kHostMaxThreads = 16;

// Starts a thread that runs `run(index)`, `index` from 0 to
// kHostMaxThreads - 1 and not used by another thread still running. Takes
// nothing from the heap itself (the system may, for the thread's own
// records). False when the thread could not be started.
bool HostStartThread(void (*run)(int index), int index, HostThread& thread);

// Waits for `thread` to end.
void HostJoinThread(HostThread thread);

// How many processors the run may use: those of the process's mask as it
// was at start (at least 1; 1 where the system cannot tell).
int HostUsableProcessors();

// Places the calling thread on one processor of the run's mask, the
// `index`-th (counted from 0, modulo their number), so that threads given
// different indexes run side by side. Where the system cannot place a
// thread, or the mask holds one processor, it does nothing.
void HostPlaceThreadOn(int index);

// --- console and break key: unix/console.cc, windows/console.cc -------------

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
