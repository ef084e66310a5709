// SPDX-License-Identifier: MIT
// The look at a new file that a run killed on the way left beside a report,
// and its removal. A new file belongs to a live
// run for as long as that run holds it locked, which it does from its
// creation until it has become the report; the lock goes with the process,
// however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/unix/unix_host.h"

namespace {

int DirectoryOf(const HostWriteTarget& target) { return static_cast<int>(target.directory); }

int OpenToLock(int directory, const char* name) {
  int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int file = RobustOpen(directory, name, O_RDONLY | flags);
  // The new file has the old report's bits, which may let this user write
  // but not read.
  if (file < 0 && errno == EACCES) file = RobustOpen(directory, name, O_WRONLY | flags);
  return file;
}

}  // namespace

bool HostLookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
  struct stat seen;
  if (fstatat(DirectoryOf(target), entry.name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return false;
  entry.plain_file = S_ISREG(seen.st_mode);
  entry.this_users = seen.st_uid == geteuid();
  entry.links = seen.st_nlink;
  entry.device = static_cast<uint64_t>(seen.st_dev);
  entry.inode = static_cast<uint64_t>(seen.st_ino);
  return true;
}

void HostRemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
  int directory = DirectoryOf(target);
  int file = OpenToLock(directory, entry.name);
  if (file < 0) return;
  // The file locked must still be the one under the name: a run whose new
  // file it was may have renamed it over the report and let it go since,
  // and another run may have given its own new file that name.
  struct stat opened, named;
  if (flock(file, LOCK_EX | LOCK_NB) == 0 && fstat(file, &opened) == 0 &&
      static_cast<uint64_t>(opened.st_dev) == entry.device &&
      static_cast<uint64_t>(opened.st_ino) == entry.inode && opened.st_nlink == 1 &&
      fstatat(directory, entry.name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    unlinkat(directory, entry.name, 0);
  }
  close(file);
}
