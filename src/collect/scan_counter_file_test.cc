#include "collect/scan_counter_file.h"

#include <string>

#include "collect/dir_table.h"
#include "files/failure.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

struct ScanCase {
  const char* label;
  std::string description;
  uint16_t downloads;
};

TEST(ScanCounterFile, AddsThePositiveCountersOfTheDescription) {
  const std::string zeros31(31, '0');
  const std::string zeros32(32, '0');
  const ScanCase cases[] = {
      {"no counter", "Manual.zip  The manual\r\n", 0},
      {"plain", "@d5", 5},
      {"blank before the number", "@d 5", 5},
      {"tab before the number", "@d\t5", 5},
      {"number on the next line", "@d\r\n5", 5},
      {"inside a description line", "Manual.zip  The manual @d5 for all\r\nmore\r\n", 5},
      {"counters summed", "A.zip @d2\r\nB.zip @d3\r\n", 5},
      {"plus sign", "@d+12", 12},
      {"leading zero", "@d012", 12},
      {"hexadecimal upper", "@d$1F", 31},
      {"hexadecimal lower", "@d$1f", 31},
      {"zero", "@d0", 0},
      {"minus zero", "@d-0", 0},
      {"negative", "@d-7", 0},
      {"hexadecimal minus one", "@d$FFFFFFFF", 0},
      {"negated hexadecimal pattern", "@d-$FFFFFFFF", 1},
      {"low 16 bits of 70000", "@d70000", 4464},
      {"low 16 bits of 65536", "@d65536", 0},
      {"low 16 bits of the largest", "@d2147483647", 65535},
      {"sum wraps", "@d65535 @d1", 0},
      {"upper-case D", "@D5", 0},
      {"second @ is the byte after the first", "@@d5", 0},
      {"@d at the end", "x @d", 0},
      {"@d, blanks, Ctrl-Z", "@d   \x1A @d5", 0},
      {"@d5 then Ctrl-Z", "@d5\x1A @d6", 5},
      {"@ as the last byte", "@d2 @", 2},
      {"Ctrl-Z behind @ is consumed", "@\x1A @d3 @d4", 7},
      {"any other Ctrl-Z ends the scan", "@d1 \x1A @d2", 1},
      {"31 zeros and 7", "@d" + zeros31 + "7", 7},
      {"32 zeros and 7", "@d" + zeros32 + "7", 0},
      {"letter behind the number", "@d5x", 0},
      {"full stop behind the number", "@d5.", 0},
      {"two counters without a gap", "@d3@d4", 0},
      {"decimal out of range", "@d2147483648", 0},
      {"counters after a bad one count", "@dx @d5 @d5. @d6 @d$ @d2", 13},
      {"counters before a bad one stay", "@d4 @d$G", 4},
      {"counter across the buffer end", std::string(kReadBufferSize - 2, 'x') + "@d5", 5},
      {"number across the buffer end", std::string(kReadBufferSize - 3, 'x') + "@d12 ", 12},
      {"@ as the buffer's last byte", std::string(kReadBufferSize - 1, 'x') + "@d5", 5},
      {"Ctrl-Z in a later buffer", "@d1 " + std::string(kReadBufferSize, 'x') + "\x1A @d5", 1},
  };
  TempDir dir;
  const std::string name = DosName(dir.path()) + "\\DESCRIPT.ION";
  for (const ScanCase& row : cases) {
    dir.Write("DESCRIPT.ION", row.description);
    ResetProgramState();
    DirCount = 2;
    Row(1).Downloads = 9;
    ScanCounterFile(ShortText<>(name), 2);
    EXPECT_EQ(Row(2).Downloads, row.downloads) << row.label;
    EXPECT_EQ(Row(1).Downloads, 9) << row.label << ": another row changed";
    EXPECT_EQ(PendingFailure, 0) << row.label;
    EXPECT_EQ(CounterFile.mode, FileMode::kClosed) << row.label;
  }
}

}  // namespace
