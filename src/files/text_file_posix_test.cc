// SPDX-License-Identifier: MIT
// The standard streams of an empty name on POSIX hosts: descriptors 0 and 1,
// left open by CloseFile.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/failure.h"
#include "files/text_file.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

std::string Bytes(const ShortText<>& text) { return std::string(text.view()); }

class StandardStreams : public ::testing::Test {
 protected:
  // A pending failure is shared by all files, so one left by an earlier test would make these
  // reads and writes do nothing.
  void SetUp() override { ResetProgramState(); }
  TempDir dir_;
  InputFile file_;
};

// Puts the file at `path` in place of descriptor `fd` for the scope.
class ScopedDescriptor {
 public:
  ScopedDescriptor(int fd, const std::string& path, int flags) : fd_(fd) {
    // Text still buffered by stdio must reach the old descriptor 1; flushed after the switch, it
    // would land in the replacement file.
    std::fflush(stdout);
    saved_ = dup(fd);
    int replacement = open(path.c_str(), flags, 0644);
    dup2(replacement, fd);
    close(replacement);
  }
  ~ScopedDescriptor() {
    // dup gave -1 if the descriptor was not open at the start, so restoring it means closing it
    // again.
    if (saved_ < 0) {
      close(fd_);
      return;
    }
    dup2(saved_, fd_);
    close(saved_);
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

 private:
  int fd_;
  int saved_;
};

TEST_F(StandardStreams, EmptyNameReadsTheStandardInputAndLeavesItOpen) {
  std::string input = dir_.Write("stdin", "line one\r\nline two");
  std::string first, second;
  bool still_open;
  {
    ScopedDescriptor standard_input(STDIN_FILENO, input, O_RDONLY);
    BindFile(file_, "");
    OpenRead(file_);
    first = Bytes(ReadLine(file_));
    second = Bytes(ReadLine(file_));
    CloseFile(file_);
    // Asked inside the scope, because the destructor puts the old descriptor back and would hide a
    // close by CloseFile.
    still_open = fcntl(STDIN_FILENO, F_GETFD) != -1;
  }
  EXPECT_EQ(TakeFailure(), 0);
  EXPECT_EQ(first, "line one");
  EXPECT_EQ(second, "line two");
  EXPECT_TRUE(still_open);
}

TEST_F(StandardStreams, EmptyNameWritesTheStandardOutputAndLeavesItOpen) {
  std::string output = dir_.Write("stdout", "");
  {
    // Without O_CREAT the open needs an existing file, hence the empty one written above.
    ScopedDescriptor standard_output(STDOUT_FILENO, output, O_WRONLY | O_TRUNC);
    BindFile(file_, "");
    OpenWrite(file_);
    WriteText(file_, "report");
    WriteLineEnd(file_);
    CloseFile(file_);
    // Goes straight to the descriptor, continuing at the offset behind "report\r\n"; had CloseFile
    // closed it, "after" would be absent from the file.
    ssize_t put = write(STDOUT_FILENO, "after", 5);
    (void)put;
  }
  EXPECT_EQ(TakeFailure(), 0);
  EXPECT_EQ(ReadWholeFile(output), "report\r\nafter");
}

}  // namespace
