// SPDX-License-Identifier: MIT
// Writing files on POSIX systems without harm to others: where a name leads
// when it is written, what is refused before anything is created, and the
// file written in place.
#include "host/unix/write_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "host/slash_paths.h"
#include "host/unix/unix_host.h"

namespace {

int DirectoryOf(const HostWriteTarget& target) { return static_cast<int>(target.directory); }

// Copies `text` into `out` whole; false when it does not fit.
bool CopyText(std::string_view text, char* out, size_t size) {
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

void CloseDirectory(HostWriteTarget& target) {
  if (target.directory >= 0) close(DirectoryOf(target));
  target.directory = -1;
}

// Opens the directory of `target.path` and sets `target.entry`. A directory
// that may be searched but not read is held all the same, without a flush.
uint16_t HoldDirectory(HostWriteTarget& target) {
  CloseDirectory(target);
  HostName directory;
  if (!CopyText(DirectoryPart(target.path.path), directory.path, sizeof directory.path) ||
      !CopyText(EntryPart(target.path.path), target.entry, sizeof target.entry)) {
    return kPathNotFound;
  }
  int held = RobustOpen(AT_FDCWD, directory.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held < 0 && errno == EACCES) {
    held = RobustOpen(AT_FDCWD, directory.path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  target.directory = held;
  return held < 0 ? FailureFromPosixError(errno, Transfer::kWrite) : 0;
}

// The link `target.entry` read and joined to the directory that holds it.
uint16_t FollowLink(HostWriteTarget& target) {
  HostName& path = target.path;
  char link_text[sizeof path.path];
  ssize_t length = readlinkat(DirectoryOf(target), target.entry, link_text, sizeof link_text);
  if (length < 0) return FailureFromPosixError(errno, Transfer::kWrite);
  if (static_cast<size_t>(length) >= sizeof link_text) return kPathNotFound;
  std::string_view link(link_text, static_cast<size_t>(length));
  if (!link.empty() && link[0] == '/') {
    return CopyText(link, path.path, sizeof path.path) ? 0 : kPathNotFound;
  }
  HostName joined;
  PathBuilder builder{joined};
  if (!builder.Append(DirectoryPart(path.path)) || !builder.Append("/") || !builder.Append(link)) {
    return kPathNotFound;
  }
  path = joined;
  return 0;
}

// A mount point: on another device than its directory, or, for a file bound
// from the same file system (which has the same device), the root of a
// mount or on another mount than its directory, where the system tells.
// The look notes the file's append-only flag on the way, which the check of
// the rights would otherwise ask for again.
bool IsMountPoint(HostWriteTarget& target, const struct stat& entry_info,
                  const struct stat& directory) {
  if (entry_info.st_dev != directory.st_dev) return true;
  struct statx entry;
  if (statx(DirectoryOf(target), target.entry, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &entry) != 0) {
    return false;
  }
  target.append_only_known = true;
  target.append_only = (entry.stx_attributes_mask & entry.stx_attributes & STATX_ATTR_APPEND) != 0;
  if ((entry.stx_attributes_mask & entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) return true;
  struct statx holder;
  return (entry.stx_mask & STATX_MNT_ID) != 0 &&
         statx(DirectoryOf(target), "", AT_EMPTY_PATH, STATX_MNT_ID, &holder) == 0 &&
         (holder.stx_mask & STATX_MNT_ID) != 0 && entry.stx_mnt_id != holder.stx_mnt_id;
}

// What the target keeps of the existing file's description.
void NoteExisting(HostWriteTarget& target, const struct stat& entry) {
  target.links = entry.st_nlink;
  target.identity = {static_cast<uint64_t>(entry.st_dev), static_cast<uint64_t>(entry.st_ino),
                     true};
  target.owner = entry.st_uid;
  target.group = entry.st_gid;
  target.mode = entry.st_mode;
}

// The kernel follows at most 40 links in one name; so do we.
constexpr int kMaxLinksFollowed = 40;

// The target of a write to `name`, its directory held. Refuses
// (kAccessDenied) a planted link or file, a directory, a socket and a block
// device; a link chain that does not end gives kPathNotFound.
uint16_t FindWriteTarget(const HostName& name, HostWriteTarget& target) {
  target.path = name;
  for (int links = 0; links <= kMaxLinksFollowed; ++links) {
    if (uint16_t failure = HoldDirectory(target)) return failure;
    if (target.entry[0] == '\0') return kAccessDenied;  // a name that ends in "/"
    struct stat directory;
    if (fstat(DirectoryOf(target), &directory) != 0) {
      return FailureFromPosixError(errno, Transfer::kWrite);
    }
    struct stat entry;
    if (fstatat(DirectoryOf(target), target.entry, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return FailureFromPosixError(errno, Transfer::kWrite);
      target.kind = HostWriteTarget::Kind::kNew;
      return 0;
    }
    if (OthersMayPlantIn(directory) && !MayUseEntryIn(directory, entry.st_uid)) {
      return kAccessDenied;
    }
    if (S_ISLNK(entry.st_mode)) {
      if (uint16_t failure = FollowLink(target)) return failure;
      continue;
    }
    NoteExisting(target, entry);
    if (S_ISREG(entry.st_mode)) {
      target.kind = HostWriteTarget::Kind::kRegular;
      target.mount_point = IsMountPoint(target, entry, directory);
    } else if (S_ISFIFO(entry.st_mode)) {
      target.kind = HostWriteTarget::Kind::kFifo;
    } else if (S_ISCHR(entry.st_mode)) {
      target.kind = HostWriteTarget::Kind::kDevice;
    } else {
      return kAccessDenied;  // a directory, a socket or a disk
    }
    return 0;
  }
  return kPathNotFound;
}

// faccessat without flags, as the kernel's own call of that name answers
// it. The C library asks the newer faccessat2 first and takes the older call
// only when the kernel does not know the newer one (ENOSYS); a system-call
// filter that does not know it either may answer EPERM instead (systemd's
// SystemCallErrorNumber=EPERM, from a systemd older than the call), which
// would refuse every report. Without flags the two calls give the same
// answer, so the older one is asked again then; a true EPERM (an immutable
// file) is its answer too.
int AccessWithoutFlags(int directory, const char* entry, int wanted) {
  if (faccessat(directory, entry, wanted, 0) == 0) return 0;
  if (errno != EPERM && errno != ENOSYS) return -1;
  return static_cast<int>(syscall(SYS_faccessat, directory, entry, wanted));
}

// Whether this user could open the existing target to write in place: its
// bits, owner, ACL and an immutable flag decide, as they would for the open;
// a file that only takes appended bytes cannot be emptied either. A new
// file needs a directory that may be written to.
uint16_t MayWriteInPlace(const HostWriteTarget& target) {
  if (target.kind == HostWriteTarget::Kind::kFifo) return 0;
  bool is_new = target.kind == HostWriteTarget::Kind::kNew;
  const char* entry = is_new ? "." : target.entry;
  int wanted = is_new ? W_OK | X_OK : W_OK;
  if (AccessWithoutFlags(DirectoryOf(target), entry, wanted) != 0) {
    return FailureFromPosixError(errno, Transfer::kWrite);
  }
  if (target.kind != HostWriteTarget::Kind::kRegular) return 0;
  if (target.append_only_known) return target.append_only ? uint16_t{kAccessDenied} : uint16_t{0};
  // A statx that fails (a filter that does not know it) tells nothing of the
  // flag, and the file counts as writable: the system itself still refuses
  // to empty or replace an append-only file.
  struct statx flags;
  if (statx(DirectoryOf(target), target.entry, AT_SYMLINK_NOFOLLOW, 0, &flags) == 0 &&
      (flags.stx_attributes & flags.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
    return kAccessDenied;
  }
  return 0;
}

// Opens the target to write in place: a FIFO only when it has a reader
// (else kAccessDenied at once), a new or regular file created, and truncated
// unless its old bytes are to be kept.
uint16_t OpenInPlace(const HostWriteTarget& target, bool keep_old_bytes, int& handle,
                     HandleKind& kind) {
  // Never waits: a FIFO without a reader fails at once (ENXIO), and so would
  // one put in place of the file since it was looked at. The name's links are
  // followed already; one that turns up now is not followed.
  int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (target.kind != HostWriteTarget::Kind::kDevice) flags |= O_NOFOLLOW;
  if (target.kind == HostWriteTarget::Kind::kNew ||
      target.kind == HostWriteTarget::Kind::kRegular) {
    flags |= O_CREAT | (keep_old_bytes ? 0 : O_TRUNC);
  }
  handle = RobustOpen(DirectoryOf(target), target.entry, flags, 0666);
  if (handle < 0) {
    return errno == ENXIO ? uint16_t{kAccessDenied}
                          : FailureFromPosixError(errno, Transfer::kWrite);
  }
  struct stat info;
  if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode) || S_ISSOCK(info.st_mode) ||
      S_ISBLK(info.st_mode)) {
    close(handle);
    return kAccessDenied;
  }
  // A FIFO that is written in place is handed each statement, like a device.
  kind = S_ISFIFO(info.st_mode) ? HandleKind::kDevice : KindOf(info);
  return 0;
}

// The regular file written in place over its old bytes, while it is open.
volatile std::sig_atomic_t overwritten = -1;

}  // namespace

uint16_t HostLookAtWriteTarget(const HostName& name, HostWriteTarget& target) {
  uint16_t failure = FindWriteTarget(name, target);
  return failure == 0 ? MayWriteInPlace(target) : failure;
}

void HostLetGoOfWriteTarget(HostWriteTarget& target) { CloseDirectory(target); }

// Only a regular file has old bytes to keep: a new one has none, and a
// device or a FIFO is written as it goes.
uint16_t HostOpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                         HandleKind& kind) {
  bool overwrite =
      how != InPlaceOpen::kTruncating && target.kind == HostWriteTarget::Kind::kRegular;
  int descriptor;
  if (uint16_t failure = OpenInPlace(target, overwrite, descriptor, kind)) return failure;
  handle = descriptor;
  if (overwrite && how == InPlaceOpen::kOverwriting) NoteOverwritten(descriptor);
  return 0;
}

// A FIFO counts as writable, and a device is not opened: whether a FIFO has
// a reader shows only when it is opened, and the open or the close of a
// device or a FIFO can act (a tape rewinds, a reader sees the end).
uint16_t HostProbeOpenInPlace(const HostWriteTarget& target) {
  if (target.kind != HostWriteTarget::Kind::kRegular) return 0;
  int descriptor;
  HandleKind kind;
  uint16_t failure = OpenInPlace(target, true, descriptor, kind);
  if (failure == 0) close(descriptor);
  return failure;
}

bool HostDirectoryTakesNewFiles(const HostWriteTarget& target) {
  return faccessat(DirectoryOf(target), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

uint16_t HostSizeLimitAllows(uint64_t length) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return length > limit.rlim_cur ? uint16_t{kDiskFull} : uint16_t{0};
}

uint16_t HostReserve(HostHandle handle, uint64_t length) {
  int descriptor = static_cast<int>(handle);
  struct stat info;
  if (fstat(descriptor, &info) != 0) return FailureFromPosixError(errno, Transfer::kWrite);
  if (!S_ISREG(info.st_mode) || length == 0) return 0;
  if (uint16_t failure = HostSizeLimitAllows(length)) return failure;
  // The blocks beyond the old end are reserved without moving it, so that
  // the old file stays as it is until it is overwritten.
  int reserved;
  do {
    reserved = fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  } while (reserved != 0 && RetryAfterInterrupt(errno));
  if (reserved == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
  return FailureFromPosixError(errno, Transfer::kWrite);
}

void NoteOverwritten(int handle) { overwritten = handle; }

void ResetWrittenInPlace() { overwritten = -1; }

int CutOverwritten(int handle) {
  int noted = overwritten;
  if (noted < 0 || (handle >= 0 && handle != noted)) return 0;
  overwritten = -1;
  off_t end = lseek(noted, 0, SEEK_CUR);
  if (end < 0) return errno;
  // A run that ends before its first byte was written has not begun to
  // overwrite: the old file stays whole.
  if (handle < 0 && end == 0) return 0;
  int cut;
  do {
    cut = ftruncate(noted, end);
  } while (cut != 0 && errno == EINTR);
  return cut == 0 ? 0 : errno;
}

bool OthersMayPlantIn(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool MayUseEntryIn(const struct stat& directory, uid_t owner) {
  return owner == geteuid() || owner == directory.st_uid;
}
