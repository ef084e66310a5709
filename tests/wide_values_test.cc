// SPDX-License-Identifier: MIT
// Runs over trees whose files and times lie beyond what 32 bits hold: a
// description file larger than 4 GiB, and files and directories last
// changed after January 2038. A 32-bit host's C library refuses to look at
// or open either unless the program is built for 64-bit sizes and times;
// each tree must give the report it gives with ordinary files, on every host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/two_areas.h"

namespace {

// 2040-01-01 00:00:00 UTC, past the last second a signed 32-bit time holds.
constexpr time_t kAfter2038 = 2208988800;

void ChangedAfter2038(const TempDir& dir, const std::string& relative) {
  const timespec times[2] = {{kAfter2038, 0}, {kAfter2038, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At(relative).c_str(), times, 0), 0) << relative;
  struct stat info;
  ASSERT_EQ(stat(dir.At(relative).c_str(), &info), 0) << relative;
  ASSERT_EQ(info.st_mtim.tv_sec, kAfter2038) << relative << ": the file system keeps no such time";
}

std::set<std::string> EntriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(WideValues, FilesOfOver4GiBAndTimesAfter2038CountAsAnyOther) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> widen;
  };
  const Case cases[] = {
      // The descriptions end at a Ctrl-Z at its start: the run reads no
      // further, and the rest is a hole that takes no disk.
      {"a description file of 5 GiB",
       [](const TempDir& dir) {
         const std::string file = dir.Write("files/games/DESCRIPT.ION", "DOOM.ZIP Doom @d30\r\n\x1A");
         ASSERT_EQ(truncate(file.c_str(), off_t{5} << 30), 0);
       }},
      {"an area's directory and its description file changed in 2040",
       [](const TempDir& dir) {
         ChangedAfter2038(dir, "files/docs/DESCRIPT.ION");
         ChangedAfter2038(dir, "files/docs");
         ChangedAfter2038(dir, "files");
       }},
      {"the configuration, the list and the old report changed in 2040",
       [](const TempDir& dir) {
         ChangedAfter2038(dir, "KORVENAL.CFG");
         ChangedAfter2038(dir, "areas.lst");
         ChangedAfter2038(dir, "top.ans");
       }},
      {"the run's own directory changed in 2040",
       [](const TempDir& dir) { ChangedAfter2038(dir, ""); }},
  };
  for (const Case& row : cases) {
    TempDir dir;
    WriteTwoAreas(dir);
    row.widen(dir);
    if (testing::Test::HasFatalFailure()) return;

    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n") << row.label;
    EXPECT_EQ(run.exit_status, 0) << row.label;
    EXPECT_EQ(run.standard_output, "") << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), BothCounted()) << row.label;
    EXPECT_EQ(EntriesOf(dir.path()),
              (std::set<std::string>{"KORVENAL.CFG", "areas.lst", "files", "top.ans"}))
        << row.label;
  }
}

}  // namespace
