// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/unix/unix_host.h"
#include "support/temp_dir.h"

namespace {

// What a visit saw, and after how many names it asks to stop (0: never).
struct Seen {
  std::vector<std::string> names;
  size_t stop_after = 0;
};

bool Note(const char* name, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->names.emplace_back(name);
  return seen->stop_after == 0 || seen->names.size() < seen->stop_after;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Whichever form the build chose (records read in bulk, or the C library's
// stream), a directory's entries come whole, from where its offset stands,
// and the caller's descriptor stays open and usable.
TEST(DirectoryEntries, EveryEntryOnceFromTheOffsetWithTheDescriptorKept) {
  struct Row {
    const char* label;
    int files;          // files in the directory besides "." and ".."
    size_t buffer;      // bytes of the caller's buffer
    size_t stop_after;  // 0: visit every entry
    bool read_twice;    // read to the end, rewind, and read again
    int result;         // what VisitDirectoryEntries returns
    size_t names;       // how many it handed over (the last read)
  };
  const Row rows[] = {
      {"an empty directory", 0, 4096, 0, false, 0, 2},
      {"a few files", 5, 4096, 0, false, 0, 7},
      {"more records than one buffer holds", 300, 512, 0, false, 0, 302},
      {"a visit that stops", 5, 4096, 3, false, kVisitStopped, 3},
      {"read again after a rewind", 20, 4096, 0, true, 0, 22},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.MakeDir("d");
    std::vector<std::string> expected = {".", ".."};
    for (int i = 0; i < row.files; ++i) {
      std::string name = "file" + std::to_string(i) + ".txt";
      dir.Write("d/" + name, "x");
      expected.push_back(name);
    }
    int directory = open(dir.At("d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0) << row.label;
    std::vector<char> buffer(row.buffer);  // from new: aligned for any record
    Seen seen;
    seen.stop_after = row.stop_after;
    int result =
        VisitDirectoryEntries(directory, buffer.data(), buffer.size(), Note, &seen, nullptr);
    if (row.read_twice) {
      ASSERT_EQ(result, 0) << row.label;
      Seen at_end;
      EXPECT_EQ(
          VisitDirectoryEntries(directory, buffer.data(), buffer.size(), Note, &at_end, nullptr), 0)
          << row.label;
      EXPECT_TRUE(at_end.names.empty()) << row.label << ": nothing is left past the end";
      ASSERT_EQ(lseek(directory, 0, SEEK_SET), 0) << row.label;
      seen = Seen{};
      result = VisitDirectoryEntries(directory, buffer.data(), buffer.size(), Note, &seen, nullptr);
    }
    EXPECT_EQ(result, row.result) << row.label;
    EXPECT_EQ(seen.names.size(), row.names) << row.label;
    if (row.stop_after == 0) {
      EXPECT_EQ(Sorted(seen.names), Sorted(expected)) << row.label;
    }
    EXPECT_EQ(fcntl(directory, F_GETFD), FD_CLOEXEC) << row.label << ": the descriptor stays open";
    close(directory);
  }
}

// A read that fails is the errno of the system's answer, with or without a
// rule for interrupts, and hands nothing over.
TEST(DirectoryEntries, AFailedReadGivesTheSystemsError) {
  TempDir dir;
  std::string file = dir.Write("plain.txt", "not a directory");
  int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  alignas(8) char buffer[4096];
  Seen seen;
  EXPECT_EQ(VisitDirectoryEntries(descriptor, buffer, sizeof buffer, Note, &seen, nullptr),
            ENOTDIR);
  auto only_interrupts = [](int error) { return error == EINTR; };
  EXPECT_EQ(VisitDirectoryEntries(descriptor, buffer, sizeof buffer, Note, &seen, only_interrupts),
            ENOTDIR);
  EXPECT_TRUE(seen.names.empty());
  close(descriptor);
  EXPECT_EQ(VisitDirectoryEntries(descriptor, buffer, sizeof buffer, Note, &seen, nullptr), EBADF);
}

}  // namespace
