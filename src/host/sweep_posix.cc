// Removing the new files that runs killed on the way left beside a report.
// A new file belongs to a live run for as long as that run holds it locked,
// which it does from its creation until it has become the report; the lock
// goes with the process, however it ends.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "host/posix_host.h"
#include "host/replace_posix.h"
#include "replacement/replacement.h"
#include "replacement/replacement_name.h"

namespace {

int OpenToLock(int directory, const char* name) {
  int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int file = RobustOpen(directory, name, O_RDONLY | flags);
  // The new file has the old report's bits, which may let this user write
  // but not read.
  if (file < 0 && errno == EACCES) file = RobustOpen(directory, name, O_WRONLY | flags);
  return file;
}

void RemoveIfStale(int directory, const char* name, std::string_view entry) {
  struct stat seen;
  if (fstatat(directory, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!MayBeLeftover({name, S_ISREG(seen.st_mode), seen.st_uid == geteuid(), seen.st_nlink},
                     entry)) {
    return;
  }
  int file = OpenToLock(directory, name);
  if (file < 0) return;
  struct stat opened;
  if (flock(file, LOCK_EX | LOCK_NB) == 0 && fstat(file, &opened) == 0 &&
      opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino && opened.st_nlink == 1) {
    unlinkat(directory, name, 0);
  }
  close(file);
}

}  // namespace

void SweepStaleReplacements(int directory, std::string_view entry) {
  // The held descriptor itself is read: a directory held without read
  // access (EBADF) is not swept. Every *at call ignores its offset.
  if (lseek(directory, 0, SEEK_SET) != 0) return;
  alignas(8) char listing[4096];
  for (;;) {
    ssize_t got = getdents64(directory, listing, sizeof listing);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const dirent64*>(listing + at);
      at += record->d_reclen;
      if (IsReplacementNameOf(record->d_name, entry)) {
        RemoveIfStale(directory, record->d_name, entry);
      }
    }
  }
}
