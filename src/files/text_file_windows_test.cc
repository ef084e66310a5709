// SPDX-License-Identifier: MIT
// Text files on the Windows host, on the system's own files, pipes and
// devices: the error table, names the system resolves, and standard streams
// that pass every byte unchanged.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/failure.h"
#include "files/text_file.h"
#include "gtest/gtest.h"
#include "support/host_error_rows.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

std::string Bytes(const ShortText<>& text) { return std::string(text.view()); }

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  TempDir dir_;
  InputFile file_;
};

TEST_F(WindowsFiles, SystemErrorsBecomeTheirCodes) {
  dir_.Write("file.txt", "x");
  dir_.MakeDir("directory");
  const HostErrorRow rows[] = {
      {"file missing (2)", dir_.At("missing"), Provoke::kOpenRead, kFileNotFound},
      {"directory missing, read (3)", dir_.At("none\\file.txt"), Provoke::kOpenRead, kPathNotFound},
      {"directory missing, write (3)", dir_.At("none\\file.txt"), Provoke::kOpenWrite,
       kPathNotFound},
      {"directory as file, read (5)", dir_.At("directory"), Provoke::kOpenRead, kAccessDenied},
      {"directory as file, write (5)", dir_.At("directory"), Provoke::kOpenWrite, kAccessDenied},
      // Wine's drive Z: is the root of the POSIX host it runs on.
      {"disk full (112)", "Z:\\dev\\full", Provoke::kFirstWrite, kDiskFull},
      {"device not ready (21), any other code", "Z:\\proc\\self\\mem", Provoke::kFirstRead,
       kGeneralFailure},
  };
  ExpectHostErrorCodes(file_, rows);
  EXPECT_FALSE(FileExists(dir_.At("none")));
}

TEST_F(WindowsFiles, NamesAreTheSystemsToResolve) {
  dir_.Write("Files\\Docs\\DESCRIPT.ION", "found");
  const std::string found[] = {
      dir_.At("FILES\\DOCS\\descript.ion"),      // case is the system's
      dir_.At("files//docs\\\\\\DESCRIPT.ION"),  // a separator run is one
  };
  for (const std::string& name : found) {
    BindFile(file_, ShortText<>(name));
    OpenRead(file_);
    ASSERT_EQ(TakeFailure(), 0) << name;
    EXPECT_EQ(Bytes(ReadLine(file_)), "found") << name;
    CloseFile(file_);
  }

  // Code page 437 names are created under their Unicode spelling.
  BindFile(file_, ShortText<>(dir_.At("T\x8E.ANS")));
  OpenWrite(file_);
  WriteText(file_, "report");
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0);
  std::ifstream created(std::filesystem::path(dir_.path()) / L"T\u00C4.ANS", std::ios::binary);
  std::string content;
  std::getline(created, content);
  EXPECT_EQ(content, "report");

  // NUL is the system's device, whatever the directory.
  BindFile(file_, ShortText<>(dir_.At("nul")));
  OpenWrite(file_);
  ASSERT_EQ(TakeFailure(), 0);
  EXPECT_EQ(file_.kind, HandleKind::kDevice);
  WriteText(file_, "gone");
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0);
  EXPECT_FALSE(FileExists(dir_.At("nul")));
}

// Puts one end of a new pipe in place of a standard handle for the scope;
// the other end is the test's.
class ScopedStandardPipe {
 public:
  explicit ScopedStandardPipe(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    CreatePipe(&read_end_, &write_end_, nullptr, 1 << 16);
    SetStdHandle(which, which == STD_INPUT_HANDLE ? read_end_ : write_end_);
  }
  ~ScopedStandardPipe() {
    SetStdHandle(which_, saved_);
    CloseOurs();
    CloseTheirs();
  }
  ScopedStandardPipe(const ScopedStandardPipe&) = delete;
  ScopedStandardPipe& operator=(const ScopedStandardPipe&) = delete;

  // The test's end: the writer of the standard input, the reader of the
  // standard output.
  HANDLE& Ours() { return which_ == STD_INPUT_HANDLE ? write_end_ : read_end_; }
  void CloseOurs() { Close(Ours()); }
  void CloseTheirs() { Close(which_ == STD_INPUT_HANDLE ? read_end_ : write_end_); }

  std::string ReadAll() {
    std::string all;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(Ours(), chunk, sizeof chunk, &got, nullptr) && got > 0) all.append(chunk, got);
    return all;
  }

 private:
  static void Close(HANDLE& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
  }
  DWORD which_;
  HANDLE saved_;
  HANDLE read_end_ = nullptr;
  HANDLE write_end_ = nullptr;
};

TEST_F(WindowsFiles, StandardInputPassesEveryByteAndItsWriterLeavingIsTheEnd) {
  ScopedStandardPipe input(STD_INPUT_HANDLE);
  const std::string bytes = "one\r\ntwo\nthree\r\n\x1Arest";
  DWORD put = 0;
  WriteFile(input.Ours(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  input.CloseOurs();  // the writer is gone: the rest is the end, not a failure

  BindFile(file_, "");
  OpenRead(file_);
  EXPECT_EQ(Bytes(ReadLine(file_)), "one");
  EXPECT_EQ(Bytes(ReadLine(file_)), "two\nthree");
  EXPECT_TRUE(AtEnd(file_));  // at the Ctrl-Z
  EXPECT_EQ(ReadChar(file_), '\x1A');
  EXPECT_EQ(Bytes(ReadLine(file_)), "rest");
  EXPECT_TRUE(AtEnd(file_));
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0);
}

TEST_F(WindowsFiles, StandardOutputPassesEveryByte) {
  ScopedStandardPipe output(STD_OUTPUT_HANDLE);
  BindFile(file_, "");
  OpenWrite(file_);
  WriteText(file_, ShortText<>(std::string("a\nb\x1A\r", 5)));
  WriteLineEnd(file_);
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0);
  output.CloseTheirs();
  EXPECT_EQ(output.ReadAll(), std::string("a\nb\x1A\r\r\n", 7));
}

TEST_F(WindowsFiles, WritingToAPipeWithoutReaderIsAWriteFault) {
  ScopedStandardPipe output(STD_OUTPUT_HANDLE);
  output.CloseOurs();
  BindFile(file_, "");
  OpenWrite(file_);
  WriteText(file_, "report");
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kWriteFault);
}

// A report whose writing fails keeps its old bytes, and the new file that was
// to replace it goes with the run: the file is removed through its own
// handle here, so it must be abandoned before that handle closes.
TEST_F(WindowsFiles, AFailedReplacementLeavesTheOldFileAndNoNewOne) {
  dir_.Write("REPORT.ANS", "old");
  InputFile other;
  BindFile(file_, ShortText<>(dir_.At("REPORT.ANS")));
  OpenReplace(file_);
  ASSERT_EQ(TakeFailure(), 0);
  WriteText(file_, "new bytes");
  ReadChar(other);  // a failure of the run, pending when the report closes
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kNotOpenForReading);
  EXPECT_EQ(ReadWholeFile(dir_.At("REPORT.ANS")), "old");
  std::string entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    entries += entry.path().filename().string() + " ";
  }
  EXPECT_EQ(entries, "REPORT.ANS ");
}

}  // namespace
