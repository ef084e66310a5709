// SPDX-License-Identifier: MIT
#include <windows.h>

#include "host/host.h"

namespace {

// A FILETIME counts 100 ns ticks from 1601-01-01 UTC.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksFrom1601To1970 = 116444736000000000;

}  // namespace

int64_t HostSecondsNow() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return static_cast<int64_t>((ticks - kTicksFrom1601To1970) / kTicksPerSecond);
}
