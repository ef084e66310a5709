// SPDX-License-Identifier: MIT
#include "collect/read_dir_list.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "collect/dir_table.h"
#include "collect/scan_counter_file.h"
#include "config/file_names.h"
#include "files/failure.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"
#include "watch/phase_watch.h"

namespace {

// One list line and the two parts the split must give. DirLine's has_colon is not among them; the
// watcher test further down sees it as the word "colon" in an event.
struct SplitCase {
  std::string line;
  std::string name;
  std::string path;
};

TEST(SplitDirLine, TakesNameAndPathFromTheLine) {
  const std::string long_name(100, 'N');
  // The path is found by the first colon, not by counting blanks, so runs of blanks before it do
  // no harm. In "A:B C:\X y" the first colon is the 2nd character and the first blank the 4th, so
  // the candidate is the 10 - 4 + 1 = 7 characters from the 1st, "A:B C:\", and its part before a
  // blank is "A:B".
  const SplitCase cases[] = {
      {"DOCS C:\\FILES\\DOCS Manuals and documentation", "DOCS", "C:\\FILES\\DOCS"},
      {"UTILS   D:/BBS/UTILS 14", "UTILS", "D:\\BBS\\UTILS"},
      {"GAMES C:\\FILES\\GAMES\\ x", "GAMES", "C:\\FILES\\GAMES\\"},
      {"docs      c:/Files\\Docs x", "docs", "c:\\Files\\Docs"},
      {"MY\tDOCS C:\\D x", "MY\tDOCS", "C:\\D"},
      {long_name + " C:\\D x", long_name, "C:\\D"},
      {"DOCS FILES\\DOCS x", "DOCS", "DOCS"},
      {"A:B C:\\X y", "A:B", "A:B"},
      {"X:LONGERPATH Y", "X:LONGERPATH", "X:"},  // the path is at most 14 - 13 + 1 long
      {"", "", ""},
      {"   ", "", ""},
      {" DOCS C:\\D x", "", "C:\\D"},
      {"DOCS", "DOCS", "DOCS"},
      {"DOCS C:\\FILES\\DOCS", "DOCS", "C:\\FILES\\DOCS"},
      {"C:/X", "C:/X", "C:\\X"},
  };
  for (const SplitCase& row : cases) {
    DirLine parts = SplitDirLine(ShortText<>(row.line));
    EXPECT_EQ(parts.name.view(), row.name) << "line: " << row.line;
    EXPECT_EQ(parts.path.view(), row.path) << "line: " << row.line;
  }
}

using Rows = std::vector<std::pair<std::string, int>>;

// Works on its own copy of the path, which then reaches SplitDirLine with no "/" left to turn.
std::string WithBackslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Runs the collection over a list file in a temporary tree, as the program
// does in its current directory.
class ReadDirListTest : public testing::Test {
 protected:
  ReadDirListTest() : in_dir_(dir_.path()) {}

  // The DOS name of `relative` in the tree.
  std::string Dos(const std::string& relative) const { return DosName(dir_.At(relative)); }

  // A run that ends through FailWith shows its message on the standard error
  // before the test dies.
  Rows Collect(const std::string& list) {
    // ReadDirList adds rows behind those already in DirTable and clears nothing itself, so each
    // run has to start from a reset table.
    ResetProgramState();
    dir_.Write("LIST.LST", list);
    DirFile = "LIST.LST";
    ReadDirList();
    return TableRows();
  }

  // Copies the rows in use out of the global table, so that a result outlives the next reset. An
  // empty table gives an empty vector.
  static Rows TableRows() {
    Rows rows;
    for (int16_t r = 1; r <= DirCount; ++r) {
      rows.emplace_back(std::string(Row(r).Name.view()), Row(r).Downloads);
    }
    return rows;
  }

  // The order of these two matters: the tree must exist before it is entered, and since members
  // are destroyed in reverse, the working directory is given up before the tree goes.
  TempDir dir_;
  ScopedWorkingDirectory in_dir_;
};

TEST_F(ReadDirListTest, MakesOneRowPerLineWithItsDownloads) {
  dir_.Write("docs/DESCRIPT.ION", "Manual.zip @d5 The manual\r\n");
  dir_.MakeDir("none");
  // A directory in the place of the description file must already fail at its open, which counts
  // as 0 downloads. A failure at the first read would end the whole run with "Read error: ".
  dir_.MakeDir("isdir/DESCRIPT.ION");
  dir_.Write("lower/descript.ion", "@d7");
  dir_.Write("sub/dir/DESCRIPT.ION", "@d3");
  // Only "@d4 " is a counter here: the tokens behind the other three are invalid and add nothing,
  // which leaves 4.
  dir_.Write("bad/DESCRIPT.ION", "@dx @d4 @d3. @d$ ");
  const std::string docs = "DOCS " + Dos("docs") + " Manuals";
  const std::string long_name(100, 'L');
  struct Case {
    const char* label;
    std::string list;
    Rows rows;
  };
  // A line whose first character is a blank has an empty name but still finds its path by the
  // colon, hence the row {"", 5}. The 100-character name passes the split whole and is cut to 79
  // when it is stored in the row's Name.
  const Case cases[] = {
      {"empty list", "", {}},
      {"Ctrl-Z first", "\x1A" + docs + "\r\n", {}},
      {"every line one row, in list order",
       docs + "\r\nNONE " + Dos("none") + " x\r\nISDIR " + Dos("isdir") + " x\r\nLOWER " +
           Dos("LOWER") + " x\r\nREL C:sub\\dir x\r\n" + docs + "\r\n",
       {{"DOCS", 5}, {"NONE", 0}, {"ISDIR", 0}, {"LOWER", 7}, {"REL", 3}, {"DOCS", 5}}},
      {"empty line, blank line and a line starting with a blank",
       docs + "\r\n\r\n   \r\n " + docs + "\r\n",
       {{"DOCS", 5}, {"", 0}, {"", 0}, {"", 5}}},
      {"CR-only line ends, last line without one",
       docs + "\rLOWER " + Dos("lower") + " x",
       {{"DOCS", 5}, {"LOWER", 7}}},
      {"LF-only list is one line", docs + "\nLOWER " + Dos("lower") + " x\n", {{"DOCS", 5}}},
      {"Ctrl-Z ends the list",
       docs + "\r\n\x1A" + "LOWER " + Dos("lower") + " x\r\n",
       {{"DOCS", 5}}},
      {"backslash separators", "DOCS " + WithBackslashes(Dos("docs")) + " x\r\n", {{"DOCS", 5}}},
      {"no blank behind the path", "DOCS " + Dos("docs"), {{"DOCS", 5}}},
      {"name cut to 79", long_name + " " + Dos("docs") + " x\r\n", {{long_name.substr(0, 79), 5}}},
      {"bad counters cost only themselves",
       "BAD " + Dos("bad") + " x\r\n" + docs + "\r\n",
       {{"BAD", 4}, {"DOCS", 5}}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(Collect(row.list), row.rows) << row.label;
    // The failed opens of NONE and ISDIR must have been taken on the way, not left for a later
    // check to find.
    EXPECT_EQ(PendingFailure, 0) << row.label;
    EXPECT_EQ(ListFile.mode, FileMode::kClosed) << row.label;
    // Weaker than the check of ListFile: with an empty list CounterFile is not bound or opened at
    // all, so kClosed cannot be asked for in each case.
    EXPECT_NE(CounterFile.mode, FileMode::kReading) << row.label;
  }
}

// A cut counter file name would name some other file: here DESCRIPT.IO, the
// first 255 characters of the name of a 243-character path.
TEST_F(ReadDirListTest, CounterFileNameBeyond255CharactersCountsZero) {
  // "\DESCRIPT.ION" has 13 characters, so a path of 242 gives a name of exactly 255, the longest
  // that fits, and one of 243 gives 256.
  struct Case {
    size_t path_length;
    int downloads;
  };
  for (const Case& row : {Case{242, 7}, Case{243, 0}}) {
    std::string relative = "p" + std::to_string(row.path_length);
    // Pads the path to the exact length, whatever the length of the temporary directory's own
    // name. With 230 characters missing it adds two components of 100, slash included, then the
    // last 30 in one piece. Splitting keeps each component short enough for a file system that
    // limits names to 255.
    while (Dos(relative).size() < row.path_length) {
      size_t missing = row.path_length - Dos(relative).size();
      relative += missing > 100 ? "/" + std::string(99, 'd') : std::string(missing, 'd');
    }
    ASSERT_EQ(Dos(relative).size(), row.path_length);
    dir_.Write(relative + "/DESCRIPT.ION", "@d7");
    // The decoy: a name cut to 255 characters would open this file and give 9 instead of the
    // expected 0.
    dir_.Write(relative + "/DESCRIPT.IO", "@d9");
    EXPECT_EQ(Collect("X " + Dos(relative) + "\r\n"), (Rows{{"X", row.downloads}}))
        << "path of " << row.path_length;
  }
}

// What the collection told its watcher, an event a line; a line's counters
// are summed, however the scan split them.
std::string watched;
// Counters told since the last finished line. It lives outside the watcher because the lambdas
// below capture nothing.
uint64_t watched_counted = 0;

const char* OutcomeWord(CounterFileOutcome outcome) {
  switch (outcome) {
    case CounterFileOutcome::kScanned:
      return "scanned";
    case CounterFileOutcome::kNotOpened:
      return "not opened";
    case CounterFileOutcome::kNameTooLong:
      return "too long";
  }
  // Reached only by a value that is none of the enumerators above.
  return "?";
}

// Empties the record as well as building the watcher, so it is called once before each run.
PhaseWatcher RecordingWatcher() {
  watched.clear();
  watched_counted = 0;
  return PhaseWatcher{
      .list_opened = [] { watched += "opened\n"; },
      .counters_added = [](uint64_t sum) { watched_counted += sum; },
      .list_line_done =
          [](const ListLineSeen& seen) {
            // An event reads number, name, "colon" and "LF" where they apply, outcome, then the
            // row's downloads and the uncut sum, as in "2 WRAP colon scanned 1 of 65537".
            watched += std::to_string(seen.number) + " " + std::string(seen.name.view()) + " " +
                       (seen.has_colon ? "colon " : "") + (seen.line_feed_inside ? "LF " : "") +
                       OutcomeWord(seen.outcome) + " " + std::to_string(seen.downloads) + " of " +
                       std::to_string(watched_counted) + "\n";
            // A line's counters are told before the line itself, so the sum shown above is
            // complete, and clearing it here keeps it out of the next line's event.
            watched_counted = 0;
          }};
}

TEST_F(ReadDirListTest, TellsItsWatcherOfTheOpenAndOfEachLineWithItsWholeSum) {
  // Adds 5 + 70000 + 16 = 70021, the last being hexadecimal 10; modulo 65536 the row holds 4485.
  dir_.Write("docs/DESCRIPT.ION", "@d5 @dx @d70000 @d3. @d$10\r\n");
  dir_.Write("wrap/DESCRIPT.ION", "@d65535 @d2");
  const std::string too_long(300, 'p');
  struct Case {
    const char* label;
    std::string list;
    std::string events;
  };
  // The line without a colon takes its path from the line's start, so "GONE" is looked up and not
  // "nowhere". Its LF does not end the line, which is why NEXT gets no event.
  const Case cases[] = {
      {"empty list", "", "opened\n"},
      {"counters past 16 bits, in and out of the plain path",
       "DOCS " + Dos("docs") + " x\r\nWRAP " + Dos("wrap") + "\r\n",
       "opened\n1 DOCS colon scanned 4485 of 70021\n2 WRAP colon scanned 1 of 65537\n"},
      {"no counter file, no colon, an LF inside", "GONE nowhere\nNEXT x\r\n",
       "opened\n1 GONE LF not opened 0 of 0\n"},
      {"a counter file name too long to open", "LONG C:" + too_long + "\r\n",
       "opened\n1 LONG colon too long 0 of 0\n"},
  };
  for (const Case& row : cases) {
    // Collect is not used here, because the watcher has to be set between the reset and the run.
    ResetProgramState();
    dir_.Write("LIST.LST", row.list);
    DirFile = "LIST.LST";
    PhaseWatch = RecordingWatcher();
    ReadDirList();
    EXPECT_EQ(watched, row.events) << row.label;
  }
  // Later tests run the same collection and must not go on writing into this record.
  ResetPhaseWatch();
}

// Line i of a long list: "L<i>" in a directory counting `counts[i - 1]`.
class LongListTest : public ReadDirListTest {
 protected:
  // Lines with equal counts share one directory, named after the count. Written again, its file
  // gets the same text, so repeats are harmless.
  std::string ListOf(const std::vector<int>& counts) {
    std::string list;
    for (size_t i = 0; i < counts.size(); ++i) {
      std::string relative = "c" + std::to_string(counts[i]);
      // A count of 0 gets no directory at all: its open fails and the row stays at 0.
      if (counts[i] != 0) dir_.Write(relative + "/DESCRIPT.ION", "@d" + std::to_string(counts[i]));
      list += "L" + std::to_string(i + 1) + " " + Dos(relative) + " x\r\n";
    }
    return list;
  }

  // The rows expected for the given line numbers, which count from 1 while the vector counts from
  // 0.
  static Rows LinesOf(const std::vector<int>& counts, const std::vector<int>& lines) {
    Rows rows;
    for (int line : lines) rows.emplace_back("L" + std::to_string(line), counts[line - 1]);
    return rows;
  }
};

// Room is made only when a further line meets a full table, so the 100th line removes nothing and
// even the rows without downloads stay.
TEST_F(LongListTest, ExactlyHundredLinesFillTheTable) {
  std::vector<int> counts(100, 0);
  for (int i = 0; i < 100; i += 3) counts[i] = 1 + i % 5;
  std::vector<int> all(100);
  for (int i = 0; i < 100; ++i) all[i] = i + 1;
  EXPECT_EQ(Collect(ListOf(counts)), LinesOf(counts, all));
}

TEST_F(LongListTest, FullTableFirstGivesUpItsRowsWithoutDownloads) {
  std::vector<int> counts(101);
  std::vector<int> expected;
  for (int line = 1; line <= 101; ++line) {
    counts[line - 1] = line % 2;
    if (line % 2 == 1) expected.push_back(line);
  }
  EXPECT_EQ(Collect(ListOf(counts)), LinesOf(counts, expected));
}

TEST_F(LongListTest, FullTableWithoutZeroGivesUpTheLatestOfTheLowest) {
  std::vector<int> counts(101, 5);
  counts[29] = 3;
  counts[69] = 3;
  counts[100] = 2;
  std::vector<int> expected;
  for (int line = 1; line <= 101; ++line) {
    if (line != 70) expected.push_back(line);
  }
  EXPECT_EQ(Collect(ListOf(counts)), LinesOf(counts, expected));
}

// The ten of `rows` (in list order) that rank first: busiest first, equal
// counts in list order, no row without downloads.
Rows TopTen(Rows rows) {
  std::erase_if(rows, [](const auto& row) { return row.second == 0; });
  // The sort must be stable, since equal counts rank in list order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // The smaller of the two sizes, as a plain resize to 10 would pad a short result with empty
  // rows.
  rows.resize(std::min<size_t>(rows.size(), 10));
  return rows;
}

// The line number of a row named "L<i>".
int LineOf(const std::pair<std::string, int>& row) { return std::stoi(row.first.substr(1)); }

// The busiest stand beyond line 100, with ties across the cut; of the five
// lines counting 200, only the first three make the ten.
constexpr std::pair<int, int> kBusiest[] = {{3, 900},   {120, 900}, {180, 950}, {299, 1000},
                                            {101, 500}, {250, 500}, {40, 300},  {60, 200},
                                            {100, 200}, {150, 200}, {201, 200}, {280, 200}};

// However long the list, the rows the table keeps rank as the whole list
// would: the same ten, and in list order, so that ties rank as listed.
TEST_F(LongListTest, TableOfALongListKeepsTheTopTenOfTheWholeList) {
  struct Case {
    const char* label;
    int background_offset;  // 0 leaves every 13th line without downloads
  };
  for (const Case& row : {Case{"with zeros", 0}, Case{"without zeros", 1}}) {
    std::vector<int> counts(300);
    // 7 and 13 have no common factor, so the background runs through all of 0 to 12, or 1 to 13
    // with the offset. Either way it stays far below the 200 of the least busy line set next.
    for (int i = 0; i < 300; ++i) counts[i] = row.background_offset + (i * 7) % 13;
    for (auto [line, count] : kBusiest) counts[line - 1] = count;
    std::vector<int> every_line(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) every_line[i] = static_cast<int>(i + 1);
    Rows expected = TopTen(LinesOf(counts, every_line));
    ASSERT_EQ(expected.size(), 10u);
    Rows table = Collect(ListOf(counts));
    // Compares the numbers, not the names: as text "L10" would come before "L2".
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const auto& a, const auto& b) {
      return LineOf(a) < LineOf(b);
    })) << row.label;
    // The table is ranked before it is compared, so the test does not fix which of the background
    // rows survive.
    EXPECT_EQ(TopTen(table), expected) << row.label;
  }
}

}  // namespace
