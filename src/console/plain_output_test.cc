// SPDX-License-Identifier: MIT
#include "console/plain_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// What `write` puts on the standard output, caught in a file.
template <typename Write>
std::string Captured(Write write) {
  TempDir dir;
  std::string path = dir.At("out");
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // dup2 closes the standard output it replaces, so a copy is kept to restore it from.
  int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  write();
  // The text waits in a buffer until flushed, so this must come before the descriptor is put back,
  // or the text would miss the file.
  PlainFlush();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  return ReadWholeFile(path);
}

TEST(PlainOutput, FoldsLinesAtBlanksToFitEightyColumns) {
  const std::string word79(79, 'w');
  const std::string word80(80, 'w');
  const std::string word90(90, 'x');
  // 77 columns of two-byte letters: with " xy", 80 columns in 157 bytes.
  std::string umlauts;
  for (int i = 0; i < 77; ++i) umlauts += "\xC3\xA4";
  struct Row {
    const char* label;
    std::string text;
    int indent;
    std::string expected;
  };
  // A blank in column 81 still serves as a fold, since it is dropped: "aa bb " and 74 letters fill
  // exactly 80. Blanks that indent a line do not, so the row of 7 + 90 columns stays whole.
  const Row rows[] = {
      {"short", "a b c", 4, "a b c\n"},
      {"exactly 80", word80, 4, word80 + "\n"},
      {"81 at a blank", word79 + " x", 4, word79 + "\n    x\n"},
      {"80 then a blank", word80 + " x", 2, word80 + "\n  x\n"},
      {"last blank that fits", "aa bb " + std::string(74, 'c') + " dd", 2,
       "aa bb " + std::string(74, 'c') + "\n  dd\n"},
      {"a longer word keeps its line", "ab " + word90 + " cd", 2, "ab\n  " + word90 + "\n  cd\n"},
      {"indent is no place to fold", "       " + word90, 7, "       " + word90 + "\n"},
      {"columns, not bytes", umlauts + " xy", 0, umlauts + " xy\n"},
      {"folded twice", std::string(70, 'a') + " " + std::string(70, 'b') + " c", 1,
       std::string(70, 'a') + "\n " + std::string(70, 'b') + " c\n"},
  };
  for (const Row& row : rows) {
    ResetProgramState();
    std::string out = Captured([&] {
      PlainAppend(row.text);
      PlainEndLine(row.indent);
    });
    EXPECT_EQ(out, row.expected) << row.label;
  }
}

TEST(PlainOutput, KeepsABoundHostPathBehindTheTextBeforeIt) {
  const std::string path = "/srv/" + std::string(70, 'p') + "/a b/descript.ion";
  ResetProgramState();
  std::string out = Captured([&] {
    PlainAppend("       not found: ");
    // Label and path take 18 + 92 = 110 columns. No blank up to there is a fold, not even the one
    // in "a b", so the line breaks at the first blank after the path.
    PlainAppendBoundHost(path);
    PlainAppend(" (65545 counted, kept as 9)");
    PlainEndLine(7);
    // The next line folds as any other.
    PlainAppend("aa " + std::string(79, 'b'));
    // These 82 columns fold at the blank in column 3 only because ending the line before cleared
    // the bound length.
    PlainEndLine(2);
  });
  EXPECT_EQ(out, "       not found: " + path + "\n       (65545 counted, kept as 9)\naa\n  " +
                     std::string(79, 'b') + "\n");
}

TEST(PlainOutput, ShowsControlBytesByNameAndCodePage437AsUtf8) {
  ResetProgramState();
  std::string out = Captured([] {
    PlainAppendCp437("A\tB\nC\x1B\x01\x7F\x8E\xB3");
    PlainAppend("|");
    PlainAppendHost("K\xC3\xA4se\t");
    PlainAppend("|");
    // The line fills 42 columns so far, each multi-byte character counting as one, so eight blanks
    // follow.
    PlainPadTo(50);
    PlainAppendNumber(42, 6);
    // The largest 64-bit value has 20 digits; with a width of 0 it follows the 42 directly.
    PlainAppendNumber(18446744073709551615u, 0);
    PlainEndLine();
  });
  std::string expected = "A<TAB>B<LF>C<ESC><0x01><0x7F>\xC3\x84\xE2\x94\x82|K\xC3\xA4se<TAB>|";
  expected += std::string(50 - 42, ' ') + "    4218446744073709551615\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
