// SPDX-License-Identifier: MIT
#include <time.h>

#include "host/host.h"

// Gives the realtime clock's whole seconds, dropping the nanoseconds.
int64_t HostSecondsNow() {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}
