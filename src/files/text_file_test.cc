// SPDX-License-Identifier: MIT
// Binding, opening and closing text files, the standard streams, and the rule
// of the pending failure that all files share.
#include "files/text_file.h"

#include <functional>
#include <string>

#include "files/failure.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

std::string Bytes(const ShortText<>& text) { return std::string(text.view()); }

// The second file lets a test raise a failure in one file and watch it in another; left unbound, a
// single ReadChar on other_ raises 104.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }

  // Binds `file` to `relative` in the temporary directory and opens it, tested.
  void OpenIn(TextFile& file, const std::string& relative, FileMode mode) {
    BindFile(file, ShortText<>(dir_.At(relative)));
    mode == FileMode::kReading ? OpenRead(file) : OpenWrite(file);
    ASSERT_EQ(TakeFailure(), 0) << relative;
  }

  TempDir dir_;
  InputFile file_;
  InputFile other_;
};

TEST_F(TextFiles, BindFileKeepsUpTo255BytesEndedAtNul) {
  struct Row {
    const char* label;
    std::string name;
    std::string bound;
  };
  // The names with a NUL pass their length, since a literal alone would end at it. Binding cuts
  // "ABCD\0EFG" to "ABCD".
  const Row rows[] = {
      {"empty", "", ""},
      {"83 bytes", std::string(83, 'N'), std::string(83, 'N')},
      {"255 bytes", std::string(255, 'N'), std::string(255, 'N')},
      {"NUL at position 5", std::string("ABCD\0EFG", 8), "ABCD"},
      {"NUL first", std::string("\0ABC", 4), ""},
  };
  for (const Row& row : rows) {
    // A code is left pending on purpose: binding works despite it and neither clears nor replaces
    // it.
    PendingFailure = kInvalidNumber;
    BindFile(file_, ShortText<>(row.name));
    EXPECT_EQ(Bytes(file_.name), row.bound) << row.label;
    EXPECT_EQ(file_.mode, FileMode::kClosed) << row.label;
    EXPECT_EQ(PendingFailure, kInvalidNumber) << row.label;
  }
}

TEST_F(TextFiles, BoundNamesOpenTheFileTheyName) {
  // A path of exactly 255 bytes: longer than a DOS name, still whole.
  std::string long_name(kMaxTextLength - dir_.path().size() - 1, 'n');
  // Directory, separator and name add up to exactly 255 bytes, the most a bound name holds.
  std::string long_path = dir_.Write(long_name, "long\r\n");
  ASSERT_EQ(long_path.size(), 255u);
  OpenIn(file_, long_name, FileMode::kReading);
  EXPECT_EQ(Bytes(ReadLine(file_)), "long");

  // A name cut at a NUL byte would be another file's: it opens nothing, for
  // reading or writing, and is no standard stream either.
  dir_.Write("abcd", "short\r\n");
  // The cut leaves the path of a file that exists, so the open has to tell a cut name from a whole
  // one instead of opening what is there.
  BindFile(file_, ShortText<>(dir_.At("abcd") + std::string("\0junk", 5)));
  OpenRead(file_);
  EXPECT_EQ(TakeFailure(), kPathNotFound);
  BindFile(other_, ShortText<>(dir_.At("abcd") + std::string("\0junk", 5)));
  OpenWrite(other_);
  EXPECT_EQ(TakeFailure(), kPathNotFound);
  // The old bytes show that OpenWrite refused before truncating anything.
  EXPECT_EQ(ReadWholeFile(dir_.At("abcd")), "short\r\n");
  BindFile(file_, ShortText<>(std::string("\0", 1)));
  OpenRead(file_);
  EXPECT_EQ(TakeFailure(), kPathNotFound);
}

TEST_F(TextFiles, OpeningAnUnboundFileFailsWith102) {
  OpenRead(file_);
  EXPECT_EQ(TakeFailure(), kFileNotBound);
  OpenWrite(other_);
  EXPECT_EQ(TakeFailure(), kFileNotBound);
  // A failed open leaves the file not open for reading, so a read reports 104 rather than
  // repeating 102.
  EXPECT_TRUE(AtEnd(file_));
  EXPECT_EQ(TakeFailure(), kNotOpenForReading);
  // A failed open replaces a pending code.
  AtEnd(file_);
  OpenRead(file_);
  EXPECT_EQ(TakeFailure(), kFileNotBound);
}

TEST_F(TextFiles, CloseFileOnAFileThatIsNotOpenFailsWith103) {
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kFileNotOpen) << "unbound";
  BindFile(file_, ShortText<>(dir_.Write("f", "x")));
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kFileNotOpen) << "bound, never opened";
  OpenRead(file_);
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0) << "open";
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kFileNotOpen) << "closed again";
}

TEST_F(TextFiles, ReadsOnAFileNotOpenForReadingFailWith104) {
  struct Row {
    const char* operation;
    std::function<std::string(TextFile&)> read;
    std::string idle_result;
  };
  // Results become strings so that one table can hold different return types. The idle results
  // equal what an empty file gives, so only the pending code tells the two apart.
  const Row rows[] = {
      {"AtEnd", [](TextFile& f) { return std::string(AtEnd(f) ? "true" : "false"); }, "true"},
      {"ReadLine", [](TextFile& f) { return Bytes(ReadLine(f)); }, ""},
      {"ReadChar", [](TextFile& f) { return std::string(1, ReadChar(f)); }, "\x1A"},
      {"ReadNumber", [](TextFile& f) { return std::to_string(ReadNumber(f)); }, "0"},
  };
  for (const Row& row : rows) {
    OpenIn(file_, "out", FileMode::kWriting);
    EXPECT_EQ(row.read(file_), row.idle_result) << row.operation << " while writing";
    EXPECT_EQ(TakeFailure(), kNotOpenForReading) << row.operation << " while writing";
    CloseFile(file_);
    EXPECT_EQ(row.read(file_), row.idle_result) << row.operation << " when closed";
    EXPECT_EQ(TakeFailure(), kNotOpenForReading) << row.operation << " when closed";
  }
}

TEST_F(TextFiles, WritesOnAFileNotOpenForWritingFailWith105) {
  dir_.Write("in", "kept");
  OpenIn(file_, "in", FileMode::kReading);
  WriteText(file_, "lost");
  EXPECT_EQ(TakeFailure(), kNotOpenForWriting);
  WriteLineEnd(file_);
  EXPECT_EQ(TakeFailure(), kNotOpenForWriting);
  CloseFile(file_);
  WriteText(file_, "lost");
  EXPECT_EQ(TakeFailure(), kNotOpenForWriting);
  EXPECT_EQ(ReadWholeFile(dir_.At("in")), "kept");
}

TEST_F(TextFiles, OpenWriteTruncatesAnExistingFile) {
  dir_.Write("out", "old content\r\n");
  OpenIn(file_, "out", FileMode::kWriting);
  // Already empty before anything is written: the open itself truncates.
  EXPECT_EQ(ReadWholeFile(dir_.At("out")), "");
  WriteText(file_, "new");
  WriteLineEnd(file_);
  // Short writes wait in the buffer, so the new content is compared only after the close has
  // handed it over.
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0);
  EXPECT_EQ(ReadWholeFile(dir_.At("out")), "new\r\n");
}

TEST_F(TextFiles, OpeningAnOpenFileClosesItFirst) {
  OpenIn(file_, "f", FileMode::kWriting);
  // Three bytes do not fill the buffer, so reading them back proves that the next open closed the
  // file first.
  WriteText(file_, "abc");
  OpenRead(file_);  // hands "abc" over before reading
  EXPECT_EQ(TakeFailure(), 0);
  EXPECT_EQ(Bytes(ReadLine(file_)), "abc");
}

TEST_F(TextFiles, PendingFailureMakesEveryFileIdle) {
  dir_.Write("bad", "5x\r\n");
  dir_.Write("in", "xyz\r\n");
  OpenIn(file_, "bad", FileMode::kReading);
  OpenIn(other_, "in", FileMode::kReading);
  OutputFile out;
  OpenIn(out, "out", FileMode::kWriting);

  // The "5x" token leaves its code pending, and from here on reads and writes of the other files
  // do nothing.
  EXPECT_EQ(ReadNumber(file_), 0);
  ASSERT_EQ(PendingFailure, kInvalidNumber);
  EXPECT_TRUE(AtEnd(other_));
  EXPECT_EQ(Bytes(ReadLine(other_)), "");
  EXPECT_EQ(ReadChar(other_), kCtrlZ);
  EXPECT_EQ(ReadNumber(other_), 0);
  WriteText(out, "lost");
  WriteLineEnd(out);
  // Idle calls set no code of their own, so the first cause is the one reported.
  EXPECT_EQ(PendingFailure, kInvalidNumber);

  EXPECT_EQ(TakeFailure(), kInvalidNumber);
  EXPECT_EQ(TakeFailure(), 0);
  // The idle reads moved nothing: "xyz" is still whole, and once the code is taken both files work
  // again.
  EXPECT_EQ(Bytes(ReadLine(other_)), "xyz");
  WriteText(out, "kept");
  CloseFile(out);
  EXPECT_EQ(TakeFailure(), 0);
  EXPECT_EQ(ReadWholeFile(dir_.At("out")), "kept");
}

TEST_F(TextFiles, SuccessfulOpenReportsTheOlderFailureButIsOpen) {
  dir_.Write("in", "content\r\n");
  ReadChar(other_);  // never opened: 104 pending
  BindFile(file_, ShortText<>(dir_.At("in")));
  OpenRead(file_);
  // This is the 104 of other_, not a failure of this open. It has to be taken before ReadLine,
  // which would otherwise stay idle and return an empty text.
  EXPECT_EQ(TakeFailure(), kNotOpenForReading);
  EXPECT_EQ(Bytes(ReadLine(file_)), "content");
  EXPECT_EQ(PendingFailure, 0);
}

TEST_F(TextFiles, FailedOpenReplacesThePendingCodeAndLeavesTheFileClosed) {
  ReadChar(other_);
  ASSERT_EQ(PendingFailure, kNotOpenForReading);
  BindFile(file_, ShortText<>(dir_.At("missing")));
  OpenRead(file_);
  // The newer cause wins here, whereas a successful open keeps the older code.
  EXPECT_EQ(TakeFailure(), kFileNotFound);
  // Closing reveals the state: 103 means the failed open left nothing open.
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kFileNotOpen);
}

TEST_F(TextFiles, CloseFileWithAFailurePendingStillHandsOverAndCloses) {
  OpenIn(file_, "out", FileMode::kWriting);
  WriteText(file_, "data");
  ReadChar(other_);
  // Unlike WriteText, CloseFile works while a code is pending: the four buffered bytes go out, and
  // the older 104 stays to be taken.
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), kNotOpenForReading);
  EXPECT_EQ(ReadWholeFile(dir_.At("out")), "data");
  WriteText(file_, "more");
  EXPECT_EQ(TakeFailure(), kNotOpenForWriting);
}

}  // namespace
