// SPDX-License-Identifier: MIT
// Runs whose large description files are read by the counter readers, held
// against the same runs in one thread: the report, the console, the exit
// status and what is left in the tree are the same, a failure on a line ends
// the run there whatever the lines behind it would have done, and the break
// key ends a run whose readers are busy.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr char kOldReport[] = "the report of an earlier run\r\n";
// Larger than one read buffer, so that it goes to a reader.
constexpr size_t kLargeFile = 200 * 1024;

// A description file of `size` bytes with `counters` spread through it.
// Each counter stands on a line of its own; the first stands across the
// first read buffer's end.
std::string Description(size_t size, const std::vector<int>& counters) {
  std::string text;
  size_t step = counters.empty() ? size : size / (counters.size() + 1);
  for (size_t i = 0; i < counters.size(); ++i) {
    std::string line = "@d" + std::to_string(counters[i]) + "\r\n";
    size_t at = i == 0 && size > 65536 + 8 ? 65536 - 3 : (i + 1) * step;
    if (text.size() < at) text.append(at - text.size(), i % 2 == 0 ? 'x' : ' ');
    text += line;
  }
  if (text.size() < size) text.append(size - text.size(), '.');
  return text;
}

struct Area {
  std::string directory;  // below files/
  size_t size;            // 0: no description file
  std::vector<int> counters;
};

// The sum a run gives an area: the counters' low 16 bits, modulo 65536.
uint16_t SumOf(const Area& area) {
  uint32_t sum = 0;
  if (area.size == 0) return 0;
  for (int value : area.counters) sum += static_cast<uint32_t>(value) & 0xFFFF;
  return static_cast<uint16_t>(sum);
}

// Writes the tree: KORVENAL.CFG, the list (one line an area, in order; an
// area listed twice is two lines) and the description files.
void WriteTree(const TempDir& dir, const std::vector<Area>& areas) {
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  std::string list;
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    list += "AREA" + std::to_string(i + 1) + " C:files\\" + area.directory + " line " +
            std::to_string(i + 1) + "\r\n";
    if (area.size != 0 && !FileExists(dir.At("files/" + area.directory + "/DESCRIPT.ION"))) {
      dir.Write("files/" + area.directory + "/DESCRIPT.ION",
                Description(area.size, area.counters));
    }
  }
  dir.Write("areas.lst", list);
  dir.Write("top.ans", kOldReport);
}

// The report of the areas: the busiest ten, ties in list order.
std::string ReportOf(const std::vector<Area>& areas) {
  std::vector<std::pair<std::string, uint16_t>> ranked;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (SumOf(areas[i]) != 0) ranked.push_back({"AREA" + std::to_string(i + 1), SumOf(areas[i])});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > 10) ranked.resize(10);
  return ExpectedReport(RowsScaledToTheirTotal(ranked));
}

// The names of every entry in the tree below `directory`, sorted: what a
// run leaves behind.
std::string EntryNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.push_back(std::filesystem::relative(entry.path(), directory).string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + "\n";
  return joined;
}

struct Outcome {
  RunResult run;
  std::string report;
  std::string tree;
};

Outcome RunWithThreads(const TempDir& dir, const std::string& threads,
                       const std::vector<std::string>& arguments,
                       std::vector<std::pair<std::string, std::string>> environment = {}) {
  dir.Write("top.ans", kOldReport);
  RunOptions options;
  options.environment = std::move(environment);
  options.environment.push_back({"KORVENAL_THREADS", threads});
  options.timeout_seconds = 60;
  Outcome outcome;
  outcome.run = RunKorvenalWith(arguments, dir.path(), options);
  outcome.report = ReadWholeFile(dir.At("top.ans"));
  outcome.tree = EntryNames(dir.path());
  return outcome;
}

void ExpectSameOutcome(const Outcome& one, const Outcome& four, const std::string& label) {
  EXPECT_EQ(four.run.exit_status, one.run.exit_status) << label;
  EXPECT_EQ(four.run.console, one.run.console) << label;
  EXPECT_EQ(four.run.standard_output, one.run.standard_output) << label;
  EXPECT_EQ(four.report, one.report) << label;
  EXPECT_EQ(four.tree, one.tree) << label;
}

// Areas 1 to `count`: every `large_every`-th with a large file, a few
// without any, sums that tie and one that wraps.
std::vector<Area> MixedAreas(int count, int large_every) {
  std::vector<Area> areas;
  for (int i = 1; i <= count; ++i) {
    std::string directory = "a" + std::to_string(i);
    if (i % 11 == 0) {
      areas.push_back({directory, 0, {}});  // no description file
    } else if (i % large_every == 0) {
      areas.push_back({directory, kLargeFile + static_cast<size_t>(i) * 1000,
                       {i * 37 % 1000, 65000, i % 5 == 0 ? 60000 : 7, i}});
    } else {
      areas.push_back({directory, 3000, {i * 13 % 500, i % 3}});
    }
  }
  return areas;
}

TEST(ThreadedRuns, GiveTheReportConsoleAndTreeOfOneThread) {
  KORVENAL_LINUX_ONLY();
  struct Row {
    const char* label;
    std::vector<Area> areas;
    std::vector<std::string> arguments;
  };
  std::vector<Area> listed_twice = MixedAreas(12, 2);
  listed_twice.push_back(listed_twice[3]);  // the same directory once more: two rows
  listed_twice.push_back({"empty", 1, {}});
  const Row rows[] = {
      {"large files among small ones", MixedAreas(30, 3), {}},
      {"every file large, one listed twice", listed_twice, {}},
      {"more lines than the table has rows", MixedAreas(130, 4), {}},
      {"a strict run", MixedAreas(30, 2), {"--strict"}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteTree(dir, row.areas);
    std::string before = EntryNames(dir.path());
    Outcome one = RunWithThreads(dir, "1", row.arguments);
    Outcome four = RunWithThreads(dir, "4", row.arguments);
    EXPECT_EQ(one.run.exit_status, 0) << row.label << ": " << one.run.console;
    EXPECT_EQ(one.run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n") << row.label;
    EXPECT_EQ(one.report, ReportOf(row.areas)) << row.label;
    EXPECT_EQ(one.tree, before) << row.label;  // the report replaced, nothing beside it
    ExpectSameOutcome(one, four, row.label);
  }
}

// A tree of seven large files whose list line `bad_line` ends in an LF of its
// own, which a strict run fails on.
std::vector<Area> SevenLargeAreas() {
  std::vector<Area> areas;
  for (int i = 1; i <= 7; ++i) {
    areas.push_back({"a" + std::to_string(i), kLargeFile, {i, 100 * i}});
  }
  return areas;
}

void EndLineInLineFeed(const TempDir& dir, int line) {
  std::string list = ReadWholeFile(dir.At("areas.lst"));
  size_t at = 0;
  for (int i = 1; i < line; ++i) at = list.find("\r\n", at) + 2;
  at = list.find("\r\n", at);
  list.replace(at, 2, " more\n");
  dir.Write("areas.lst", list);
}

TEST(ThreadedRuns, AFailureOnALineEndsTheRunThereWhateverTheLinesBehindItHold) {
  KORVENAL_LINUX_ONLY();
  struct Row {
    const char* label;
    int read_fails_on;  // the line whose description file's read fails; 0 none
    int read_number;    // which read of it fails
    int line_feed_on;   // the line that ends in LF alone; 0 none
    std::vector<std::string> arguments;
    std::string console;  // after the banner
  };
  const std::string read_error = "Error: Read error: C:files\\a";
  const Row rows[] = {
      {"a read fails, a strict failure behind it", 3, 2, 5, {"--strict"},
       read_error + "3\\DESCRIPT.ION\n"},
      {"a strict failure, a failed read behind it", 6, 1, 3, {"--strict"},
       "Error: AREAS.LST line 3 ends in LF without CR, so the whole list is one line\n"},
      {"the first read fails, later files large", 2, 1, 0, {}, read_error + "2\\DESCRIPT.ION\n"},
      {"a later read fails", 5, 3, 0, {}, read_error + "5\\DESCRIPT.ION\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteTree(dir, SevenLargeAreas());
    if (row.line_feed_on != 0) EndLineInLineFeed(dir, row.line_feed_on);
    std::vector<std::pair<std::string, std::string>> fault = {
        {"LD_PRELOAD", KORVENAL_FAULT_SHIM},
        {"KORVENAL_FAULT_FILE", "files/a" + std::to_string(row.read_fails_on) + "/DESCRIPT.ION"},
        {"KORVENAL_FAULT_CALL", "read"},
        {"KORVENAL_FAULT_NTH", std::to_string(row.read_number)},
        {"KORVENAL_FAULT_ERRNO", "EIO"}};
    std::string before = EntryNames(dir.path());
    Outcome one = RunWithThreads(dir, "1", row.arguments, fault);
    Outcome four = RunWithThreads(dir, "4", row.arguments, fault);
    EXPECT_EQ(one.run.exit_status, 1) << row.label;  // a failure the run reports itself
    EXPECT_EQ(one.run.console, std::string(kExpectedBanner) + row.console) << row.label;
    EXPECT_EQ(one.report, kOldReport) << row.label;
    EXPECT_EQ(one.tree, before) << row.label;
    ExpectSameOutcome(one, four, row.label);
  }
}

TEST(ThreadedRuns, TheBreakKeyEndsARunWhoseReadersAreBusy) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  // One large file of dense counters, listed so often that reading them all
  // would take many seconds.
  std::string dense;
  while (dense.size() < 4 * 1024 * 1024) dense += "@d1 @d2\r\n";
  dir.Write("files/busy/DESCRIPT.ION", dense);
  std::string list;
  for (int i = 0; i < 5000; ++i) list += "BUSY C:files\\busy x\r\n";
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write("areas.lst", list);
  dir.Write("top.ans", kOldReport);
  std::string before = EntryNames(dir.path());
  RunOptions options;
  options.environment = {{"KORVENAL_THREADS", "4"}};
  options.interrupt_after_ms = 200;
  options.timeout_seconds = 60;
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunKorvenalIn(dir.path(), options);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "^C\n");
  EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), kOldReport);
  EXPECT_EQ(EntryNames(dir.path()), before);
  EXPECT_LT(took, std::chrono::seconds(3)) << "the break did not end the run at once";
}

}  // namespace
