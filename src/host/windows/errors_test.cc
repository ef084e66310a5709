// SPDX-License-Identifier: MIT
// The Windows host's error table: every system error the program can meet,
// and that no value ever leaves the range of an exit status.
#include "gtest/gtest.h"
#include "host/windows/windows_host.h"

namespace {

// Checks FailureFromWindowsError in two passes: a table of chosen errors pins exact codes, then a
// sweep over a range of error numbers checks only the bounds of the result.
TEST(FailureFromWindowsError, MapsEverySystemErrorIntoTheTable) {
  struct Row {
    DWORD error;
    Transfer direction;
    // Written as a plain number rather than a named constant, so that renumbering a failure code
    // fails here.
    uint16_t expected;
  };
  // Direction matters only for the pipe errors: ERROR_BROKEN_PIPE gives 160 when writing but 162
  // when reading. The last three rows have no case of their own and take the default, 162; even
  // ERROR_SUCCESS must not give 0, which the file calls return for success.
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, Transfer::kRead, 2},
      {ERROR_FILE_NOT_FOUND, Transfer::kWrite, 2},
      {ERROR_PATH_NOT_FOUND, Transfer::kRead, 3},
      {ERROR_PATH_NOT_FOUND, Transfer::kWrite, 3},
      {ERROR_TOO_MANY_OPEN_FILES, Transfer::kRead, 4},
      {ERROR_ACCESS_DENIED, Transfer::kRead, 5},
      {ERROR_ACCESS_DENIED, Transfer::kWrite, 5},
      {ERROR_DISK_FULL, Transfer::kWrite, 101},
      {ERROR_HANDLE_DISK_FULL, Transfer::kWrite, 101},
      {ERROR_BROKEN_PIPE, Transfer::kWrite, 160},
      {ERROR_NO_DATA, Transfer::kWrite, 160},
      {ERROR_PIPE_NOT_CONNECTED, Transfer::kWrite, 160},
      {ERROR_BROKEN_PIPE, Transfer::kRead, 162},
      {ERROR_NO_DATA, Transfer::kRead, 162},
      {ERROR_WRITE_FAULT, Transfer::kWrite, 160},
      {ERROR_WRITE_FAULT, Transfer::kRead, 160},
      {ERROR_READ_FAULT, Transfer::kRead, 161},
      {ERROR_READ_FAULT, Transfer::kWrite, 161},
      {ERROR_SHARING_VIOLATION, Transfer::kWrite, 162},
      {ERROR_INVALID_HANDLE, Transfer::kRead, 162},
      {ERROR_SUCCESS, Transfer::kRead, 162},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FailureFromWindowsError(row.error, row.direction), row.expected)
        << "error " << row.error << (row.direction == Transfer::kRead ? " reading" : " writing");
  }
  // Numbers without a case must land in range too, through the default.
  for (DWORD error = 0; error < 16000; ++error) {
    for (Transfer direction : {Transfer::kRead, Transfer::kWrite}) {
      uint16_t code = FailureFromWindowsError(error, direction);
      EXPECT_TRUE(code >= 1 && code <= 255) << "error " << error << " gives " << code;
    }
  }
}

}  // namespace
