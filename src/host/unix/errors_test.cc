// SPDX-License-Identifier: MIT
// The host error table: every errno value the program can meet, and that no
// value ever leaves the range of an exit status.
#include <cerrno>

#include "gtest/gtest.h"
#include "host/unix/unix_host.h"

namespace {

// Exact codes are pinned for chosen pairs of error and direction; the sweep after them checks only
// the range, so it also covers numbers the rows leave out.
TEST(FailureFromPosixError, MapsEveryHostErrorIntoTheTable) {
  struct Row {
    int error;
    Transfer direction;
    uint16_t expected;
  };
  // EIO is the one error here whose code depends on the direction: 161 reading, 160 writing. An
  // errno of 0 still gives a failure, 162.
  const Row rows[] = {
      {ENOENT, Transfer::kRead, 2},    {ENOENT, Transfer::kWrite, 2},
      {ENOTDIR, Transfer::kRead, 3},   {ENAMETOOLONG, Transfer::kWrite, 3},
      {ELOOP, Transfer::kRead, 3},     {EMFILE, Transfer::kRead, 4},
      {ENFILE, Transfer::kWrite, 4},   {EACCES, Transfer::kRead, 5},
      {EPERM, Transfer::kWrite, 5},    {EROFS, Transfer::kWrite, 5},
      {EISDIR, Transfer::kRead, 5},    {EISDIR, Transfer::kWrite, 5},
      {ENOSPC, Transfer::kWrite, 101}, {EDQUOT, Transfer::kWrite, 101},
      {EFBIG, Transfer::kWrite, 101},  {EIO, Transfer::kRead, 161},
      {EIO, Transfer::kWrite, 160},    {EPIPE, Transfer::kWrite, 160},
      {EINVAL, Transfer::kRead, 162},  {EBADF, Transfer::kWrite, 162},
      {ENXIO, Transfer::kRead, 162},   {0, Transfer::kRead, 162},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FailureFromPosixError(row.error, row.direction), row.expected)
        << "errno " << row.error << (row.direction == Transfer::kRead ? " reading" : " writing");
  }
  for (int error = 0; error < 200; ++error) {
    for (Transfer direction : {Transfer::kRead, Transfer::kWrite}) {
      uint16_t code = FailureFromPosixError(error, direction);
      // Zero is what the host calls return for success, so no failure may map to it. An exit
      // status keeps only eight bits: 256 would come out as 0.
      EXPECT_TRUE(code >= 1 && code <= 255) << "errno " << error << " gives " << code;
    }
  }
}

}  // namespace
