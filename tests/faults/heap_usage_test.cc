// SPDX-License-Identifier: MIT
// The phases allocate nothing: a whole run of korvenal makes no more heap
// allocations than the C++ runtime makes for a program that does nothing,
// however large its input.
#include <cstdio>
#include <iostream>
#include <string>

#include "gtest/gtest.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

struct HeapCount {
  long allocations = -1;
  long bytes = -1;
};

// Runs `program` in `directory` under the counting allocator, with
// KORVENAL_THREADS set to `threads` when it is given.
HeapCount CountAllocations(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::string& threads = "") {
  TempDir scratch;
  RunOptions options;
  options.environment = {{"LD_PRELOAD", KORVENAL_HEAP_COUNTER},
                         {"KORVENAL_HEAP_COUNT", scratch.At("count")}};
  if (!threads.empty()) options.environment.push_back({"KORVENAL_THREADS", threads});
  options.timeout_seconds = 120;
  RunResult run = RunProgram(program, arguments, directory, options);
  EXPECT_EQ(run.exit_status, 0) << program << ": " << run.console;
  HeapCount count;
  if (std::sscanf(ReadWholeFile(scratch.At("count")).c_str(), "%ld %ld", &count.allocations,
                  &count.bytes) != 2) {
    ADD_FAILURE() << program << " left no heap count";
  }
  return count;
}

HeapCount EmptyProgram(const std::string& directory) {
  return CountAllocations(KORVENAL_EMPTY_MAIN, {}, directory);
}

// The threads that the runs below read counter files with, beside the one.
constexpr const char* kReaderThreads = "4";

// An empty program that starts and joins as many threads.
HeapCount EmptyProgramWithReaders(const std::string& directory) {
  return CountAllocations(KORVENAL_EMPTY_THREADS_MAIN, {kReaderThreads}, directory);
}

// A description file of about `size` bytes of believable lines with counters.
std::string Description(size_t size) {
  std::string text;
  for (int i = 1; text.size() < size; ++i) {
    text += "FILE" + std::to_string(i % 10000) + ".ZIP  A shareware tool, version " +
            std::to_string(i % 9 + 1) + ".0, for DOS 3.3 or later @d" + std::to_string(i % 50) +
            "\r\n";
  }
  return text;
}

// `directories` listed directories, every other one named in another case
// than on disk (so that its name is looked up), each with a description file
// of `size` bytes; a few more list lines name directories that do not exist.
void WriteTree(const TempDir& dir, int directories, size_t size) {
  dir.Write("KORVENAL.CFG", "/ settings\r\nDIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  std::string list;
  std::string description = Description(size);
  for (int i = 0; i < directories; ++i) {
    std::string name = "area" + std::to_string(i);
    dir.Write("files/" + name + "/DESCRIPT.ION", description);
    std::string listed = i % 2 == 0 ? name : "AREA" + std::to_string(i);
    list += "AREA" + std::to_string(i) + " C:files\\" + listed + " Area number " +
            std::to_string(i) + "\r\n";
  }
  for (int i = 0; i < 3; ++i)
    list += "GONE" + std::to_string(i) + " C:files\\gone" + std::to_string(i) + " x\r\n";
  dir.Write("areas.lst", list);
  dir.Write("top.ans", "the previous report\r\n");
}

class HeapUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (KORVENAL_SANITIZED)
      GTEST_SKIP() << "the sanitizers' allocator stands in for the C library's";
  }

  // Runs korvenal over `dir` in one thread and the empty program beside it,
  // and compares; then korvenal with its counter readers against the empty
  // program that starts as many threads: the system's records of each
  // thread are all that the readers may add.
  void ExpectNoAllocationsBeyondEmptyProgram(const TempDir& dir, const std::string& what) {
    HeapCount baseline = EmptyProgram(dir.path());
    HeapCount program = CountAllocations(KORVENAL_BINARY, {}, dir.path(), "1");
    std::cout << what << ": korvenal " << program.allocations << " allocations (" << program.bytes
              << " bytes), empty program " << baseline.allocations << " (" << baseline.bytes
              << " bytes)\n";
    EXPECT_LE(program.allocations, baseline.allocations) << what;
    EXPECT_LE(program.bytes, baseline.bytes) << what;
    EXPECT_EQ(ReadWholeFile(dir.At("top.ans")).substr(0, 5), "\x1b[?7h") << what << ": no report";

    HeapCount threads_baseline = EmptyProgramWithReaders(dir.path());
    HeapCount threaded = CountAllocations(KORVENAL_BINARY, {}, dir.path(), kReaderThreads);
    std::cout << what << ", " << kReaderThreads << " threads: korvenal " << threaded.allocations
              << " allocations (" << threaded.bytes << " bytes), empty program with as many "
              << threads_baseline.allocations << " (" << threads_baseline.bytes << " bytes)\n";
    EXPECT_LE(threaded.allocations, threads_baseline.allocations) << what;
    EXPECT_LE(threaded.bytes, threads_baseline.bytes) << what;
    EXPECT_EQ(ReadWholeFile(dir.At("top.ans")).substr(0, 5), "\x1b[?7h") << what << ": no report";
  }
};

TEST_F(HeapUsage, CounterSeesAllocationsOfAProgramThatMakesThem) {
  TempDir dir;
  HeapCount baseline = EmptyProgram(dir.path());
  HeapCount listing = CountAllocations("/bin/ls", {"-l", "/"}, dir.path());
  EXPECT_GT(listing.allocations, baseline.allocations);
}

TEST_F(HeapUsage, SmallTreeAllocatesNoMoreThanAnEmptyProgram) {
  TempDir dir;
  WriteTree(dir, 3, 2000);
  ExpectNoAllocationsBeyondEmptyProgram(dir, "3 directories of 2 KB");
}

TEST_F(HeapUsage, LargeTreeAllocatesNoMoreThanAnEmptyProgram) {
  TempDir dir;
  WriteTree(dir, 100, 1000 * 1000);
  ExpectNoAllocationsBeyondEmptyProgram(dir, "100 directories of 1 MB");
}

TEST_F(HeapUsage, EveryViewOfTheRankingAllocatesNoMoreThanAnEmptyProgram) {
  TempDir dir;
  WriteTree(dir, 12, 2000);
  dir.Write("KORVENAL.CFG",
            "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\nTEXTFILE: top.txt\r\n"
            "UTF8FILE: top.utf\r\nHTMLFILE: top.htm\r\nJSONFILE: top.jsn\r\n");
  ExpectNoAllocationsBeyondEmptyProgram(dir, "12 directories and the four views");
  for (const char* view : {"TOP.TXT", "TOP.UTF", "TOP.HTM", "TOP.JSN"}) {
    EXPECT_NE(ReadWholeFile(dir.At(view)), "<missing>") << view;
  }
}

}  // namespace
