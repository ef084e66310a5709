// SPDX-License-Identifier: MIT
// The failure stop and the failures that real host errors raise.
#include "files/failure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "files/text_file.h"
#include "gtest/gtest.h"
#include "support/host_error_rows.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

class Failures : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  TempDir dir_;
  InputFile file_;
};

void RedirectStandardOutput(const std::string& path) {
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  close(out);
}

// In a child: a report with a few bytes still buffered, then a strict write
// statement on /dev/full.
void StopOnAFullDevice(const std::string& report, const std::string& captured) {
  RedirectStandardOutput(captured);
  OutputFile buffered;
  BindFile(buffered, ShortText<>(report));
  OpenWrite(buffered);
  WriteText(buffered, "still in the buffer");
  OutputFile full;
  BindFile(full, "/dev/full");
  OpenWrite(full);
  if (TakeFailure() != 0) std::_Exit(1);
  WriteText(full, "x");
  WriteLineEnd(full);
  StopOnFailure("WriteAnsiReport/write");
  std::_Exit(0);
}

TEST_F(Failures, StrictWriteOnAFullDeviceStopsWith101) {
  std::string report = dir_.At("report");
  std::string captured = dir_.At("stdout");
  EXPECT_EXIT(StopOnAFullDevice(report, captured), ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadWholeFile(captured), "Runtime error 101 at WriteAnsiReport/write.\r\n");
  // The stop flushes nothing: the buffered bytes are dropped.
  EXPECT_EQ(ReadWholeFile(report), "");
}

void StopOnAMissingFile(const std::string& missing, const std::string& captured) {
  RedirectStandardOutput(captured);
  InputFile file;
  BindFile(file, ShortText<>(missing));
  OpenRead(file);
  StopOnFailure("ReadConfig/open");
  std::_Exit(0);
}

TEST_F(Failures, StopWritesTheCodeAsThreeDigits) {
  std::string captured = dir_.At("stdout");
  EXPECT_EXIT(StopOnAMissingFile(dir_.At("missing"), captured), ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(ReadWholeFile(captured), "Runtime error 002 at ReadConfig/open.\r\n");
}

// In a child: a stop with nothing pending, which must return.
void StopWithNothingPending(const std::string& captured) {
  RedirectStandardOutput(captured);
  StopOnFailure("ReadConfig/read");
  std::_Exit(7);
}

TEST_F(Failures, StopWithoutAFailureReturnsAndWritesNothing) {
  std::string captured = dir_.At("stdout");
  EXPECT_EXIT(StopWithNothingPending(captured), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadWholeFile(captured), "");
}

TEST_F(Failures, HostErrorsBecomeTheirCodes) {
  dir_.Write("file.txt", "x");
  dir_.MakeDir("directory");
  ASSERT_EQ(symlink("loop2", dir_.At("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir_.At("loop2").c_str()), 0);
  // Opens, but reading this process's memory at address 0 fails with EIO.
  ASSERT_EQ(symlink("/proc/self/mem", dir_.At("mem").c_str()), 0);
  const std::string too_long(100, '\xC4');  // 300 bytes once in UTF-8
  const HostErrorRow rows[] = {
      {"file missing", dir_.At("missing"), Provoke::kOpenRead, kFileNotFound},
      {"directory missing, read", dir_.At("none/file.txt"), Provoke::kOpenRead, kPathNotFound},
      {"directory missing, write", dir_.At("none/file.txt"), Provoke::kOpenWrite, kPathNotFound},
      {"file as directory, read", dir_.At("file.txt/x"), Provoke::kOpenRead, kPathNotFound},
      {"file as directory, write", dir_.At("file.txt/x"), Provoke::kOpenWrite, kPathNotFound},
      {"name too long, read", dir_.At(too_long), Provoke::kOpenRead, kPathNotFound},
      {"name too long, write", dir_.At(too_long), Provoke::kOpenWrite, kPathNotFound},
      {"symbolic link loop", dir_.At("loop1"), Provoke::kOpenRead, kPathNotFound},
      {"directory as file, read", dir_.At("directory"), Provoke::kOpenRead, kAccessDenied},
      {"directory as file, write", dir_.At("directory"), Provoke::kOpenWrite, kAccessDenied},
      {"full device", "/dev/full", Provoke::kFirstWrite, kDiskFull},
      {"read fault", dir_.At("mem"), Provoke::kFirstRead, kReadFault},
  };
  ExpectHostErrorCodes(file_, rows);
  EXPECT_FALSE(FileExists(dir_.At("none")));
}

// In a child: every descriptor slot under a small limit taken, then one open.
void OpenWithNoDescriptorLeft(const std::string& path) {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 16;
  setrlimit(RLIMIT_NOFILE, &limit);
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  InputFile file;
  BindFile(file, ShortText<>(path));
  OpenRead(file);
  std::_Exit(TakeFailure());
}

TEST_F(Failures, TooManyOpenFilesIs4) {
  EXPECT_EXIT(OpenWithNoDescriptorLeft(dir_.Write("f", "x")),
              ::testing::ExitedWithCode(kTooManyOpenFiles), "");
}

// In a child: the standard output a pipe whose reader is gone, SIGPIPE
// ignored as the program ignores it.
void WriteToABrokenPipe() {
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (pipe(ends) != 0) std::_Exit(1);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  InputFile file;
  BindFile(file, "");
  OpenWrite(file);
  WriteText(file, "lost");
  CloseFile(file);
  std::_Exit(TakeFailure());
}

TEST_F(Failures, BrokenPipeIs160) {
  EXPECT_EXIT(WriteToABrokenPipe(), ::testing::ExitedWithCode(kWriteFault), "");
}

}  // namespace
