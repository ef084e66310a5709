// SPDX-License-Identifier: MIT
// What the POSIX implementation files of the host seam share: the retry of
// an interrupted call and the one open that retries, the end by a signal,
// what a file is to the program, and the one translation of errno values
// into the program's failure codes. The twin of windows/windows_host.h. Nothing
// outside src/host/ includes this.
#ifndef KORVENAL_HOST_UNIX_UNIX_HOST_H_
#define KORVENAL_HOST_UNIX_UNIX_HOST_H_

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include "host/failure_codes.h"
#include "host/host.h"
#include "host/host_names.h"

// Sizes, offsets and inode numbers of 64 bits and times past 2038 on every
// POSIX host: a 32-bit one is built to have them (CMakeLists.txt), and a
// build that lost them would refuse large files, wide inode numbers and
// later times at run time.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(time_t) == 8,
              "the host's files need 64-bit off_t, ino_t and time_t");

// Ends the process by the default action of `signal`, which its handler
// (armed with SA_RESETHAND) is handling, after the clean-up of EndRun. Safe
// in a signal handler.
[[noreturn]] void EndRunBySignal(int signal);

// Arms `action` for `signal`, unless the run started with the signal
// ignored (as in the background): then it stays ignored.
void ArmUnlessIgnored(int signal, const struct sigaction& action);

// True when a host call that failed with `error` is to be repeated: it was
// interrupted (EINTR) by something other than the user's break. Ends the run
// for the break (HostEndRunForBreak) when the break interrupted it.
bool RetryAfterInterrupt(int error);

// Every open of this host: `path` opened as openat does, relative to the
// directory `directory` (or AT_FDCWD), and opened again after an interrupt
// as RetryAfterInterrupt says. The descriptor, or -1 with errno.
int RobustOpen(int directory, const char* path, int flags, mode_t mode = 0);

// The look by name (stat, links followed) of an open that cannot hold the
// object first, made again after an interrupt as RetryAfterInterrupt says.
// 0, or -1 with errno.
int RobustStat(const char* path, struct stat& info);

// What VisitDirectoryEntries returns when `visit` asked it to stop.
constexpr int kVisitStopped = -1;

// Hands the name of each entry of the open directory `directory`, from where
// its offset stands, "." and ".." among them, to `visit` until it returns
// false. Where the system reads entries in bulk they are read into `buffer`
// (`size` bytes, aligned to 8) and nothing else is taken; elsewhere the C
// library's own stream reads them (unix/directory_entries.cc). 0 when the
// entries ran out, kVisitStopped, or the errno of a read that failed and
// that `retry` (when not null) did not take.
int VisitDirectoryEntries(int directory, char* buffer, size_t size,
                          bool (*visit)(const char* name, void* context), void* context,
                          bool (*retry)(int error));

// What the file that `info` describes is to the program: a regular file, a
// character device, or something else (a FIFO among them).
HandleKind KindOf(const struct stat& info);

// The failure code for host error `error` met while opening, reading or closing
// (kRead) or creating, writing or closing (kWrite) a file. Always 1..255.
uint16_t FailureFromPosixError(int error, Transfer direction);

// Why a lookup or an open that failed with host error `error` found no file.
NameFailure NameFailureFromPosixError(int error);

// Whether this system's own /proc names every open file in /proc/self/fd,
// whose entry leads to the object a descriptor holds without walking any
// name again: a file to read is opened again there after it was looked at,
// and an unnamed new file is given its name there. Asked once a run.
bool OpenFilesNamedInProc();

// Forgets what the file calls found of the process (its /proc, its closed
// standard streams), as at the start of a run.
void ResetFileCalls();

// A directory with the sticky bit that others may write to, such as /tmp: an
// entry there may have been planted by another user. One is used only when
// it belongs to the user who runs the program or to the directory's owner.
bool OthersMayPlantIn(const struct stat& directory);
bool MayUseEntryIn(const struct stat& directory, uid_t owner);

#endif  // KORVENAL_HOST_UNIX_UNIX_HOST_H_
