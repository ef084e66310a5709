// Writing files on POSIX systems without harm to others: where a name leads
// when it is written, what is refused, and the replacement of a regular file
// as a whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_names.h"
#include "host/posix.h"

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int handle;
  do {
    handle = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (handle < 0 && RetryAfterInterrupt(errno));
  return handle;
}

HostFileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
}

HandleKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return HandleKind::kRegularFile;
  // A FIFO that is written in place is handed each statement, like a device.
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return HandleKind::kDevice;
  return HandleKind::kOther;
}

// Where a write to a name goes: the file itself, every link followed.
struct WriteTarget {
  enum class Kind : uint8_t { kNew, kRegular, kFifo, kCharacterDevice };
  Kind kind = Kind::kNew;
  HostName path;
  mode_t permissions = 0;
  uid_t owner = 0;
  gid_t group = 0;
  HostFileIdentity identity;
};

// Copies `text` into `out` whole; false when it does not fit.
bool CopyPath(std::string_view text, HostName& out) {
  if (text.size() + 1 > sizeof out.path) return false;
  std::memcpy(out.path, text.data(), text.size());
  out.path[text.size()] = '\0';
  return true;
}

// The directory that holds `path`, and the entry's name in it.
std::string_view DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string_view EntryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool StatDirectoryOf(std::string_view path, struct stat& info) {
  HostName directory;
  return CopyPath(DirectoryPart(path), directory) && stat(directory.path, &info) == 0;
}

// The link at `path` read and joined to the directory that holds it.
uint16_t FollowLink(HostName& path) {
  char target[sizeof path.path];
  ssize_t length = readlink(path.path, target, sizeof target);
  if (length < 0) return FailureFromHostError(errno, Transfer::kWrite);
  if (static_cast<size_t>(length) >= sizeof target) return kPathNotFound;
  std::string_view link(target, static_cast<size_t>(length));
  if (!link.empty() && link[0] == '/') return CopyPath(link, path) ? 0 : kPathNotFound;
  std::string_view directory = DirectoryPart(path.path);
  HostName joined;
  if (directory.size() + 1 + link.size() + 1 > sizeof joined.path) return kPathNotFound;
  std::memcpy(joined.path, directory.data(), directory.size());
  joined.path[directory.size()] = '/';
  std::memcpy(joined.path + directory.size() + 1, link.data(), link.size());
  joined.path[directory.size() + 1 + link.size()] = '\0';
  path = joined;
  return 0;
}

// The kernel follows at most 40 links in one name; so do we.
constexpr int kMaxLinksFollowed = 40;

// The replacement file under way, removed by any stop of the run.
struct Replacement {
  bool pending = false;
  HostName path;
  HostName target;
};
constinit Replacement replacement{};

// A name for the replacement of `target`: ".<entry>.<suffix>" beside it, the
// entry cut so that the whole stays within a file name's 255 bytes.
bool ReplacementName(const HostName& target, unsigned attempt, HostName& out) {
  std::string_view directory = DirectoryPart(target.path);
  std::string_view entry = EntryPart(target.path);
  if (entry.size() > 200) entry = entry.substr(0, 200);
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long mix = (static_cast<unsigned long long>(getpid()) << 32) ^
                           static_cast<unsigned long long>(now.tv_nsec) ^
                           (static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ull);
  char suffix[9];
  for (int i = 0; i < 8; ++i) {
    suffix[i] = "0123456789abcdefghijklmnopqrstuv"[mix & 31];
    mix >>= 5;
  }
  suffix[8] = '\0';
  size_t length = 0;
  auto put = [&](std::string_view piece) {
    if (length + piece.size() + 1 > sizeof out.path) return false;
    std::memcpy(out.path + length, piece.data(), piece.size());
    length += piece.size();
    out.path[length] = '\0';
    return true;
  };
  return put(directory) && put("/.") && put(entry) && put(".") && put(suffix);
}

// Gives the new file the old one's owner and permission bits; the owner only
// where the host lets this user, the bits always.
bool TakeOverAttributes(int handle, const WriteTarget& target) {
  if (target.owner != geteuid() || target.group != getegid()) {
    int ignored = fchown(handle, target.owner, target.group);
    (void)ignored;  // an ordinary user cannot give a file away: it stays theirs
  }
  return fchmod(handle, target.permissions) == 0;
}

void RemoveReplacement() {
  // Nothing better to do if even this fails: the run is ending with a failure
  // of its own, and the file is hidden.
  while (unlink(replacement.path.path) != 0 && errno == EINTR) {
  }
  replacement.pending = false;
}

// The target of a write to `name`. Refuses (kAccessDenied) a planted link or
// file, a directory, a socket and a block device; a link chain that does not
// end gives kPathNotFound.
uint16_t FindWriteTarget(const HostName& name, WriteTarget& target) {
  target = WriteTarget{};
  target.path = name;
  for (int links = 0; links <= kMaxLinksFollowed; ++links) {
    struct stat directory;
    if (!StatDirectoryOf(target.path.path, directory)) {
      return FailureFromHostError(errno, Transfer::kWrite);
    }
    struct stat entry;
    if (lstat(target.path.path, &entry) != 0) {
      if (errno != ENOENT) return FailureFromHostError(errno, Transfer::kWrite);
      target.kind = WriteTarget::Kind::kNew;
      return 0;
    }
    if (OthersMayPlantIn(directory) && !MayUseEntryIn(directory, entry.st_uid)) {
      return kAccessDenied;
    }
    if (S_ISLNK(entry.st_mode)) {
      if (uint16_t failure = FollowLink(target.path)) return failure;
      continue;
    }
    target.permissions = entry.st_mode & 07777;
    target.owner = entry.st_uid;
    target.group = entry.st_gid;
    if (S_ISREG(entry.st_mode)) {
      target.kind = WriteTarget::Kind::kRegular;
      target.identity = IdentityOf(entry);
    } else if (S_ISFIFO(entry.st_mode)) {
      target.kind = WriteTarget::Kind::kFifo;
    } else if (S_ISCHR(entry.st_mode)) {
      target.kind = WriteTarget::Kind::kCharacterDevice;
    } else {
      return kAccessDenied;  // a directory, a socket or a disk
    }
    return 0;
  }
  return kPathNotFound;
}

// Opens the target to write in place: a FIFO only when it has a reader
// (else kAccessDenied at once), a new or regular file created or truncated.
uint16_t OpenInPlace(const WriteTarget& target, int& handle, HandleKind& kind) {
  // Never waits: a FIFO without a reader fails at once (ENXIO), and so would
  // one put in place of the file since it was looked at. The name's links are
  // followed already; one that turns up now is not followed.
  int flags = O_WRONLY | O_NONBLOCK;
  if (target.kind != WriteTarget::Kind::kCharacterDevice) flags |= O_NOFOLLOW;
  if (target.kind == WriteTarget::Kind::kNew || target.kind == WriteTarget::Kind::kRegular) {
    flags |= O_CREAT | O_TRUNC;
  }
  handle = OpenRetrying(target.path.path, flags, 0666);
  if (handle < 0) {
    return errno == ENXIO ? uint16_t{kAccessDenied} : FailureFromHostError(errno, Transfer::kWrite);
  }
  struct stat info;
  if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode) || S_ISSOCK(info.st_mode) ||
      S_ISBLK(info.st_mode)) {
    close(handle);
    return kAccessDenied;
  }
  kind = KindOf(info);
  return 0;
}

// Creates, exclusively, a new file beside the target, named after it with a
// hidden prefix and a unique suffix, with the old file's permission bits (and
// owner where the host allows) or the default ones under the umask for a new
// file. It stays registered until it is committed or abandoned.
uint16_t CreateReplacement(const WriteTarget& target, int& handle) {
  bool is_new = target.kind == WriteTarget::Kind::kNew;
  handle = -1;
  for (unsigned attempt = 0; handle < 0 && attempt < 100; ++attempt) {
    if (!ReplacementName(target.path, attempt, replacement.path)) return kPathNotFound;
    handle = OpenRetrying(replacement.path.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                          is_new ? 0666 : 0600);
    if (handle < 0 && errno != EEXIST) return FailureFromHostError(errno, Transfer::kWrite);
  }
  if (handle < 0) return kAccessDenied;
  replacement.pending = true;
  replacement.target = target.path;
  if (!is_new && !TakeOverAttributes(handle, target)) {
    uint16_t failure = FailureFromHostError(errno, Transfer::kWrite);
    close(handle);
    RemoveReplacement();
    return failure;
  }
  return 0;
}

}  // namespace

uint16_t HostOpenToWrite(const ShortText<>& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind) {
  HostName host;
  WriteTarget target;
  uint16_t failure = ResolveHostName(name, host, NameUse::kWrite);
  if (failure == 0) failure = FindWriteTarget(host, target);
  for (size_t i = 0; failure == 0 && i < keep_count; ++i) {
    if (SameHostFile(target.identity, keep[i])) failure = kAccessDenied;
  }
  if (failure != 0) return failure;
  int descriptor;
  bool whole_file =
      target.kind == WriteTarget::Kind::kNew || target.kind == WriteTarget::Kind::kRegular;
  // A directory that this user may not write to takes no new file, though
  // the file itself may be writable: that one is written in place.
  if (way == WriteWay::kWhole && whole_file && !replacement.pending &&
      CreateReplacement(target, descriptor) == 0) {
    handle = descriptor;
    kind = HandleKind::kRegularFile;
    return 0;
  }
  way = WriteWay::kInPlace;
  failure = OpenInPlace(target, descriptor, kind);
  if (failure == 0) handle = descriptor;
  return failure;
}

uint16_t ProbeWriteTarget(const HostName& name) {
  WriteTarget target;
  if (uint16_t failure = FindWriteTarget(name, target)) return failure;
  if (target.kind == WriteTarget::Kind::kFifo) return 0;
  if (target.kind != WriteTarget::Kind::kNew) {
    return access(target.path.path, W_OK) == 0 ? 0 : FailureFromHostError(errno, Transfer::kWrite);
  }
  // A new file needs a directory that may be written to.
  HostName directory;
  if (!CopyPath(DirectoryPart(target.path.path), directory)) return kPathNotFound;
  return access(directory.path, W_OK | X_OK) == 0 ? 0
                                                  : FailureFromHostError(errno, Transfer::kWrite);
}

uint16_t HostCommitReplacement(HostHandle handle) {
  int descriptor = static_cast<int>(handle);
  uint16_t failure = 0;
  int synced;
  do {
    synced = fsync(descriptor);
  } while (synced != 0 && RetryAfterInterrupt(errno));
  if (synced != 0) failure = FailureFromHostError(errno, Transfer::kWrite);
  // A descriptor is released even when close reports an error.
  if (close(descriptor) != 0 && errno != EINTR && failure == 0) {
    failure = FailureFromHostError(errno, Transfer::kWrite);
  }
  if (failure == 0) {
    int renamed;
    do {
      renamed = std::rename(replacement.path.path, replacement.target.path);
    } while (renamed != 0 && RetryAfterInterrupt(errno));
    if (renamed != 0) failure = FailureFromHostError(errno, Transfer::kWrite);
  }
  if (failure != 0) {
    RemoveReplacement();
  } else {
    replacement.pending = false;
  }
  return failure;
}

void HostAbandonReplacement() {
  if (replacement.pending) RemoveReplacement();
}

bool OthersMayPlantIn(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool MayUseEntryIn(const struct stat& directory, uid_t owner) {
  return owner == geteuid() || owner == directory.st_uid;
}
