// SPDX-License-Identifier: MIT
#include "support/host_error_rows.h"

#include "files/failure.h"
#include "gtest/gtest.h"

// Reuses one file object for all rows in turn, so each row has to leave it closed for the next
// bind.
void ExpectHostErrorCodes(InputFile& file, std::span<const HostErrorRow> rows) {
  for (const HostErrorRow& row : rows) {
    BindFile(file, ShortText<>(row.name));
    bool reading = row.provoke == Provoke::kOpenRead || row.provoke == Provoke::kFirstRead;
    reading ? OpenRead(file) : OpenWrite(file);
    if (row.provoke == Provoke::kFirstRead || row.provoke == Provoke::kFirstWrite) {
      // ASSERT returns from the whole function, so an open that fails here skips the remaining
      // rows; the EXPECT checks let the loop go on.
      ASSERT_EQ(TakeFailure(), 0) << row.label;
      if (reading) {
        // The end-of-file query provokes the read, and a failed read must count as the end.
        EXPECT_TRUE(AtEnd(file)) << row.label;
      } else {
        WriteText(file, "x");  // a device is handed every write at once
      }
      EXPECT_EQ(TakeFailure(), row.expected) << row.label;
      CloseFile(file);
      EXPECT_EQ(TakeFailure(), 0) << row.label;
    } else {
      EXPECT_EQ(TakeFailure(), row.expected) << row.label;
      EXPECT_EQ(file.mode, FileMode::kClosed) << row.label;
    }
  }
}
