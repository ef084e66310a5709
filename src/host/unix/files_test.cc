// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "host/host.h"
#include "support/temp_dir.h"

namespace {

// What keeps a user without privileges from writing; root is kept only by
// flags and read-only file systems, which the end-to-end runs show.
TEST(HostWhyNotWritable, TellsWhatTheBitsOfTheFileOrItsDirectoryRefuse) {
  struct Row {
    const char* label;
    std::string path;  // relative to the tree
    mode_t file_bits;  // of out/TOP.ANS, when it is there
    mode_t directory_bits;
    bool file_there;
    bool only_without_root;
    WriteRefusal refusal;
  };
  const Row rows[] = {
      {"a writable file", "out/TOP.ANS", 0644, 0755, true, false, WriteRefusal::kUnknown},
      {"no file in a writable directory", "out/TOP.ANS", 0644, 0755, false, false,
       WriteRefusal::kUnknown},
      {"a directory by the name", "out", 0644, 0755, true, false, WriteRefusal::kUnknown},
      {"a file of mode 0444", "out/TOP.ANS", 0444, 0755, true, true,
       WriteRefusal::kFileNotWritable},
      {"no file in a directory of mode 0555", "out/TOP.ANS", 0644, 0555, false, true,
       WriteRefusal::kDirectoryNotWritable},
  };
  for (const Row& row : rows) {
    if (row.only_without_root && geteuid() == 0) {
      std::printf("  %s: skipped, root may write it\n", row.label);
      continue;
    }
    TempDir dir;
    std::string report = dir.Write("out/TOP.ANS", "old");
    if (row.file_there) {
      chmod(report.c_str(), row.file_bits);
    } else {
      std::remove(report.c_str());
    }
    chmod(dir.At("out").c_str(), row.directory_bits);
    EXPECT_EQ(HostWhyNotWritable(dir.At(row.path).c_str()), row.refusal) << row.label;
    chmod(dir.At("out").c_str(), 0755);
  }
}

}  // namespace
