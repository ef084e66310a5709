// SPDX-License-Identifier: MIT
// The report as its users see it: korvenal writes it for a real tree, and a
// terminal emulator nobody on this project wrote (tmux, 80x25) shows it. Every
// cell of the screen is checked: glyph, bright or normal, blue or black, and
// the cursor where the file leaves it.
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

namespace {

struct ShownRow {
  std::string name;
  uint16_t downloads;
  int bar_cells;
};

// One screen row as text: its glyphs and the attribute letters of
// AttributeRow.
struct ExpectedLine {
  std::string glyphs;
  std::string attributes;

  void Add(const std::string& glyph, int count, char attribute) {
    for (int i = 0; i < count; ++i) glyphs += glyph;
    attributes += std::string(static_cast<size_t>(count), attribute);
  }
  void AddText(const std::string& text, int columns, char attribute) {
    glyphs += text + std::string(static_cast<size_t>(columns) - text.size(), ' ');
    attributes += std::string(static_cast<size_t>(columns), attribute);
  }
};

// " ", left, 46 lines, middle, 29 lines, right, " ", all bright on blue.
ExpectedLine FrameLine(const char* left, const char* middle, const char* right) {
  ExpectedLine line;
  line.Add(" ", 1, 'B');
  line.Add(left, 1, 'B');
  line.Add("─", 46, 'B');
  line.Add(middle, 1, 'B');
  line.Add("─", 29, 'B');
  line.Add(right, 1, 'B');
  line.Add(" ", 1, 'B');
  return line;
}

// The screen that the file must leave, row by row, for these directories in
// rank order: the frame blue across all 80 columns, its lines bright, the
// texts inside normal, and black empty rows below the bottom border.
std::vector<ExpectedLine> ExpectedScreen(const std::vector<ShownRow>& shown) {
  std::vector<ExpectedLine> screen;
  screen.push_back(FrameLine("┌", "─", "┐"));

  ExpectedLine title;
  title.Add(" ", 1, 'B');
  title.Add("│", 1, 'B');
  title.Add(" ", 1, 'B');
  title.AddText(kExpectedTitle, 75, 'B');
  title.Add("│", 1, 'B');
  title.Add(" ", 1, 'B');
  screen.push_back(title);

  screen.push_back(FrameLine("├", "┬", "┤"));

  ExpectedLine heads;
  heads.Add(" ", 1, 'B');
  heads.Add("│", 1, 'B');
  heads.Add(" ", 1, 'B');
  heads.AddText("Directory", 45, 'b');
  heads.Add("│", 1, 'B');
  heads.Add(" ", 1, 'B');
  heads.AddText("Downloaded files:", 28, 'b');
  heads.Add("│", 1, 'B');
  heads.Add(" ", 1, 'B');
  screen.push_back(heads);

  screen.push_back(FrameLine("├", "┼", "┤"));

  for (const ShownRow& row : shown) {
    std::string count = std::to_string(row.downloads);
    ExpectedLine data;
    data.Add(" ", 1, 'B');
    data.Add("│", 1, 'B');
    data.Add(" ", 1, 'B');
    data.AddText(row.name.substr(0, 45), 45, 'b');
    data.Add("│", 1, 'B');
    data.Add(" ", 1, 'B');
    data.Add("■", row.bar_cells, 'b');
    data.Add(" ", 20 - row.bar_cells, 'b');
    data.AddText(std::string(7 - count.size(), ' ') + count, 7, 'b');
    data.Add(" ", 1, 'B');
    data.Add("│", 1, 'B');
    data.Add(" ", 1, 'B');
    screen.push_back(data);
  }

  screen.push_back(FrameLine("└", "┴", "┘"));
  while (screen.size() < kScreenRows) {
    ExpectedLine empty;
    empty.Add(" ", kScreenColumns, '.');
    screen.push_back(empty);
  }
  return screen;
}

TEST(ParseCapture, CarriesAttributesFromLineToLineAsTmuxWritesThem) {
  TerminalScreen screen = ParseCapture(
      "\x1b[1m\x1b[44m \xE2\x94\x8C\n"
      "\xE2\x94\x82\x1b[0m\x1b[39m\x1b[44mx\x1b[22m\x1b[49my\x1b[31mz\n");
  ASSERT_EQ(screen.error, "");
  EXPECT_EQ(GlyphRow(screen, 1), " ┌" + std::string(78, ' '));
  EXPECT_EQ(AttributeRow(screen, 1), "BB" + std::string(78, '.'));
  EXPECT_EQ(GlyphRow(screen, 2), "│xyz" + std::string(76, ' '));
  EXPECT_EQ(AttributeRow(screen, 2), "Bb.?" + std::string(76, '.'));
  EXPECT_EQ(GlyphRow(screen, 3), std::string(80, ' '));

  EXPECT_NE(ParseCapture("a\x1b[2Jb").error, "");
  EXPECT_NE(ParseCapture(std::string(81, 'a')).error, "");
}

class ReportScreen : public testing::Test {
 protected:
  // Lists the directories (a description file each, in list order), runs
  // korvenal and shows its report in tmux.
  TerminalScreen RunAndShow(const std::vector<std::pair<std::string, uint16_t>>& listed) {
    std::string list;
    for (size_t i = 0; i < listed.size(); ++i) {
      const auto& [name, downloads] = listed[i];
      std::string area = "area" + std::to_string(i + 1);
      list += name + " C:files\\" + area + " Files\r\n";
      dir_.MakeDir("files/" + area);
      if (downloads != 0) {
        dir_.Write("files/" + area + "/DESCRIPT.ION",
                   "FILE.ZIP  Some file  @d" + std::to_string(downloads) + "\r\n");
      }
    }
    dir_.Write("KORVENAL.CFG", "DIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\n");
    dir_.Write("AREAS.LST", list);
    RunResult run = RunKorvenalIn(dir_.path());
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
    EXPECT_EQ(run.exit_status, 0);
    return ShowInTmux(dir_.At("TOP.ANS"), dir_.MakeDir("terminal"));
  }

  // Compares the whole screen, row by row, and the cursor: one line below
  // the bottom border, in column 1.
  void ExpectScreen(const TerminalScreen& screen, const std::vector<ShownRow>& ranked) {
    ASSERT_EQ(screen.error, "");
    std::vector<ExpectedLine> expected = ExpectedScreen(ranked);
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(GlyphRow(screen, row), expected[row - 1].glyphs) << "glyphs of row " << row;
      EXPECT_EQ(AttributeRow(screen, row), expected[row - 1].attributes)
          << "attributes of row " << row
          << " (B bright on blue, b normal on blue, * bright on black, . normal on black)";
    }
    int border_row = static_cast<int>(ranked.size()) + 6;
    EXPECT_EQ(screen.cursor_row, border_row + 1);
    EXPECT_EQ(screen.cursor_column, 1);
  }

  TempDir dir_;
};

TEST_F(ReportScreen, NoDirectoriesShowsTheFrameWithTheBorderOnRowSix) {
  TerminalScreen screen = RunAndShow({{"EMPTY", 0}});
  ExpectScreen(screen, {});
}

TEST_F(ReportScreen, OneDirectoryHasAFullBar) {
  TerminalScreen screen = RunAndShow({{"DOCS", 12}});
  ExpectScreen(screen, {{"DOCS", 12, 20}});
}

TEST_F(ReportScreen, ExactHalvesRoundToEvenBars) {
  TerminalScreen screen = RunAndShow({{"DOCS", 1}, {"GAMES", 7}});
  ExpectScreen(screen, {{"GAMES", 7, 18}, {"DOCS", 1, 2}});
}

TEST_F(ReportScreen, TenDirectoriesFillRowsSixToFifteen) {
  // 100 downloads in all: each bar is a fifth of the count, rounded.
  const std::vector<ShownRow> ten = {
      {"GAMES", 30, 6}, {"UTILS", 20, 4}, {"DEMOS", 15, 3}, {"MUSIC", 10, 2},  {"PICS", 8, 2},
      {"COMMS", 6, 1},  {"TEXTS", 5, 1},  {"DOCS", 3, 1},   {"WINDOWS", 2, 0}, {"PROGRAMS", 1, 0},
  };
  std::vector<std::pair<std::string, uint16_t>> listed;
  for (auto row = ten.rbegin(); row != ten.rend(); ++row)
    listed.push_back({row->name, row->downloads});
  listed.push_back({"NOTHING", 0});
  TerminalScreen screen = RunAndShow(listed);
  ExpectScreen(screen, ten);
}

TEST_F(ReportScreen, LongNameShowsItsFirstFortyFiveCharactersAndKeepsTheColumns) {
  std::string long_name = "Amiga_Demoscene_Music_Disks_and_Tracker_Modules_1990-1995";
  std::string full_name(45, 'X');
  TerminalScreen screen = RunAndShow({{long_name, 65535}, {full_name, 40000}, {"", 1}});
  // Of 105536 downloads: 12.4, 7.6 and 0.0002 cells.
  ExpectScreen(screen, {{long_name, 65535, 12}, {full_name, 40000, 8}, {"", 1, 0}});
}

}  // namespace
