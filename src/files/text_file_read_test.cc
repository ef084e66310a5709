// SPDX-License-Identifier: MIT
// Reading text files: lines, bytes and number tokens over real files.
#include <string>
#include <vector>

#include "files/failure.h"
#include "files/text_file.h"
#include "files/text_file_testing.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// SetUp's reset matters because the pending failure and the test read size are program-wide and
// would leak from one test into the next.
class TextFileReading : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }

  // Writes `bytes` to a fresh file and opens it for reading, tested.
  void OpenOver(const std::string& bytes) {
    BindFile(file_, ShortText<>(dir_.Write("in", bytes)));
    OpenRead(file_);
    // A fatal assertion ends only this helper, not the calling test. TakeFailure also clears the
    // code it returns.
    ASSERT_EQ(TakeFailure(), 0);
  }

  // Reads the next `count` bytes with ReadChar.
  std::string ReadChars(size_t count) {
    std::string bytes;
    // Goes by count, not by AtEnd, so it can read past a Ctrl-Z or the end.
    for (size_t i = 0; i < count; ++i) bytes += ReadChar(file_);
    return bytes;
  }

  TempDir dir_;
  InputFile file_;
};

TEST_F(TextFileReading, LineReaderStopsAtCrCtrlZOrTheEnd) {
  std::string lf_only;
  // 400 bytes without a CR are one line: the first 255 are kept, the other 145 dropped up to the
  // CR.
  for (int i = 0; i < 200; ++i) lf_only += "x\n";
  const std::string long_line = std::string(255, 'a') + std::string(45, 'b');
  const std::string full_line(255, 'c');
  struct Row {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A CR takes one LF right after it along, so "A\r\r\nB" has an empty line in the middle. A
  // Ctrl-Z ends the lines and stays unread.
  const Row rows[] = {
      {"empty file", "", {}},
      {"CR only", "A\rB\rC", {"A", "B", "C"}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
      {"lone LF is a byte", "A\nB\r\nC", {"A\nB", "C"}},
      {"LF only", lf_only + "\rZ", {lf_only.substr(0, 255), "Z"}},
      {"300-byte line", long_line + "\r\nnext", {long_line.substr(0, 255), "next"}},
      {"255-byte line", full_line + "\r\nnext", {full_line, "next"}},
      {"two trailing CR LF pairs", "A\r\nB\r\n\r\n", {"A", "B", ""}},
      {"Ctrl-Z in the middle",
       "A\r\nB\x1A"
       "C\r\nD",
       {"A", "B"}},
      {"Ctrl-Z at the start",
       "\x1A"
       "A\r\n",
       {}},
      {"last line without CR", "A\r\nlast", {"A", "last"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR LF split across read buffers",
       std::string(kReadBufferSize - 1, 'd') + "\r\nnext",
       {std::string(255, 'd'), "next"}},
  };
  for (const Row& row : rows) {
    OpenOver(row.bytes);
    // The cap of ten stops the loop if AtEnd never turns true; no row expects more than three
    // lines.
    std::vector<std::string> lines;
    while (!AtEnd(file_) && lines.size() < 10) lines.emplace_back(ReadLine(file_).view());
    EXPECT_EQ(lines, row.lines) << row.label;
    // Past the last line, or in front of a Ctrl-Z, a further read gives an empty line without a
    // failure.
    EXPECT_EQ(ReadLine(file_).view(), "") << row.label;
    EXPECT_EQ(PendingFailure, 0) << row.label;
  }
}

TEST_F(TextFileReading, LineReaderNotesLineFeedsOfTheLinesOwn) {
  struct Row {
    const char* label;
    std::string bytes;
    std::vector<bool> noted;  // per line read
  };
  // An LF right after a CR is part of the line end and not noted; in "A\r\n\nB\r\n" the second LF
  // opens line two and is. The dropped part counts too: the LF at byte 301 of the long line is
  // noted.
  const Row rows[] = {
      {"CR LF lines", "A\r\nB\r\n", {false, false}},
      {"LF only", "A\nB\n", {true}},
      {"LF only from the second line", "A\r\nB\nC\n", {false, true}},
      {"LF after CR LF", "A\r\n\nB\r\n", {false, true}},
      {"LF in the dropped rest of a long line", std::string(300, 'x') + "\ny\rB\r", {true, false}},
  };
  for (const Row& row : rows) {
    OpenOver(row.bytes);
    std::vector<bool> noted;
    while (!AtEnd(file_) && noted.size() < 10) {
      ReadLine(file_);
      noted.push_back(file_.line_feed_in_line);
    }
    EXPECT_EQ(noted, row.noted) << row.label;
  }
}

TEST_F(TextFileReading, ReadCharReturnsEveryByteThenCtrlZForever) {
  OpenOver("a\r\n");
  EXPECT_EQ(ReadChars(6), "a\r\n\x1A\x1A\x1A");
  EXPECT_TRUE(AtEnd(file_));
  EXPECT_EQ(PendingFailure, 0);
}

TEST_F(TextFileReading, ReadCharPassesACtrlZInTheMiddle) {
  // The literal is split because 'b' is a hexadecimal digit and would otherwise be read into the
  // \x escape.
  OpenOver(
      "a\x1A"
      "b");
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    // AtEnd is not final: it is true in front of the Ctrl-Z, false again once ReadChar has stepped
    // over it, and true at the real end.
    seen += AtEnd(file_) ? 'E' : '-';
    seen += ReadChar(file_);
  }
  EXPECT_EQ(seen, "-aE\x1A-bE\x1A");
  EXPECT_EQ(PendingFailure, 0);
}

TEST_F(TextFileReading, ReadNumberTakesOneTokenAndLeavesWhatFollows) {
  const std::string zeros(31, '0');
  struct Row {
    const char* label;
    std::string bytes;
    int32_t value;
    uint16_t failure;
    std::string rest;
  };
  // A token holds at most 32 bytes: 31 zeros and "78" give 7 and leave the "8". Blanks and control
  // bytes end it and stay unread, while a high byte such as \x80 joins it and makes it invalid.
  const Row rows[] = {
      {"empty file", "", 0, 0, ""},
      {"only blanks to the end", "  \t\r\n \r\n", 0, 0, ""},
      {"token at the end", "  99", 99, 0, ""},
      {"blank after the token stays", "  42 rest", 42, 0, " rest"},
      {"across line ends", "\r\n\r\n\t-7\r\nX", -7, 0, "\r\nX"},
      {"hexadecimal", "$FF\r\n", 255, 0, "\r\n"},
      {"control byte ends the token",
       "12\x01"
       "3",
       12, 0,
       "\x01"
       "3"},
      {"Ctrl-Z ends the token",
       "5\x1A"
       "9",
       5, 0,
       "\x1A"
       "9"},
      {"Ctrl-Z before any token", "  \x1A 5", 0, 0, "\x1A 5"},
      {"32-byte token, next byte left", zeros + "78", 7, 0, "8"},
      {"32 zeros, the 7 left", zeros + "07", 0, 0, "7"},
      {"invalid token consumed", "5x rest", 0, kInvalidNumber, " rest"},
      {"invalid token cut at 32", std::string(32, 'x') + "yz", 0, kInvalidNumber, "yz"},
      {"two counters run together", "3@d4\r\n", 0, kInvalidNumber, "\r\n"},
      {"high byte inside the token", "5\x80 ", 0, kInvalidNumber, " "},
  };
  for (const Row& row : rows) {
    OpenOver(row.bytes);
    EXPECT_EQ(ReadNumber(file_), row.value) << row.label;
    // Taken before the rest is read, since a pending failure would turn each ReadChar into a
    // Ctrl-Z.
    EXPECT_EQ(TakeFailure(), row.failure) << row.label;
    EXPECT_EQ(ReadChars(row.rest.size()), row.rest) << row.label;
    EXPECT_TRUE(AtEnd(file_)) << row.label;
    EXPECT_EQ(PendingFailure, 0) << row.label;
  }
}

// A test's short reads last until the reset, which brings back whole buffers.
TEST_F(TextFileReading, TheResetBringsBackReadsOfWholeBuffers) {
  LimitReadSizeForTesting(3);
  OpenOver(std::string(100, 'x'));
  // Once AtEnd has answered, the first fetch is in the buffer, so file_.end shows how much one
  // read brought.
  ASSERT_FALSE(AtEnd(file_));
  EXPECT_EQ(file_.end, 3u) << "a short read";
  ResetProgramState();
  OpenOver(std::string(100, 'x'));
  ASSERT_FALSE(AtEnd(file_));
  EXPECT_EQ(file_.end, 100u) << "a whole read after the reset";
}

}  // namespace
