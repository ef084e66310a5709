// SPDX-License-Identifier: MIT
// Runs of the built program over trees that could make a run hang, cost more
// than the tree is large, or crash: files that never end, names that all fold
// alike, directories whose times say nothing about their change, lists that
// take their parents in turn, and an address space of a few megabytes. Each
// run has a timeout of its own; a timing compares two runs of one test, never
// a run against a fixed time.
//
// They run the program of this machine's own build: behind an emulator, the
// emulator's own memory, system calls and speed would be measured.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/two_areas.h"

namespace {

constexpr char kStrace[] = "/usr/bin/strace";
constexpr char kPrlimit[] = "/usr/bin/prlimit";

void MakeEmptyFile(const std::string& path) {
  int descriptor = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(descriptor, 0) << path;
  close(descriptor);
}

void SetTimes(const std::string& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

RunResult RunCommandIn(const TempDir& dir, const std::vector<std::string>& command,
                       int timeout_seconds) {
  RunOptions options;
  options.timeout_seconds = timeout_seconds;
  if (command[0] == kStrace) LeaveOutTheLeakCheck(options);
  return RunProgram(command[0], {command.begin() + 1, command.end()}, dir.path(), options);
}

// One run of korvenal in `dir`, in seconds; it must end as usual.
double TimedRun(const TempDir& dir, int timeout_seconds) {
  auto start = std::chrono::steady_clock::now();
  RunResult result = RunCommandIn(dir, KorvenalCommand(), timeout_seconds);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(result.timed_out) << "killed after " << timeout_seconds << " s";
  EXPECT_EQ(result.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
  return took;
}

// The fastest of a few runs of each of two setups, taken in turn, so that a
// change in the machine's load while the test runs falls on both alike. The
// setups are made ready before each of their runs.
struct FastestPair {
  double first = 1e9;
  double second = 1e9;
};
FastestPair FastestInTurn(const TempDir& first_dir, const std::function<void()>& ready_first,
                          const TempDir& second_dir, const std::function<void()>& ready_second,
                          int timeout_seconds) {
  FastestPair fastest;
  for (int round = 0; round < 4; ++round) {
    ready_first();
    fastest.first = std::min(fastest.first, TimedRun(first_dir, timeout_seconds));
    ready_second();
    fastest.second = std::min(fastest.second, TimedRun(second_dir, timeout_seconds));
  }
  return fastest;
}

// `count` areas in `parents` parent directories p00, p01, ..., each area's
// description file counting one more than the last, up to 97; the list names
// them in capitals, so that each parent's listing is needed.
struct AreaTree {
  int parents;
  int per_parent;
};

std::string AreaLine(int parent, int area) {
  char line[64];
  std::snprintf(line, sizeof line, "A%02d%05d C:P%02d\\AREA%05d\r\n", parent, area, parent, area);
  return line;
}

void WriteAreas(const TempDir& dir, const AreaTree& tree) {
  dir.Write("KORVENAL.CFG", kAreasAndTopConfig);
  for (int p = 0; p < tree.parents; ++p) {
    for (int a = 0; a < tree.per_parent; ++a) {
      char area[48];
      std::snprintf(area, sizeof area, "p%02d/area%05d/DESCRIPT.ION", p, a);
      dir.Write(area, "F @d" + std::to_string(a % 97 + 1) + "\r\n");
    }
  }
}

std::string GroupedList(const AreaTree& tree) {
  std::string list;
  for (int p = 0; p < tree.parents; ++p) {
    for (int a = 0; a < tree.per_parent; ++a) list += AreaLine(p, a);
  }
  return list;
}

std::string RoundRobinList(const AreaTree& tree) {
  std::string list;
  for (int a = 0; a < tree.per_parent; ++a) {
    for (int p = 0; p < tree.parents; ++p) list += AreaLine(p, a);
  }
  return list;
}

// How often the run logged by strace in `log` opened the directory p00 to
// read it.
int ReadsOfFirstParent(const std::string& log) {
  int reads = 0;
  std::string text = ReadWholeFile(log);
  for (size_t at = 0; (at = text.find("\"p00", at)) != std::string::npos; ++at) {
    size_t line_end = text.find('\n', at);
    std::string rest = text.substr(at, line_end - at);
    if (rest.rfind("\"p00/\"", 0) == 0 || rest.rfind("\"p00\"", 0) == 0) {
      reads += rest.find("O_DIRECTORY") != std::string::npos;
    }
  }
  return reads;
}

TEST(BoundedRuns, FileWithoutEndStopsAtTheBreak) {
  KORVENAL_THIS_MACHINE_ONLY();
  TempDir dir;
  WriteTwoAreas(dir);
  // Sparse, it reads as zeros for days; where the file system takes no file
  // of a petabyte, eight terabytes are hours.
  std::string games = dir.At("files/games/DESCRIPT.ION");
  ASSERT_TRUE(truncate(games.c_str(), off_t{1} << 50) == 0 ||
              truncate(games.c_str(), off_t{1} << 43) == 0);
  RunOptions options;
  options.interrupt_after_ms = 300;
  options.timeout_seconds = 3;  // the break must end it well before
  RunResult run = RunKorvenalIn(dir.path(), options);
  EXPECT_FALSE(run.timed_out) << "the break was not seen";
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "^C\n");
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), kPreviousReport);
}

// A description file that another process makes longer far faster than it
// can be read is read as far as it reached when it was opened.
TEST(BoundedRuns, FileThatGrowsAsItIsReadEnds) {
  KORVENAL_THIS_MACHINE_ONLY();
  TempDir dir;
  WriteTwoAreas(dir);
  std::string games = dir.At("files/games/DESCRIPT.ION");
  std::atomic<bool> done{false};
  std::thread grower([&] {
    int descriptor = open(games.c_str(), O_WRONLY | O_CLOEXEC);
    off_t size = 0;
    // 64 MiB a millisecond, up to what any file system takes.
    while (!done && descriptor >= 0 && size < (off_t{1} << 42)) {
      size += off_t{64} << 20;
      if (ftruncate(descriptor, size) != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(descriptor);
  });
  RunOptions options;
  options.timeout_seconds = 20;
  RunResult run = RunKorvenalIn(dir.path(), options);
  done = true;
  grower.join();
  EXPECT_FALSE(run.timed_out) << "read on as the file grew";
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), BothCounted());
}

// The lines of an strace log of opens (under -y, each descriptor with what
// it leads to) that open `name` or reach it: a look by O_PATH, which opens
// nothing, is not among them.
std::string OpensReaching(const std::string& log, const std::string& name) {
  std::istringstream lines(log);
  std::string reaching;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(name) != std::string::npos && line.find("O_PATH") == std::string::npos) {
      reaching += line + "\n";
    }
  }
  return reaching;
}

// Opening a device acts on it (a serial line hangs up, a tape rewinds): a
// description file linked to one is looked at and passed by, never opened.
TEST(BoundedRuns, DeviceBehindADescriptionFileIsNeverOpened) {
  KORVENAL_THIS_MACHINE_ONLY();
  for (const char* device : {"/dev/ptmx", "/dev/zero", "/dev/null"}) {
    TempDir dir;
    WriteTwoAreas(dir);
    std::string games = dir.At("files/games/DESCRIPT.ION");
    std::remove(games.c_str());
    ASSERT_EQ(symlink(device, games.c_str()), 0);
    std::string log = dir.At("opens.log");
    RunResult run = RunCommandIn(dir,
                                 KorvenalCommandAfter({kStrace, "--seccomp-bpf", "-f", "-qq", "-y",
                                                       "-e", "trace=open,openat", "-o", log}),
                                 20);
    EXPECT_EQ(run.exit_status, 0) << device;
    std::string opens = ReadWholeFile(log);
    EXPECT_NE(OpensReaching(opens, "files/docs/DESCRIPT.ION"), "") << "no log: " << opens;
    EXPECT_EQ(OpensReaching(opens, "files/games/DESCRIPT.ION"), "") << device;
    EXPECT_EQ(OpensReaching(opens, device), "") << device;
    EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), GamesUncounted()) << device;
  }
}

// One parent holding every spelling but one of a seventeen-letter name, and
// one holding as many distinct names: the list's spelling is in neither, so
// the whole parent is read and indexed. The area is the first spelling in
// byte order.
TEST(BoundedRuns, ManySpellingsOfOneNameCostLittleMoreThanAsManyNames) {
  KORVENAL_THIS_MACHINE_ONLY();
  const std::string name = "abcdefghijklmnopq";
  const unsigned spellings = 1u << name.size();
  TempDir variants;
  TempDir distinct;
  for (TempDir* dir : {&variants, &distinct}) {
    dir->Write("KORVENAL.CFG", kAreasAndTopConfig);
    dir->MakeDir("files");
  }
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
  // The first in byte order of the spellings left, made below.
  const std::string area = upper.substr(0, name.size() - 1) + name.back();
  for (unsigned bits = 0; bits + 1 < spellings; ++bits) {
    std::string spelling = name;
    for (size_t i = 0; i < name.size(); ++i) {
      if (bits & (1u << i)) spelling[i] = static_cast<char>(spelling[i] - 'a' + 'A');
    }
    if (spelling != area) MakeEmptyFile(variants.At("files/" + spelling));
    char number[16];
    std::snprintf(number, sizeof number, "n%06u", bits + 1);
    MakeEmptyFile(distinct.At(std::string("files/") + number));
  }
  variants.Write("files/" + area + "/DESCRIPT.ION", "X @d5\r\n");
  variants.Write("areas.lst", "AREA C:files\\" + upper + "\r\n");
  distinct.Write("files/n000000/DESCRIPT.ION", "X @d5\r\n");
  distinct.Write("areas.lst", "AREA C:files\\N000000\r\n");

  FastestPair fastest = FastestInTurn(
      variants, [] {}, distinct, [] {}, 60);
  double with_variants = fastest.first;
  double with_distinct = fastest.second;
  std::printf("  %u spellings of one name %.3f s, as many names %.3f s\n", spellings - 1,
              with_variants, with_distinct);
  // The index's sort orders one key's entries by their names, where distinct
  // names differ in their hashes: about 1.3 times the work here, 1.5 to 2
  // under the sanitizers, which check every byte that each comparison reads.
  // A lookup that weighed the spellings one by one would take minutes.
  EXPECT_LT(with_variants, (KORVENAL_SANITIZED ? 3 : 2) * with_distinct);
  std::string counted = ExpectedReport(RowsScaledToTheirTotal({{"AREA", 5}}));
  EXPECT_EQ(ReadWholeFile(variants.At("TOP.ANS")), counted);
  EXPECT_EQ(ReadWholeFile(distinct.At("TOP.ANS")), counted);
}

// However a directory's times stand, its listing is read once a run: one
// whose times lie in the future (a restored tree, a skewed clock), one made
// a moment ago, one last changed long ago.
TEST(BoundedRuns, ParentIsReadOnceWhateverItsTimes) {
  KORVENAL_THIS_MACHINE_ONLY();
  const AreaTree tree = {1, 3000};
  struct Row {
    const char* label;
    time_t changed;  // 0: as made
  };
  const Row rows[] = {
      {"a day in the future", std::time(nullptr) + 86400},
      {"a moment ago", 0},
      {"an hour ago", std::time(nullptr) - 3600},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteAreas(dir, tree);
    dir.Write("areas.lst", GroupedList(tree));
    if (row.changed != 0) SetTimes(dir.At("p00"), row.changed);
    std::string log = dir.At("opens.log");
    RunResult run = RunCommandIn(dir,
                                 KorvenalCommandAfter({kStrace, "--seccomp-bpf", "-f", "-qq", "-e",
                                                       "trace=openat", "-o", log}),
                                 60);
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n") << row.label;
    EXPECT_EQ(ReadsOfFirstParent(log), 1) << row.label;
  }
}

// A parent that changes every few dozen milliseconds while the run looks its
// areas up is read again after a change, once, not at every lookup.
TEST(BoundedRuns, DirectoryThatChangesDuringTheRunIsReadOncePerChange) {
  KORVENAL_THIS_MACHINE_ONLY();
  const AreaTree tree = {1, 10000};
  TempDir dir;
  WriteAreas(dir, tree);
  dir.Write("areas.lst", GroupedList(tree));
  std::string log = dir.At("opens.log");
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::thread changer([&] {
    while (!done) {
      MakeEmptyFile(dir.At("p00/new" + std::to_string(changes)));
      ++changes;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  RunResult run = RunCommandIn(dir,
                               KorvenalCommandAfter({kStrace, "--seccomp-bpf", "-f", "-qq", "-e",
                                                     "trace=openat", "-o", log}),
                               60);
  done = true;
  changer.join();
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
  int reads = ReadsOfFirstParent(log);
  std::printf("  %d changes, %d reads of the parent for %d lookups\n", changes.load(), reads,
              tree.per_parent);
  EXPECT_GE(reads, 1);
  EXPECT_LE(reads, changes + 1);
}

// A list sorted by name across several disks takes its parents in turn: it
// costs about what the same areas cost grouped by parent.
TEST(BoundedRuns, AreasListedInTurnAcrossParentsCostAsMuchAsGrouped) {
  KORVENAL_THIS_MACHINE_ONLY();
  const AreaTree tree = {20, 1000};
  TempDir dir;
  WriteAreas(dir, tree);
  const std::string grouped_list = GroupedList(tree);
  const std::string round_robin_list = RoundRobinList(tree);
  std::string grouped_report;
  FastestPair fastest = FastestInTurn(
      dir, [&] { dir.Write("areas.lst", grouped_list); }, dir,
      [&] {
        grouped_report = ReadWholeFile(dir.At("TOP.ANS"));
        dir.Write("areas.lst", round_robin_list);
      },
      60);
  double grouped = fastest.first;
  double in_turn = fastest.second;
  std::printf("  %d parents of %d areas: grouped %.3f s, in turn %.3f s\n", tree.parents,
              tree.per_parent, grouped, in_turn);
  EXPECT_LT(in_turn, 1.5 * grouped);
  EXPECT_NE(grouped_report.find("A0000096"), std::string::npos);
}

// Runs under an address space limit, as on a shared host or a small board,
// give what they give without one, byte for byte. The folded areas, each
// with a description file in small letters, keep more listings than fit.
TEST(BoundedRuns, RunsInTheAddressSpaceTheyAreGiven) {
  KORVENAL_THIS_MACHINE_ONLY();
#if KORVENAL_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory takes terabytes of address space";
#endif
  TempDir example;
  std::filesystem::copy(std::string(KORVENAL_SOURCE_DIR) + "/examples", example.path(),
                        std::filesystem::copy_options::recursive);
  TempDir folded;
  folded.Write("KORVENAL.CFG", kAreasAndTopConfig);
  std::string list;
  for (int area = 0; area < 20000; ++area) {
    char path[64];
    std::snprintf(path, sizeof path, "files%02d/area%05d/descript.ion", area / 1000, area);
    folded.Write(path, "F @d" + std::to_string(area % 89 + 1) + "\r\n");
    std::snprintf(path, sizeof path, "A%05d C:FILES%02d\\AREA%05d\r\n", area, area / 1000, area);
    list += path;
  }
  folded.Write("areas.lst", list);
  struct Row {
    const char* label;
    const TempDir& dir;
    const char* limit;
    std::vector<std::string> arguments;
  };
  const Row rows[] = {
      {"--version in 8 MiB", example, "--as=8388608", {"--version"}},
      {"the example in 16 MiB", example, "--as=16777216", {}},
      {"20000 folded areas in 8 MiB", folded, "--as=8388608", {}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> plain = KorvenalCommand();
    plain.insert(plain.end(), row.arguments.begin(), row.arguments.end());
    RunResult free_run = RunCommandIn(row.dir, plain, 60);
    std::string free_report =
        ReadWholeFile(row.dir.At("TOPDL.ANS")) + ReadWholeFile(row.dir.At("TOP.ANS"));
    std::vector<std::string> limited = plain;
    limited.insert(limited.begin(), {kPrlimit, row.limit});
    RunResult limited_run = RunCommandIn(row.dir, limited, 60);
    EXPECT_FALSE(limited_run.timed_out) << row.label;
    EXPECT_EQ(limited_run.signal, 0) << row.label;
    EXPECT_EQ(limited_run.exit_status, free_run.exit_status) << row.label;
    EXPECT_EQ(limited_run.console, free_run.console) << row.label;
    EXPECT_EQ(limited_run.standard_output, free_run.standard_output) << row.label;
    EXPECT_EQ(ReadWholeFile(row.dir.At("TOPDL.ANS")) + ReadWholeFile(row.dir.At("TOP.ANS")),
              free_report)
        << row.label;
  }
}

}  // namespace
