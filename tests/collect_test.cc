// SPDX-License-Identifier: MIT
// Runs of the built program over real trees of description files, checking
// the counts where a user sees them: in the report's data rows.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Builds small DOS-style trees in temporary directories, runs the program in them and compares
// console text, exit status, standard output and report with exact expectations. A fixture owns
// the tree and holds the shared checks for a finished run; the read-error test stands outside it
// because it needs a new tree per case. Expected rows are generated from name and count pairs and
// matched against an equally long slice of the report. The tree must be complete before the run
// starts.
constexpr char kConfig[] = "DIRFILE: list.lst\r\nANSIFILE: top.ans\r\n";

using Ranked = std::vector<std::pair<std::string, uint16_t>>;

// The report's data rows for `ranked` and the start of the bottom border
// behind them, which must follow the last row at once.
std::string DataRows(const Ranked& ranked) {
  std::vector<ReportRow> rows = RowsScaledToTheirTotal(ranked);
  std::string text;
  // Ranks are just positions counted from 1, so callers must pass the pairs already in falling
  // order of count.
  for (size_t i = 0; i < rows.size(); ++i)
    text += ExpectedDataRow(static_cast<int>(i + 1), rows[i]);
  return text + ExpectedBorderPosition(static_cast<int>(rows.size()));
}

// Everything from the first data row's cursor position on, as long as the
// expected rows.
std::string RowsOfReport(const std::string& report, size_t length) {
  size_t at = report.find("\x1b[6;1H");
  // substr stops at the report's end, so a truncated report gives a readable mismatch instead of
  // an exception, as the marker text does for a missing first row.
  return at == std::string::npos ? "<no data rows>" : report.substr(at, length);
}

// Looks one level deep and returns bare names; the set makes comparisons independent of the order
// the file system lists them in.
std::set<std::string> EntriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class CollectRun : public testing::Test {
 protected:
  std::string Dos(const std::string& relative) const { return DosNameOf(dir_.At(relative)); }

  void ExpectReport(const RunResult& run, const Ranked& ranked) {
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "");
    std::string expected = DataRows(ranked);
    // The expected text ends with the border's start, so a surplus row in the report differs there
    // even though only this many bytes are compared.
    EXPECT_EQ(RowsOfReport(ReadWholeFile(dir_.At("TOP.ANS")), expected.size()), expected);
  }

  void ExpectFailure(const RunResult& run, const std::string& message) {
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: " + message + "\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
  }

  TempDir dir_;
};

TEST_F(CollectRun, ReportShowsTheSummedCountsOfTheListedDirectories) {
  dir_.Write("KORVENAL.CFG", kConfig);
  dir_.Write("docs/DESCRIPT.ION", "Manual.zip  @d12 The manual\r\nGuide.zip @d30 A guide\r\n");
  // Gives 7 + 1 = 8: "@dx" has no number, and the byte 0x1A, the DOS end-of-file mark, stops the
  // counting before "@d100".
  dir_.Write("utils/descript.ion", "@d7 @dx @d1\x1A @d100");
  // A directory with the counter file's name counts as no file: GAMES gets no row, just like
  // EMPTY, which has no such entry.
  dir_.MakeDir("games/DESCRIPT.ION");
  dir_.MakeDir("empty");
  dir_.Write("sub/dir/DESCRIPT.ION", "@d3");
  dir_.Write("list.lst", "DOCS " + Dos("docs") + " Manuals\r\nUTILS   " + Dos("UTILS") +
                             " 14\r\nGAMES " + Dos("games") + "\r\nEMPTY " + Dos("empty") +
                             " x\r\nREL C:sub\\dir x\r\nDOCS " + Dos("docs") + " again\r\n");
  ExpectReport(RunKorvenalIn(dir_.path()), {{"DOCS", 42}, {"DOCS", 42}, {"UTILS", 8}, {"REL", 3}});
}

// A name differs from its directory only in the case of code page 437
// letters that have both cases in the code page, in either direction: the
// directory is found, as Windows finds it.
TEST_F(CollectRun, CodePage437LettersOfBothCasesMatchEitherCase) {
  dir_.Write("KORVENAL.CFG", kConfig);
  dir_.Write("files/\xC3\xA9t\xC3\xA9/DESCRIPT.ION", "@d1");        // "été"
  dir_.Write("files/\xC3\x9C" "BER/DESCRIPT.ION", "@d2");           // "ÜBER"
  dir_.Write("files/\xC3\xA7" "a/DESCRIPT.ION", "@d3");             // "ça"
  dir_.Write("files/\xC3\x91U/DESCRIPT.ION", "@d4");                // "ÑU"
  dir_.Write("files/\xC3\xA6" "ble/DESCRIPT.ION", "@d5");           // "æble"
  dir_.Write("files/\xCF\x83\xCF\x86/DESCRIPT.ION", "@d6");         // "σφ"
  dir_.Write("files/K\xC3\xB6" "ln/DESCRIPT.ION", "@d7");           // "Köln"
  dir_.Write("files/\xC3\xA5S/DESCRIPT.ION", "@d8");                // "åS"
  dir_.Write("list.lst",
             "ETE C:files\\\x90T\x90 x\r\n"     // "ÉTÉ"
             "UBER C:files\\\x81" "ber x\r\n"    // "über"
             "CA C:files\\\x80" "A x\r\n"        // "ÇA"
             "NU C:files\\\xA4u x\r\n"          // "ñu"
             "AEBLE C:files\\\x92" "BLE x\r\n"   // "ÆBLE"
             "SF C:files\\\xE4\xE8 x\r\n"       // "ΣΦ"
             "KOLN C:files\\K\x99LN x\r\n"       // "KÖLN"
             "AS C:files\\\x8Fs x\r\n");         // "Ås"
  ExpectReport(RunKorvenalIn(dir_.path()), {{"AS", 8},
                                            {"KOLN", 7},
                                            {"SF", 6},
                                            {"AEBLE", 5},
                                            {"NU", 4},
                                            {"CA", 3},
                                            {"UBER", 2},
                                            {"ETE", 1}});
}

// A letter whose capital is not in code page 437 matches only itself: "â"
// in a list never finds "Â", which no list can spell. Windows folds such
// names itself.
TEST_F(CollectRun, LettersWithoutACapitalInCodePage437MatchOnlyThemselves) {
  KORVENAL_LINUX_ONLY();
  dir_.Write("KORVENAL.CFG", kConfig);
  dir_.Write("files/a/\xC3\x82me/DESCRIPT.ION", "@d1");  // "Âme"
  dir_.Write("files/b/\xC3\xA2me/DESCRIPT.ION", "@d2");  // "âme"
  dir_.Write("list.lst", "CAPITAL C:files\\a\\\x83me x\r\nSMALL C:files\\b\\\x83ME x\r\n");
  ExpectReport(RunKorvenalIn(dir_.path()), {{"SMALL", 2}});
}

TEST_F(CollectRun, ListComesFromTheStandardInputWhenNoneIsNamed) {
  // The later, empty DIRFILE line overrides the first. If other.lst were still read, the report
  // would show OTHER with 4.
  dir_.Write("KORVENAL.CFG", "DIRFILE: other.lst\r\nANSIFILE: top.ans\r\nDIRFILE:\r\n");
  dir_.Write("other.lst", "OTHER " + Dos("docs") + " x\r\n");
  dir_.Write("docs/DESCRIPT.ION", "@d4");
  dir_.Write("utils/DESCRIPT.ION", "@d9");
  RunOptions options;
  options.standard_input = "DOCS " + Dos("docs") + " x\r\nUTILS " + Dos("utils") + " y\r\n";
  ExpectReport(RunKorvenalIn(dir_.path(), options), {{"UTILS", 9}, {"DOCS", 4}});
}

// Description files of many read buffers, with the counters a real area
// holds and the ones that are not plain: each piece adds what is written
// beside it, wherever a buffer's end falls.
TEST_F(CollectRun, LargeDescriptionsCountEveryCounterWhereverBuffersEnd) {
  struct Piece {
    std::string text;
    uint32_t adds;
  };
  const Piece odd_pieces[] = {
      {"Contact sysop@darkstar.org @d5\r\n", 5},  // "@darkstar.org" is no number
      {"Readme @d3. and more\r\n", 0},
      {"Big @d123456789 \r\n", 123456789},
      {"Hex @d$1F\r\n", 31},
      {"Signed @d+12\r\n", 12},
      {"Next line @d\r\n  7\r\n", 7},
      {"Twice @@d9 @D9\r\n", 0},
      {"Padded @d00000000042\r\n", 42},
  };
  dir_.Write("KORVENAL.CFG", kConfig);
  std::string list;
  Ranked ranked;
  uint32_t seed = 1;
  for (const char* area : {"GAMES", "UTILS", "DEMOS"}) {
    std::string text;
    uint32_t sum = 0;
    while (text.size() < 700 * 1000) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes the text and sums
      // identical in every run.
      seed = seed * 1103515245 + 12345;
      uint32_t count = (seed >> 8) % 901;
      // True for one in sixteen values of these four bits, so odd pieces are scattered among the
      // plain lines.
      if ((seed >> 20) % 16 == 0) {
        const Piece& piece = odd_pieces[(seed >> 4) % std::size(odd_pieces)];
        text += piece.text;
        sum += piece.adds;
      }
      text += "GAME" + std::to_string(seed % 100000) + ".ZIP demo patch tool @d" +
              std::to_string(count) + "\r\n";
      sum += count;
    }
    dir_.Write(std::string(area) + "/DESCRIPT.ION", text);
    list += std::string(area) + " " + Dos(area) + " x\r\n";
    // The report's counts are 16 bits wide, so totals are expected modulo 65536: 123456789 alone
    // would leave 52501. A wrap of the 32-bit sum does not disturb that remainder.
    ranked.emplace_back(area, static_cast<uint16_t>(sum));
  }
  dir_.Write("list.lst", list);
  // Sorts by the wrapped count, not the full sum; areas with equal counts keep their list order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  ExpectReport(RunKorvenalIn(dir_.path()), ranked);
}

TEST_F(CollectRun, MissingListEndsTheRunWithoutReport) {
  dir_.Write("KORVENAL.CFG", kConfig);
  ExpectFailure(RunKorvenalIn(dir_.path()), "LIST.LST not found!");
  // The configuration must be the sole entry left, which rules out an empty or partial report.
  EXPECT_EQ(EntriesOf(dir_.path()), std::set<std::string>{"KORVENAL.CFG"});
}

// /proc/self/mem opens, but its first byte cannot be read.
TEST(CollectRunFailure, ReadErrorEndsTheRunAndLeavesTheOldReport) {
  KORVENAL_LINUX_ONLY();
  const std::string old_report = "\x1b[2J previous report \xFE\r\n";
  struct Case {
    const char* label;
    std::string symlink;
  };
  // The first case fails after DOCS was already counted, the second before any directory is known.
  for (const Case& row :
       {Case{"counter file", "mem/DESCRIPT.ION"}, Case{"list file", "list.lst"}}) {
    TempDir dir;
    const std::string mem_path = DosNameOf(dir.At("mem"));
    dir.Write("KORVENAL.CFG", kConfig);
    dir.Write("TOP.ANS", old_report);
    dir.Write("docs/DESCRIPT.ION", "@d5");
    dir.MakeDir("mem");
    // In the list case the name must stay free, since symlink fails on an existing path.
    if (row.symlink != "list.lst") {
      dir.Write("list.lst",
                "DOCS " + DosNameOf(dir.At("docs")) + " x\r\nMEM " + mem_path + " x\r\n");
    }
    ASSERT_EQ(symlink("/proc/self/mem", dir.At(row.symlink).c_str()), 0) << row.label;
    std::string counter_name = mem_path + "\\DESCRIPT.ION";
    // The message shows the counter file's name with backslashes throughout, even where the list
    // spelled the directory with slashes.
    std::replace(counter_name.begin(), counter_name.end(), '/', '\\');
    std::string file = row.symlink == "list.lst" ? "LIST.LST" : counter_name;

    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: Read error: " + file + "\n")
        << row.label;
    EXPECT_EQ(run.exit_status, 1) << row.label;
    EXPECT_EQ(run.standard_output, "") << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")), old_report) << row.label;
  }
}

}  // namespace
