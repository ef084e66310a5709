// The report replaced as a whole on POSIX systems: a new file written beside
// it, flushed, and renamed over it in one step, all relative to the held
// directory. The new file has no name until just before the rename where
// the file system allows it (O_TMPFILE), so that a run killed on the way
// leaves nothing; elsewhere it is created under a hidden name, which the
// ending signals and every stop of the run remove.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/ending_signals_posix.h"
#include "host/host.h"
#include "host/posix_host.h"
#include "host/replace_posix.h"
#include "replacement/replacement.h"
#include "replacement/replacement_name.h"

namespace {

// The replacement under way. `named` is read by the signal handlers: it is
// true exactly while `name` in `directory` leads to the new file.
struct Replacement {
  volatile std::sig_atomic_t named = 0;
  ReplacementTurn turn;
  bool unnamed = false;  // created without a name, given one only at the commit
  int directory = -1;
  char name[kEntrySize] = {};
  char target[kEntrySize] = {};
};
Replacement replacement;

// A name whose letters differ by process, time and attempt.
void PickReplacementName(const char* entry, unsigned attempt, char (&out)[kEntrySize]) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  MakeReplacementName(
      entry,
      ReplacementSeed(static_cast<uint64_t>(getpid()), static_cast<uint64_t>(now.tv_nsec), attempt),
      out);
}

// The bits a new file is created with: a new report's as any new file's; a
// replacement's private until the old file's are carried over.
mode_t NewFileMode(const WriteTarget& target) {
  return target.kind == WriteTarget::Kind::kNew ? 0666 : 0600;
}

// A new file without a name, where the host can give it one later: through
// its entry in /proc, which needs no privilege. Notes in `target` whether
// the host names open files there.
int OpenUnnamed(WriteTarget& target) {
  target.open_files_named = OpenFilesNamedInProc();
  if (!target.open_files_named) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return RobustOpen(target.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode(target));
}

// What a file system without unnamed files answers.
bool WithoutUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates the new file exclusively under a hidden name and locks it. A
// sweep of another run may have taken the name in the moment before the
// lock: then the next name is tried.
int CreateNamed(const WriteTarget& target, mode_t mode) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    int file;
    {
      EndingSignalsHeld held;
      PickReplacementName(target.entry, attempt, replacement.name);
      file = RobustOpen(target.directory, replacement.name,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
      if (file < 0 && errno == EEXIST) continue;
      if (file < 0) return -1;
      replacement.named = 1;
    }
    struct stat created, named;
    if (flock(file, LOCK_EX | LOCK_NB) == 0 && fstat(file, &created) == 0 &&
        fstatat(target.directory, replacement.name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(created, named)) {
      return file;
    }
    close(file);
    replacement.named = 0;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void RemoveReplacementName() {
  EndingSignalsHeld held;
  if (replacement.named) {
    // Nothing better to do if even this fails: the run is ending with a
    // failure of its own, and the file is hidden.
    while (unlinkat(replacement.directory, replacement.name, 0) != 0 && errno == EINTR) {
    }
  }
  replacement.named = 0;
}

namespace {

void Finish() {
  RemoveReplacementName();
  if (replacement.directory >= 0) close(replacement.directory);
  replacement.directory = -1;
  replacement.turn.Release();
}

// A failure to create: the caller writes in place where only the directory
// refuses this user a new entry.
Creation Refused(int error, uint16_t& failure) {
  if (error == EACCES || error == EPERM) return Creation::kInPlace;
  failure = FailureFromPosixError(error, Transfer::kWrite);
  return Creation::kFailed;
}

// What cannot be carried over for want of a right or of support, as against
// a failure of the disk.
bool CannotCarry(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ERANGE || error == E2BIG || error == EINVAL;
}

// Gives the new file the old one's attributes, unless the report is new: 0,
// or the errno for Refused, where what cannot be carried is a refusal.
int CarryUnlessNew(int file, const WriteTarget& target) {
  if (target.kind == WriteTarget::Kind::kNew) return 0;
  int error = CarryAttributes(file, target);
  return error != 0 && CannotCarry(error) ? EPERM : error;
}

int SyncRetrying(int descriptor) {
  int synced;
  do {
    synced = fsync(descriptor);
  } while (synced != 0 && RetryAfterInterrupt(errno));
  return synced;
}

// Names the unnamed new file, through its entry in /proc.
uint16_t GiveName(int file) {
  char source[32];
  std::snprintf(source, sizeof source, "/proc/self/fd/%d", file);
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    PickReplacementName(replacement.target, attempt, replacement.name);
    if (linkat(AT_FDCWD, source, replacement.directory, replacement.name, AT_SYMLINK_FOLLOW) == 0) {
      replacement.named = 1;
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return FailureFromPosixError(errno, Transfer::kWrite);
  }
  return kAccessDenied;
}

// Flushes the directory, so that the new name survives a crash too. A
// directory held without read access, or a file system that flushes no
// directories, is left as it is.
uint16_t SyncDirectory(int directory) {
  if (SyncRetrying(directory) == 0) return 0;
  if (errno == EBADF || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
  return FailureFromPosixError(errno, Transfer::kWrite);
}

}  // namespace

Creation CreateReplacement(WriteTarget& target, int& handle, uint16_t& failure) {
  if (replacement.turn.Taken()) return Creation::kInPlace;
  int file = OpenUnnamed(target);
  replacement.unnamed = file >= 0;
  if (file < 0 && !WithoutUnnamedFiles(errno)) return Refused(errno, failure);
  replacement.directory = target.directory;
  std::snprintf(replacement.target, sizeof replacement.target, "%s", target.entry);
  if (file >= 0) {
    flock(file, LOCK_EX | LOCK_NB);  // nobody else knows the file yet
  } else {
    file = CreateNamed(target, NewFileMode(target));
  }
  if (file < 0) {
    int error = errno;
    replacement.directory = -1;
    return Refused(error, failure);
  }
  replacement.turn.Take();
  if (int error = CarryUnlessNew(file, target)) {
    close(file);
    RemoveReplacementName();
    replacement.directory = -1;
    replacement.turn.Release();
    return Refused(error, failure);
  }
  target.directory = -1;  // the replacement's now
  handle = file;
  return Creation::kCreated;
}

namespace {

// Copies what `source` holds from its first byte on into the regular file
// `entry` of `directory`, written in place: its old bytes stay until the new
// ones are known to fit (HostReserve), and it ends where they end, flushed.
uint16_t OverwriteWith(int source, int directory, const char* entry) {
  struct stat from;
  if (fstat(source, &from) != 0) return FailureFromPosixError(errno, Transfer::kWrite);
  int target =
      RobustOpen(directory, entry, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (target < 0) return FailureFromPosixError(errno, Transfer::kWrite);
  struct stat to;
  if (fstat(target, &to) != 0 || !S_ISREG(to.st_mode)) {
    close(target);
    return kAccessDenied;
  }
  NoteOverwritten(target);
  uint16_t failure = HostReserve(target, static_cast<uint64_t>(from.st_size));
  char block[4096];
  size_t got = 0;
  while (failure == 0 && (failure = HostRead(source, block, sizeof block, got)) == 0 && got > 0) {
    size_t put = 0;
    failure = HostWrite(target, block, got, put);
    if (failure == 0 && put < got) failure = kDiskFull;
  }
  if (failure == 0 && SyncRetrying(target) != 0) {
    failure = FailureFromPosixError(errno, Transfer::kWrite);
  }
  if (failure != 0) {
    // Cut only once a byte went in: a copy that never began leaves the old
    // file whole.
    CutOverwritten(-1);
    close(target);
    return failure;
  }
  return HostClose(target, Transfer::kWrite);
}

}  // namespace

Creation ProbeReplacement(WriteTarget& target, uint16_t& failure) {
  if (replacement.turn.Taken()) return Creation::kInPlace;
  int file = OpenUnnamed(target);
  if (file < 0 && !WithoutUnnamedFiles(errno)) return Refused(errno, failure);
  if (file < 0) {
    // A named new file would be seen: the directory's answer for one must do.
    if (faccessat(target.directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      return Refused(errno, failure);
    }
    return Creation::kCreated;
  }
  int error = CarryUnlessNew(file, target);
  close(file);
  return error != 0 ? Refused(error, failure) : Creation::kCreated;
}

uint16_t HostCommitReplacement(HostHandle handle) {
  int file = static_cast<int>(handle);
  uint16_t failure = 0;
  int new_bytes = -1;  // the new file to read, when it has to be copied
  if (SyncRetrying(file) != 0) failure = FailureFromPosixError(errno, Transfer::kWrite);
  {
    EndingSignalsHeld held;
    if (failure == 0 && replacement.unnamed) failure = GiveName(file);
    // The lock goes with the last descriptor: a sweep of another run must
    // not take the name between the close and the rename.
    int lock_keeper = failure == 0 ? fcntl(file, F_DUPFD_CLOEXEC, 0) : -1;
    // A descriptor is released even when close reports an error.
    if (close(file) != 0 && errno != EINTR && failure == 0) {
      failure = FailureFromPosixError(errno, Transfer::kWrite);
    }
    if (failure == 0) {
      int renamed;
      do {
        renamed = renameat(replacement.directory, replacement.name, replacement.directory,
                           replacement.target);
      } while (renamed != 0 && RetryAfterInterrupt(errno));
      if (renamed != 0) {
        int error = errno;
        failure = FailureFromPosixError(error, Transfer::kWrite);
        if (error == EBUSY) {
          new_bytes = RobustOpen(replacement.directory, replacement.name,
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
      } else {
        replacement.named = 0;
      }
    }
    if (failure != 0) RemoveReplacementName();
    if (lock_keeper >= 0) close(lock_keeper);
  }
  if (new_bytes >= 0) {
    // A mount put over the report since it was looked at: the rename cannot
    // replace it, so the new bytes are written into it instead.
    failure = OverwriteWith(new_bytes, replacement.directory, replacement.target);
    close(new_bytes);
  }
  if (failure == 0) failure = SyncDirectory(replacement.directory);
  if (failure == 0) SweepStaleReplacements(replacement.directory, replacement.target);
  Finish();
  return failure;
}

void HostAbandonReplacement() {
  if (replacement.turn.Taken()) Finish();
}

void ResetReplacement() {
  replacement.named = 0;
  replacement.turn.Release();
  replacement.unnamed = false;
  replacement.directory = -1;
  replacement.name[0] = '\0';
  replacement.target[0] = '\0';
}
