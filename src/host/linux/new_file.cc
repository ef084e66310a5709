// SPDX-License-Identifier: MIT
// The new file that replaces a report on POSIX systems: written beside it,
// flushed, and renamed over it in one step, all relative to the held
// directory. It has no name until just before the rename where the file
// system allows it (O_TMPFILE), so that a run killed on the way leaves
// nothing; elsewhere it is created under a hidden name, which the ending
// signals and every stop of the run remove. Each run holds its new file
// locked for as long as it exists, which is how the sweep of another run
// tells it from one that a killed run left.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/unix/unix_host.h"
#include "host/unix/write_target.h"

namespace {

int DirectoryOf(const HostWriteTarget& target) { return static_cast<int>(target.directory); }

int DescriptorOf(const HostNewFile& file) { return static_cast<int>(file.handle); }

// The bits a new file is created with: a new report's as any new file's; a
// replacement's private until the old file's are carried over.
mode_t NewFileMode(const HostWriteTarget& target) {
  return target.kind == HostWriteTarget::Kind::kNew ? 0666 : 0600;
}

// What a file system without unnamed files answers.
bool WithoutUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// A failure to create: only a directory that refuses this user a new entry
// is a refusal.
HostCreation Refused(int error, uint16_t& failure) {
  if (error == EACCES || error == EPERM) return HostCreation::kRefused;
  failure = FailureFromPosixError(error, Transfer::kWrite);
  return HostCreation::kFailed;
}

// A new file without a name, where the host can give it one later: through
// its entry in /proc, which needs no privilege. Notes in `target` whether
// the host names open files there.
int OpenUnnamed(HostWriteTarget& target) {
  target.open_files_named = OpenFilesNamedInProc();
  if (!target.open_files_named) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return RobustOpen(DirectoryOf(target), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    NewFileMode(target));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What cannot be carried over for want of a right or of support, as against
// a failure of the disk.
bool CannotCarry(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ERANGE || error == E2BIG || error == EINVAL;
}

HostCreation Carried(int error, uint16_t& failure) {
  if (error == 0) return HostCreation::kCreated;
  return Refused(CannotCarry(error) ? EPERM : error, failure);
}

int SyncRetrying(int descriptor) {
  int synced;
  do {
    synced = fsync(descriptor);
  } while (synced != 0 && RetryAfterInterrupt(errno));
  return synced;
}

}  // namespace

void HostNameSeedParts(uint64_t& process, uint64_t& time) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  time = static_cast<uint64_t>(now.tv_nsec);
  process = static_cast<uint64_t>(getpid());
}

HostCreation HostCreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file,
                                     uint16_t& failure) {
  int created = OpenUnnamed(target);
  if (created < 0) {
    if (WithoutUnnamedFiles(errno)) return HostCreation::kNotHere;
    return Refused(errno, failure);
  }
  flock(created, LOCK_EX | LOCK_NB);  // nobody else knows the file yet
  file = HostNewFile{created, true, -1};
  return HostCreation::kCreated;
}

HostCreation HostCreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                   uint16_t& failure) {
  // Should every name be taken, or given up, the creation fails as a taken
  // name does.
  failure = FailureFromPosixError(EEXIST, Transfer::kWrite);
  int created = RobustOpen(DirectoryOf(target), name,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                           NewFileMode(target));
  if (created < 0 && errno == EEXIST) return HostCreation::kNameTaken;
  if (created < 0) return Refused(errno, failure);
  file = HostNewFile{created, true, -1};
  return HostCreation::kCreated;
}

// A sweep of another run may have taken the name in the moment before the
// lock: then the name leads elsewhere, or nowhere.
bool HostClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) {
  struct stat created, named;
  int descriptor = DescriptorOf(file);
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &created) == 0 &&
      fstatat(DirectoryOf(target), name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(created, named)) {
    return true;
  }
  close(descriptor);
  file.open = false;
  return false;
}

HostCreation HostCarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                                 uint16_t& failure) {
  return Carried(CarryAttributesOver(DescriptorOf(file), target), failure);
}

HostCreation HostProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) {
  int file = OpenUnnamed(target);
  if (file < 0 && !WithoutUnnamedFiles(errno)) return Refused(errno, failure);
  if (file < 0) {
    // A named new file would be seen: the directory's answer for one must do.
    if (!HostDirectoryTakesNewFiles(target)) return Refused(errno, failure);
    return HostCreation::kCreated;
  }
  int error = target.kind == HostWriteTarget::Kind::kNew ? 0 : CarryAttributesOver(file, target);
  close(file);
  return Carried(error, failure);
}

uint16_t HostFlushNewFile(const HostNewFile& file) {
  return SyncRetrying(DescriptorOf(file)) == 0 ? 0 : FailureFromPosixError(errno, Transfer::kWrite);
}

// Names the unnamed new file through its entry in /proc.
HostCreation HostNameNewFile(const HostNewFile& file, const HostWriteTarget& target,
                             const char* name, uint16_t& failure) {
  char source[32];
  std::snprintf(source, sizeof source, "/proc/self/fd/%d", DescriptorOf(file));
  if (linkat(AT_FDCWD, source, DirectoryOf(target), name, AT_SYMLINK_FOLLOW) == 0) {
    return HostCreation::kCreated;
  }
  if (errno == EEXIST || errno == EINTR) return HostCreation::kNameTaken;
  failure = FailureFromPosixError(errno, Transfer::kWrite);
  return HostCreation::kFailed;
}

// The lock goes with the last descriptor: a sweep of another run must not
// take the name between the close and the rename, so a duplicate keeps it.
uint16_t HostCloseBeforeRename(HostNewFile& file, bool renaming) {
  int descriptor = DescriptorOf(file);
  file.claim = renaming ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
  file.open = false;
  // A descriptor is released even when close reports an error.
  if (close(descriptor) != 0 && errno != EINTR) {
    return FailureFromPosixError(errno, Transfer::kWrite);
  }
  return 0;
}

uint16_t HostRenameOver(HostNewFile&, const HostWriteTarget& target, const char* name, bool& busy,
                        HostHandle& new_bytes) {
  int renamed;
  do {
    renamed = renameat(DirectoryOf(target), name, DirectoryOf(target), target.entry);
  } while (renamed != 0 && RetryAfterInterrupt(errno));
  if (renamed == 0) return 0;
  int error = errno;
  if (error == EBUSY) {
    busy = true;
    new_bytes = RobustOpen(DirectoryOf(target), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  return FailureFromPosixError(error, Transfer::kWrite);
}

void HostRemoveNewFile(HostNewFile&, const HostWriteTarget& target, const char* name) {
  // Nothing better to do if even this fails: the run is ending with a
  // failure of its own, and the file is hidden.
  while (unlinkat(DirectoryOf(target), name, 0) != 0 && errno == EINTR) {
  }
}

void HostDropClaim(HostNewFile& file) {
  if (file.claim >= 0) close(static_cast<int>(file.claim));
  file.claim = -1;
}

// Copies into the regular file in place: its old bytes stay until the new
// ones are known to fit (HostReserve), and it ends where they end, flushed.
uint16_t HostOverwriteWith(HostHandle new_bytes, const HostWriteTarget& target) {
  int source = static_cast<int>(new_bytes);
  uint16_t failure = 0;
  struct stat from;
  int file = -1;
  if (fstat(source, &from) != 0) {
    failure = FailureFromPosixError(errno, Transfer::kWrite);
  } else {
    file = RobustOpen(DirectoryOf(target), target.entry,
                      O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (file < 0) failure = FailureFromPosixError(errno, Transfer::kWrite);
  }
  struct stat to;
  if (failure == 0 && (fstat(file, &to) != 0 || !S_ISREG(to.st_mode))) {
    close(file);
    file = -1;
    failure = kAccessDenied;
  }
  if (failure == 0) {
    NoteOverwritten(file);
    failure = HostReserve(file, static_cast<uint64_t>(from.st_size));
    char block[4096];
    size_t got = 0;
    while (failure == 0 && (failure = HostRead(source, block, sizeof block, got)) == 0 && got > 0) {
      size_t put = 0;
      failure = HostWrite(file, block, got, put);
      if (failure == 0 && put < got) failure = kDiskFull;
    }
    if (failure == 0 && SyncRetrying(file) != 0) {
      failure = FailureFromPosixError(errno, Transfer::kWrite);
    }
    if (failure != 0) {
      // Cut only once a byte went in: a copy that never began leaves the old
      // file whole.
      CutOverwritten(-1);
      close(file);
    } else {
      failure = HostClose(file, Transfer::kWrite);
    }
  }
  close(source);
  return failure;
}

// A directory held without read access, or a file system that flushes no
// directories, is left as it is.
uint16_t HostFlushDirectory(const HostWriteTarget& target) {
  if (SyncRetrying(DirectoryOf(target)) == 0) return 0;
  if (errno == EBADF || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
  return FailureFromPosixError(errno, Transfer::kWrite);
}
