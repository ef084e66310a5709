// SPDX-License-Identifier: MIT
// The views of the ranking for scripts and the web, as their readers meet
// them: python3-jsonschema and jq read the JSON, tidy, Python's HTML parser
// and headless Chromium the page, each against the report's screen on tmux;
// and every host's program writes what this machine's own build writes.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"
#include "support/view_trees.h"

namespace {

// A row of the report's screen as the JSON view should give it: the count
// right-aligned in columns 71 to 77 and the bar's filled cells in 51 to 70.
std::string RankedRowSeen(const TerminalScreen& screen, int rank) {
  const std::vector<ScreenCell>& cells = screen.rows.at(static_cast<size_t>(rank + 4));
  int bar = 0;
  for (int column = 51; column <= 70; ++column) bar += cells[column - 1].glyph == "■" ? 1 : 0;
  std::string count;
  for (int column = 71; column <= 77; ++column) {
    if (cells[column - 1].glyph != " ") count += cells[column - 1].glyph;
  }
  return std::to_string(rank) + "\t" + count + "\t" + std::to_string(bar) + "\n";
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// The run's time as the views give it: UTC, ISO 8601, within the run.
void ExpectTimeWithin(const std::string& shown, time_t before, time_t after) {
  std::tm when = {};
  ASSERT_EQ(shown.size(), 20u) << shown;
  ASSERT_NE(strptime(shown.c_str(), "%Y-%m-%dT%H:%M:%SZ", &when), nullptr) << shown;
  time_t seconds = timegm(&when);
  EXPECT_GE(seconds, before) << shown;
  EXPECT_LE(seconds, after) << shown;
}

// Valid against the schema in the repository; jq reads the rows, whose
// ranks, counts and bars are those of the report's screen on tmux, and the
// names are the whole names of the list, byte for byte.
TEST(Views, JsonIsValidAndHoldsTheRankingTheScreenShows) {
  if (!ToolsThere({kSystemPython, "/usr/bin/jq"}))
    GTEST_SKIP() << "python3-jsonschema or jq missing";
  std::vector<Tree> trees = Trees();
  trees.push_back({"names of every byte a list line can carry", NamesOfEveryByte()});
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.label);
    TempDir dir;
    time_t before = time(nullptr);
    if (!RunAllViews(dir, tree.listed)) continue;
    time_t after = time(nullptr);
    const std::vector<Listed> ranked = Ranked(tree.listed);

    RunResult read =
        RunTool(kSystemPython,
                {std::string(KORVENAL_SOURCE_DIR) + "/tests/views/read_json.py",
                 std::string(KORVENAL_SOURCE_DIR) + "/docs/ranking.schema.json", dir.At("TOP.JSN")},
                dir.path());
    ASSERT_EQ(read.exit_status, 0) << read.console;
    uint32_t total = 0;
    std::string rows;
    for (size_t i = 0; i < ranked.size(); ++i) total += ranked[i].downloads;
    std::string head = std::to_string(tree.listed.size()) + "\t" + std::to_string(total) + "\t";
    ASSERT_EQ(read.standard_output.substr(0, head.size()), head);
    std::string time_shown = read.standard_output.substr(head.size(), 20);
    ExpectTimeWithin(time_shown, before, after);
    std::string names;
    size_t first_row = read.standard_output.find('\n') + 1;
    for (size_t i = 0; i < ranked.size(); ++i) names += Hex(ranked[i].name) + "\n";
    std::string seen_names;
    for (size_t at = first_row; at < read.standard_output.size();) {
      size_t end = read.standard_output.find('\n', at);
      std::string line = read.standard_output.substr(at, end - at);
      seen_names += line.substr(line.rfind('\t') + 1) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(seen_names, names);

    RunResult jq = RunTool(
        "/usr/bin/jq", {"-r", ".rows[] | [.rank, .count, .bar_cells] | @tsv", dir.At("TOP.JSN")},
        dir.path());
    ASSERT_EQ(jq.exit_status, 0) << jq.console;
    if (tree.listed[0].name == NamesOfEveryByte()[0].name) {
      // A screen with control bytes in its names is no reference: the counts
      // and bars are checked against the list.
      std::string expected;
      for (size_t i = 0; i < ranked.size(); ++i) {
        expected += std::to_string(i + 1) + "\t" + std::to_string(ranked[i].downloads) + "\t" +
                    std::to_string(ExactBarLength(ranked[i].downloads, total)) + "\n";
      }
      EXPECT_EQ(jq.standard_output, expected);
      continue;
    }
    TerminalScreen report = ShowInTmux(dir.At("TOP.ANS"), dir.MakeDir("terminal"));
    ASSERT_EQ(report.error, "");
    std::string from_screen;
    for (int rank = 1; rank <= FrameRows(report) - 6; ++rank) {
      from_screen += RankedRowSeen(report, rank);
    }
    EXPECT_EQ(jq.standard_output, from_screen);
    EXPECT_EQ(static_cast<size_t>(FrameRows(report) - 6), ranked.size());
  }
}

// tidy finds nothing to say; a parser reads a standalone page in English
// with the report's title whose 25 rows of 80 cells are the report's cells
// on tmux, in its colours, and the run's time below them.
TEST(Views, HtmlPageIsCleanAndShowsTheReportsCells) {
  if (!ToolsThere({kSystemPython, "/usr/bin/tidy"})) GTEST_SKIP() << "tidy missing";
  for (const Tree& tree : Trees()) {
    SCOPED_TRACE(tree.label);
    TempDir dir;
    time_t before = time(nullptr);
    if (!RunAllViews(dir, tree.listed)) continue;
    time_t after = time(nullptr);
    RunResult tidy = RunTool("/usr/bin/tidy", {"-e", "-q", dir.At("TOP.HTM")}, dir.path());
    EXPECT_EQ(tidy.exit_status, 0) << tidy.console;
    EXPECT_EQ(tidy.console + tidy.standard_output, "");

    RunResult read =
        RunTool(kSystemPython,
                {std::string(KORVENAL_SOURCE_DIR) + "/tests/views/read_html.py", dir.At("TOP.HTM")},
                dir.path());
    ASSERT_EQ(read.exit_status, 0) << read.console;
    std::vector<std::string> lines;
    for (size_t at = 0; at < read.standard_output.size();) {
      size_t end = read.standard_output.find('\n', at);
      lines.push_back(read.standard_output.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u + 2 * kScreenRows) << read.standard_output;
    EXPECT_EQ(lines[0], "en");
    EXPECT_EQ(lines[1], kExpectedTitle);
    ExpectTimeWithin(lines[2], before, after);
    EXPECT_EQ(lines[3], "no script standalone");
    EXPECT_EQ(lines[4], std::to_string(kScreenRows));
    TerminalScreen report = ShowInTmux(dir.At("TOP.ANS"), dir.MakeDir("terminal"));
    ASSERT_EQ(report.error, "");
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(lines[static_cast<size_t>(5 + 2 * (row - 1))], GlyphRow(report, row))
          << "row " << row;
      EXPECT_EQ(lines[static_cast<size_t>(6 + 2 * (row - 1))], AttributeRow(report, row))
          << "row " << row;
    }
  }
}

// What a screenshot of the page should show in a cell, as read_html's
// letters say it, for a cell of the report on tmux.
char ExpectedOnScreenshot(const ScreenCell& cell) {
  const bool blank = cell.glyph == " " || cell.glyph == "\xC2\xA0";
  if (!cell.blue) return blank ? '.' : 'k';
  if (blank) return 'u';
  return cell.bright ? 'B' : 'b';
}

// Headless Chromium renders the page; in its screenshot every cell has the
// VGA colours of the report's cell on tmux: blue or black behind, white or
// light grey ink where the cell has a glyph, none where it is blank.
TEST(Views, HtmlPageInChromiumHasTheReportsColoursInEveryCell) {
  const std::string chromium = "/usr/bin/chromium";
  if (!ToolsThere({kSystemPython, chromium})) GTEST_SKIP() << "chromium missing";
  // A browser takes its time: the two trees with the most kinds of cells.
  const std::vector<Tree> trees = Trees();
  for (const Tree& tree : {trees[2], trees[3]}) {
    SCOPED_TRACE(tree.label);
    TempDir dir;
    if (!RunAllViews(dir, tree.listed)) continue;
    TerminalScreen report = ShowInTmux(dir.At("TOP.ANS"), dir.MakeDir("terminal"));
    ASSERT_EQ(report.error, "");
    RunResult shot = RunTool(chromium,
                             {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--force-device-scale-factor=1", "--window-size=840,600",
                              "--user-data-dir=" + dir.MakeDir("chromium"),
                              "--screenshot=" + dir.At("shot.png"), "file://" + dir.At("TOP.HTM")},
                             dir.path());
    ASSERT_EQ(shot.exit_status, 0) << shot.console;
    RunResult cells =
        RunTool(kSystemPython,
                {std::string(KORVENAL_SOURCE_DIR) + "/tests/views/screenshot_cells.py",
                 dir.At("shot.png"), std::to_string(FrameRows(report))},
                dir.path());
    ASSERT_EQ(cells.exit_status, 0) << cells.console;
    std::string expected;
    for (const std::vector<ScreenCell>& row : report.rows) {
      for (const ScreenCell& cell : row) expected += ExpectedOnScreenshot(cell);
      expected += "\n";
    }
    EXPECT_EQ(cells.standard_output, expected);
  }
}

// The program under test (a cross-built one behind its emulator, when the
// suite runs for another host) writes every file byte for byte as this
// machine's own build does, the time of the run aside.
TEST(Views, EveryHostWritesTheSameBytes) {
  std::vector<Tree> trees = Trees();
  trees.push_back({"names of every byte a list line can carry", NamesOfEveryByte()});
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.label);
    TempDir here;
    TempDir there;
    WriteViewTree(here, tree.listed, kAllViewsConfig);
    RunResult own = RunProgram(KORVENAL_BINARY, {}, here.path());
    ASSERT_EQ(own.exit_status, 0) << own.console;
    if (!RunAllViews(there, tree.listed)) continue;
    for (const char* file : {"TOP.ANS", "TOP.TXT", "TOP.UTF", "TOP.HTM", "TOP.JSN"}) {
      std::string own_file = ReadWholeFile(here.At(file));
      ASSERT_NE(own_file, "<missing>") << file;
      EXPECT_EQ(WithoutTime(ReadWholeFile(there.At(file))), WithoutTime(own_file)) << file;
    }
  }
}

}  // namespace
