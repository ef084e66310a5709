// SPDX-License-Identifier: MIT
// Inputs on which the fuzz targets found the counter scan at fault, kept as
// unit tests so that the fault stays mended in every build.
#include <cstdint>
#include <string>

#include "collect/dir_table.h"
#include "collect/scan_counter_file.h"
#include "files/failure.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// fuzz_counter_scan's first finding: a counter near the top of the 32-bit
// range added to a sum that was not 0 overflowed an int before the cut to 16
// bits. UBSan stops the sanitizer build on it; elsewhere the count is checked.
TEST(ScanCounterFileFuzzRegression, AddsLargeCountersToARunningSumWithoutOverflow) {
  const struct {
    const char* description;
    uint16_t downloads;
  } cases[] = {
      {"@d70000 @d65536 @d2147483647 ", 4463},  // the input as found
      {"@d1 @d2147483647", 0},
      {"@d2147483647 @d2147483647", 65534},
      {"@d65535 @d$7FFFFFFF", 65534},
  };
  TempDir dir;
  const std::string name = DosName(dir.path()) + "\\DESCRIPT.ION";
  for (const auto& row : cases) {
    dir.Write("DESCRIPT.ION", row.description);
    ResetProgramState();
    DirCount = 1;
    ScanCounterFile(ShortText<>(name), 1);
    EXPECT_EQ(Row(1).Downloads, row.downloads) << row.description;
    EXPECT_EQ(PendingFailure, 0) << row.description;
  }
}

}  // namespace
