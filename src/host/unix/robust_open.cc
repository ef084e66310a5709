// SPDX-License-Identifier: MIT
// Every open of the POSIX host and the look by name that stands for one
// where an object cannot be held, and the one rule for a call that a signal
// interrupted: it is made again, unless the signal was the user's break.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/host.h"
#include "host/unix/unix_host.h"

bool RetryAfterInterrupt(int error) {
  if (error != EINTR) return false;
  if (HostTakeBreak()) HostEndRunForBreak();
  return true;
}

int RobustOpen(int directory, const char* path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = openat(directory, path, flags, mode);
  } while (descriptor < 0 && RetryAfterInterrupt(errno));
  return descriptor;
}

int RobustStat(const char* path, struct stat& info) {
  while (stat(path, &info) != 0) {
    if (!RetryAfterInterrupt(errno)) return -1;
  }
  return 0;
}
