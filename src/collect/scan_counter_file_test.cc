// SPDX-License-Identifier: MIT
#include "collect/scan_counter_file.h"

#include <random>
#include <string>
#include <thread>
#include <utility>

#include "collect/dir_table.h"
#include "files/failure.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/scan_setup.h"
#include "support/temp_dir.h"
#include "watch/phase_watch.h"

namespace {

// `description` is the whole content of the file, and `downloads` is what the row must hold after
// the cut to 16 bits.
struct ScanCase {
  const char* label;
  std::string description;
  uint16_t downloads;
};

TEST(ScanCounterFile, AddsThePositiveCountersOfTheDescription) {
  // With 31 zeros and the 7 the token is 32 characters long and still counts; one more zero makes
  // it invalid, although its value would be 7 as well.
  const std::string zeros31(31, '0');
  const std::string zeros32(32, '0');
  // Expected values follow the cut and the token rules: 70000 - 65536 = 4464, and of "@dx @d5 @d5.
  // @d6 @d$ @d2" only 5 + 6 + 2 = 13 count. The buffer cases pad with "x" so that a chosen byte
  // comes last: kReadBufferSize - 2 of them leave "@d" at the end of the first buffer and the "5"
  // at the start of the next.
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
  for (SearchKernel kernel : MachineKernels()) {
    for (const ScanCase& row : cases) {
      const std::string label = std::string(row.label) + ", " + SearchKernelName(kernel);
      dir.Write("DESCRIPT.ION", row.description);
      // Downloads are added to what the row holds, so without the reset each case would start from
      // the sum of the one before.
      ResetProgramState();
      ASSERT_TRUE(UseScanSetup(kernel, kReadBufferSize)) << label;
      DirCount = 2;
      // Row 1 gets a count of its own so that a scan adding to the wrong row shows.
      Row(1).Downloads = 9;
      ScanCounterFile(ShortText<>(name), 2);
      EXPECT_EQ(Row(2).Downloads, row.downloads) << label;
      EXPECT_EQ(Row(1).Downloads, 9) << label << ": another row changed";
      // Cases such as "@d5x" raise kInvalidNumber on the way; the scan has to take it itself, or
      // it would still be pending here.
      EXPECT_EQ(PendingFailure, 0) << label;
      EXPECT_EQ(CounterFile.mode, FileMode::kClosed) << label;
    }
  }
}

// Downloads, and the sum of the positive counters before the cut to 16 bits.
using Sums = std::pair<uint16_t, uint64_t>;

// The scan as the rules state it, a byte at a time through the general
// readers alone: what ScanCounterFile must add up to.
Sums ByteLoopSums(const std::string& name) {
  static InputFile file;
  BindFile(file, ShortText<>(name));
  OpenRead(file);
  EXPECT_EQ(TakeFailure(), 0);
  uint64_t sum = 0;
  // The end is tested only between counters. A Ctrl-Z right behind an "@" is therefore read as
  // that "@"'s second byte and does not end the loop: "@\x1A @d3 @d4" gives 7.
  while (!AtEnd(file)) {
    if (ReadChar(file) != '@') continue;
    if (ReadChar(file) != 'd') continue;
    int32_t value = ReadNumber(file);
    if (PendingFailure == kInvalidNumber) TakeFailure();
    if (value > 0) sum += static_cast<uint64_t>(value);
  }
  CloseFile(file);
  EXPECT_EQ(TakeFailure(), 0);
  // Cutting the total once equals cutting after every addition: 65535 and 1 give 65536, so the
  // pair is 0 and 65536.
  return {static_cast<uint16_t>(sum), sum};
}

uint64_t counted_by_watcher = 0;

// ScanCounterFile on the one row of a table that the last ResetProgramState
// left empty; the whole sum is what it tells the phases' watcher.
Sums ScannedSums(const std::string& name) {
  DirCount = 1;
  counted_by_watcher = 0;
  PhaseWatch.counters_added = [](uint64_t sum) { counted_by_watcher += sum; };
  EXPECT_EQ(ScanCounterFile(ShortText<>(name), 1), 0);
  ResetPhaseWatch();
  EXPECT_EQ(PendingFailure, 0);
  return {Row(1).Downloads, counted_by_watcher};
}

// Counters of every kind, and the bytes that make a counter something else.
std::string Tokens(std::mt19937& random, int count) {
  // Pieces without a blank at their end run into the next one and change its meaning: "@" before
  // "@d5 " hides the counter, and "@d1" before "x" makes a bad token. The mail address contains
  // "@d" followed by letters, which is a bad token too.
  const char* const pieces[] = {"@d5 ",
                                "@d417\r\n",
                                "@d00000042 ",
                                "@d99999999\t",
                                "@d123456789 ",
                                "@d2147483647 ",
                                "@d70000 ",
                                "@d+12 ",
                                "@d-7 ",
                                "@d$1F ",
                                "@d$FFFFFFFF ",
                                "@d  \r\n 8 ",
                                "@d5x ",
                                "@d3@d4 ",
                                "@@d6 ",
                                "@D9 ",
                                "@\x1A",
                                "@d",
                                "@",
                                "d7 ",
                                "x",
                                " ",
                                "\r\n",
                                "@d1",
                                "jens@darkstar.org ",
                                "@d12345678901234567890123456789012 "};
  std::string text;
  // The C++ standard fixes the output of mt19937, so a seed gives the same choices with every
  // library; a distribution would not promise that.
  for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
  return text;
}

// The property that the fast path exists under: with every kernel and any
// read size, the scan adds what the byte loop adds, whatever token stands
// across a buffer end.
TEST(ScanCounterFile, AddsWhatTheByteLoopAddsWithEveryKernelAndBufferSize) {
  TempDir dir;
  const std::string name = DosName(dir.path()) + "\\DESCRIPT.ION";
  // The smallest sizes split even "@d5" over several reads.
  const size_t read_sizes[] = {1, 2, 3, 5, 8, 11, 13, 64, 4093, 4096, kReadBufferSize};
  // One generator runs through all the loops, so the text of a case depends on every draw before
  // it; a new read size changes the texts that follow.
  std::mt19937 random(7);
  for (SearchKernel kernel : MachineKernels()) {
    for (size_t read_size : read_sizes) {
      // A token at every distance from the first buffer's end.
      for (size_t shift = 0; shift < 40; ++shift) {
        const std::string label =
            SetupLabel(kernel, read_size) + ", shift " + std::to_string(shift);
        // The dots end `shift` bytes before the first buffer does. With a read size of 64 and a
        // shift of 3, 61 dots precede the tokens, and a leading "@d417" is split into "@d4" and
        // "17".
        std::string text =
            std::string(read_size > shift ? read_size - shift : 0, '.') + Tokens(random, 30);
        // Now and then a Ctrl-Z ends the text early.
        if (shift % 8 == 7) text.insert(text.size() - random() % (text.size() / 2 + 1), 1, '\x1A');
        dir.Write("DESCRIPT.ION", text);
        ResetProgramState();
        ASSERT_TRUE(UseScanSetup(kernel, read_size)) << label;
        // The byte loop leaves the table alone, so row 1 is still 0 when ScannedSums starts.
        const Sums byte_loop = ByteLoopSums(name);
        ASSERT_EQ(ScannedSums(name), byte_loop) << label;
      }
    }
  }
}

// A realistic description file of 1 MiB, read whole and in odd-sized reads.
TEST(ScanCounterFile, AddsWhatTheByteLoopAddsOverALargeFile) {
  std::mt19937 random(3);
  std::string text;
  while (text.size() < (1u << 20)) {
    // About one line in twenty gets an extra piece directly before its own counter, which may
    // spoil that counter. A Ctrl-Z piece brings its "@" along behind a blank, so it is consumed
    // and the scan goes on to the end of the file. The sum passes 65536 many times over.
    text += "GAME" + std::to_string(random() % 100000) + ".ZIP demo patch tool " +
            (random() % 20 == 0 ? Tokens(random, 1) : "") + "@d" + std::to_string(random() % 901) +
            "\r\n";
  }
  TempDir dir;
  const std::string name = DosName(dir.path()) + "\\DESCRIPT.ION";
  dir.Write("DESCRIPT.ION", text);
  ResetProgramState();
  const Sums expected = ByteLoopSums(name);
  for (SearchKernel kernel : MachineKernels()) {
    for (size_t read_size : {kReadBufferSize, size_t{4093}, size_t{77}}) {
      ResetProgramState();
      ASSERT_TRUE(UseScanSetup(kernel, read_size)) << SetupLabel(kernel, read_size);
      EXPECT_EQ(ScannedSums(name), expected) << SetupLabel(kernel, read_size);
    }
  }
}

// A file that the main thread opened, moved to another scanned file whose
// buffer and marks served an earlier file, and read there by another thread:
// the sums are the file's own, the failures stay that thread's, and the
// main thread's pending failure is untouched.
TEST(SumOpenCounterFile, ReadsAMovedFileWholeOnAnotherThread) {
  struct Row {
    const char* label;
    std::string earlier;  // read through the same scanned file before
    std::string description;
    uint16_t downloads;
    uint64_t counted;
  };
  const std::string filler(kReadBufferSize - 3, 'x');
  const Row rows[] = {
      {"after a file of many counters", "@d1 @d2 @d3 @d4 @d5 @d6 @d7", "x @d40 y", 40, 40},
      {"bad tokens taken on the reading thread", "@d9", "@d5. @dx @d7 @d$ @d2", 9, 9},
      {"a counter across the buffer end", filler + "@d1", filler + "@d12 @d65535", 11, 65547},
      {"after a larger file", filler + "@d3 " + filler, "@d8", 8, 8},
  };
  static ScanBuffer moved_buffer;
  static ScanFile moved{moved_buffer};
  TempDir dir;
  const std::string earlier_name = DosName(dir.path()) + "\\EARLIER";
  const std::string name = DosName(dir.path()) + "\\DESCRIPT.ION";
  for (const Row& row : rows) {
    ResetProgramState();
    ResetScanFile(moved);
    dir.Write("EARLIER", row.earlier);
    dir.Write("DESCRIPT.ION", row.description);
    BindFile(moved, ShortText<>(earlier_name));
    OpenRead(moved);
    ASSERT_EQ(TakeFailure(), 0) << row.label;
    SumOpenCounterFile(moved);

    BindFile(CounterFile, ShortText<>(name));
    OpenRead(CounterFile);
    ASSERT_EQ(TakeFailure(), 0) << row.label;
    MoveOpenedFile(CounterFile, moved);
    EXPECT_EQ(CounterFile.mode, FileMode::kClosed) << row.label;
    RaiseFailure(kDiskFull);  // the main thread's own, pending throughout
    CounterSum sum;
    uint16_t left_pending_there = 1;
    std::thread([&] {
      sum = SumOpenCounterFile(moved);
      left_pending_there = PendingFailure;
    }).join();
    EXPECT_EQ(sum.downloads, row.downloads) << row.label;
    EXPECT_EQ(sum.counted, row.counted) << row.label;
    EXPECT_EQ(sum.read_failure, 0) << row.label;
    EXPECT_EQ(left_pending_there, 0) << row.label;
    EXPECT_EQ(moved.mode, FileMode::kClosed) << row.label;
    EXPECT_EQ(TakeFailure(), kDiskFull) << row.label;
  }
}

}  // namespace
