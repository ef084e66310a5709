// SPDX-License-Identifier: MIT
// Where the fuzz targets and their replays keep the files they write for every
// input: in memory whenever the host has a RAM-backed directory, whatever
// $TMPDIR says, so that a fuzz run does not write gigabytes to the disk.
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace {

// The file system type of the mount that holds `path`, from the mount table,
// longest mount point first: a view of the host apart from the code tested.
std::string MountType(const std::string& path) {
  std::ifstream mounts("/proc/self/mounts");
  std::string line, best_point, best_type;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    fields >> device >> point >> type;
    bool holds =
        path == point || point == "/" ||
        (path.rfind(point, 0) == 0 && path.size() > point.size() && path[point.size()] == '/');
    if (holds && point.size() >= best_point.size()) {
      best_point = point;
      best_type = type;
    }
  }
  return best_type;
}

bool RamBacked(const std::string& path) {
  std::string type = MountType(path);
  return type == "tmpfs" || type == "ramfs";
}

class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const char* value) {
    if (const char* old = getenv("TMPDIR")) saved_ = old, had_ = true;
    if (value) {
      setenv("TMPDIR", value, 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  ~ScopedTmpdir() {
    if (had_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(FuzzScratch, LivesInMemoryWhateverTmpdirSays) {
  if (!RamBacked("/dev/shm") || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable RAM-backed /dev/shm on this host";
  }
  std::string in_memory = "/dev/shm/korvenal-scratch-test-XXXXXX";
  ASSERT_NE(mkdtemp(in_memory.data()), nullptr);
  std::string on_disk = KORVENAL_FUZZ_BINARY_DIR;

  struct Case {
    const char* tmpdir;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {nullptr, "/dev/shm"},
      {"", "/dev/shm"},
      {"/no/such/directory", "/dev/shm"},
      {in_memory.c_str(), in_memory},
      {on_disk.c_str(), RamBacked(on_disk) ? on_disk : "/dev/shm"},
  };
  for (const Case& row : cases) {
    ScopedTmpdir tmpdir(row.tmpdir);
    std::string base = ScratchBase();
    EXPECT_EQ(base, row.expected) << "TMPDIR=" << (row.tmpdir ? row.tmpdir : "(unset)");
    EXPECT_TRUE(RamBacked(base)) << base;
  }
  rmdir(in_memory.c_str());
}

}  // namespace
