// The views of the ranking as their callers meet them: korvenal writes the
// report and every view for a real tree, and programs nobody on this project
// wrote read them: tmux shows the screens (the UTF-8 one at 80, 120 and 132
// columns, against the report at 80), python3-jsonschema and jq read the
// JSON, tidy and Python's HTML parser the page.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr char kAllViewsConfig[] =
    "DIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\ntextfile: TOP.TXT\r\nUTF8FILE: TOP.UTF\r\n"
    "HTMLFILE: TOP.HTM\r\nJSONFILE: TOP.JSN\r\n";
constexpr char kAllViewsCreated[] =
    "TOP.ANS created.\nTOP.TXT created.\nTOP.UTF created.\nTOP.HTM created.\nTOP.JSN created.\n";
constexpr char kSystemPython[] = "/usr/bin/python3";

struct Listed {
  std::string name;  // code page 437 bytes, as the list line holds it
  uint16_t downloads;
};

// A list line and a description file for each directory, in list order.
void WriteTree(const TempDir& dir, const std::vector<Listed>& listed, const std::string& config) {
  std::string list;
  for (size_t i = 0; i < listed.size(); ++i) {
    std::string area = "area" + std::to_string(i + 1);
    list += listed[i].name + " C:files\\" + area + " Files\r\n";
    dir.MakeDir("files/" + area);
    if (listed[i].downloads != 0) {
      dir.Write("files/" + area + "/DESCRIPT.ION",
                "FILE.ZIP  Some file  @d" + std::to_string(listed[i].downloads) + "\r\n");
    }
  }
  dir.Write("KORVENAL.CFG", config);
  dir.Write("AREAS.LST", list);
}

// Every byte from 0x01 to 0xFF that a name in a list line can hold, in six
// names of at most 45, so that the screen shows each whole: not CR (it
// ends the line), Ctrl-Z (it ends the list), the blank (it ends the name)
// and the colon (the path starts before the line's first one).
std::vector<Listed> NamesOfEveryByte() {
  std::vector<std::string> names(6);
  int next = 0;
  for (int byte = 1; byte <= 0xFF; ++byte) {
    if (byte == '\r' || byte == 0x1A || byte == ' ' || byte == ':') continue;
    names[static_cast<size_t>(next++ / 42)] += static_cast<char>(byte);
  }
  std::vector<Listed> listed;
  uint16_t downloads = 60;
  for (const std::string& name : names) {
    listed.push_back({name, downloads});
    downloads = static_cast<uint16_t>(downloads - 10);
  }
  return listed;
}

struct Tree {
  const char* label;
  std::vector<Listed> listed;
};

// Trees whose names the report's own screen shows as they are (no control
// byte in them), so that it is the reference for every view.
std::vector<Tree> Trees() {
  std::vector<Listed> eleven;
  for (int i = 1; i <= 11; ++i) {
    eleven.push_back({i == 3 ? std::string(45, 'N') : "AREA" + std::to_string(i),
                      static_cast<uint16_t>(i == 5 ? 65535 : 40000 - i * 1000)});
  }
  return {
      {"no directory with downloads", {{"EMPTY", 0}}},
      {"one directory", {{"DOCS", 12}}},
      {"ten of eleven, a 45-character name, counts of five digits", eleven},
      {"a long name, markup and quotes, high bytes",
       {{"Amiga_Demoscene_Music_Disks_and_Tracker_Modules_1990-1995", 3},
        {"<b>&amp;\"x\"</b>", 5},
        {"\\\"back\\slash\"", 1},
        {"\x80\x81\xE1\xFE\xFF\xB0\xDB", 7}}},
  };
}

// Runs korvenal with all four views on `tree` in `dir`; true when it ran
// as it should.
bool RunAllViews(const TempDir& dir, const std::vector<Listed>& listed) {
  WriteTree(dir, listed, kAllViewsConfig);
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + kAllViewsCreated);
  return run.exit_status == 0 && run.console == std::string(kExpectedBanner) + kAllViewsCreated;
}

RunResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory) {
  RunOptions options;
  options.environment = {{"LC_ALL", "C.UTF-8"}};
  return RunProgram(program, arguments, directory, options);
}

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

// Rows drawn: the frame's, down to the bottom border.
int FrameRows(const TerminalScreen& screen) {
  for (int row = 6; row <= kScreenRows; ++row) {
    if (GlyphRow(screen, row).rfind(" └", 0) == 0) return row;
  }
  return 0;
}

// Cell by cell: glyph, bright, blue; at a width beyond 80 the columns past
// the report's stay empty and black, and the cursor ends where the report
// leaves it.
TEST(Views, Utf8ScreenShowsTheReportsCellsAtEveryWidth) {
  for (const Tree& tree : Trees()) {
    SCOPED_TRACE(tree.label);
    TempDir dir;
    if (!RunAllViews(dir, tree.listed)) continue;
    TerminalScreen report = ShowInTmux(dir.At("TOP.ANS"), dir.MakeDir("terminal"));
    ASSERT_EQ(report.error, "");
    for (int columns : {80, 120, 132}) {
      TerminalScreen shown =
          ShowFileInTmux(dir.At("TOP.UTF"), dir.At("terminal"), ShownEncoding::kUtf8, columns);
      ASSERT_EQ(shown.error, "") << columns << " columns";
      const size_t beyond = static_cast<size_t>(columns - kScreenColumns);
      for (int row = 1; row <= kScreenRows; ++row) {
        std::string glyphs = GlyphRow(shown, row);
        std::string looks = AttributeRow(shown, row);
        std::string report_glyphs = GlyphRow(report, row);
        EXPECT_EQ(looks, AttributeRow(report, row) + std::string(beyond, '.'))
            << columns << " columns, row " << row;
        EXPECT_EQ(glyphs, report_glyphs + std::string(beyond, ' '))
            << columns << " columns, row " << row;
      }
      EXPECT_EQ(shown.cursor_row, report.cursor_row) << columns << " columns";
      EXPECT_EQ(shown.cursor_column, report.cursor_column) << columns << " columns";
    }
  }
}

// The plain screen: only CR LF below 0x20, lines of 79 columns, at most 24
// of them; shown on tmux, each is the report's row without its blank 80th
// column, and nothing runs into the row below.
TEST(Views, PlainScreenIsTheReportsRowsWithoutControls) {
  for (const Tree& tree : Trees()) {
    SCOPED_TRACE(tree.label);
    TempDir dir;
    if (!RunAllViews(dir, tree.listed)) continue;
    std::string text = ReadWholeFile(dir.At("TOP.TXT"));
    int lines = 0;
    size_t line_start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
      auto byte = static_cast<unsigned char>(text[at]);
      if (byte == '\r') {
        ASSERT_TRUE(at + 1 < text.size() && text[at + 1] == '\n') << "a CR without LF at " << at;
        EXPECT_LE(at - line_start, 79u) << "line " << lines + 1;
        ++lines;
        line_start = at + 2;
        ++at;
        continue;
      }
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "byte " << int{byte} << " at " << at;
    }
    EXPECT_EQ(line_start, text.size()) << "the last line has no line end";
    EXPECT_LE(lines, 24);

    TerminalScreen report = ShowInTmux(dir.At("TOP.ANS"), dir.MakeDir("terminal"));
    TerminalScreen shown =
        ShowFileInTmux(dir.At("TOP.TXT"), dir.At("terminal"), ShownEncoding::kCp437, 80);
    ASSERT_EQ(report.error, "");
    ASSERT_EQ(shown.error, "");
    const int frame_rows = FrameRows(report);
    ASSERT_EQ(lines, frame_rows);
    for (int row = 1; row <= frame_rows; ++row) {
      std::string report_glyphs = GlyphRow(report, row);
      ASSERT_EQ(report_glyphs.back(), ' ');
      // The pane was filled with "#" before: the 80th column keeps it.
      EXPECT_EQ(GlyphRow(shown, row), report_glyphs.substr(0, report_glyphs.size() - 1) + "#")
          << "row " << row;
      EXPECT_EQ(AttributeRow(shown, row), std::string(80, '.')) << "row " << row;
    }
    EXPECT_EQ(GlyphRow(shown, frame_rows + 1), std::string(80, '#'));
    EXPECT_EQ(shown.cursor_row, frame_rows + 1);
    EXPECT_EQ(shown.cursor_column, 1);
  }
}

// The ranking of `listed` as the report shows it: the directories with
// downloads, busiest first, ties in list order, ten at most.
std::vector<Listed> Ranked(const std::vector<Listed>& listed) {
  std::vector<Listed> ranked;
  for (const Listed& entry : listed) {
    if (entry.downloads != 0) ranked.push_back(entry);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Listed& a, const Listed& b) { return a.downloads > b.downloads; });
  if (ranked.size() > 10) ranked.resize(10);
  return ranked;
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

bool ToolsThere(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!fs::exists(path)) {
      std::printf("  %s is not installed (tools/install-deps installs it)\n", path.c_str());
      return false;
    }
  }
  return true;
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

// The PC's glyph for each byte, as the test knows it: the control bytes'
// written out here, the rest by iconv's code page 437 table.
std::vector<std::string> PcGlyphs() {
  static const char* const kControls[32] = {
      " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
      "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
  };
  std::vector<std::string> glyphs(256);
  for (int byte = 0; byte < 32; ++byte) glyphs[static_cast<size_t>(byte)] = kControls[byte];
  for (int byte = 0x20; byte < 0x7F; ++byte)
    glyphs[static_cast<size_t>(byte)] = std::string(1, static_cast<char>(byte));
  glyphs[0x7F] = "⌂";
  TempDir dir;
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
  RunOptions options;
  options.standard_input = high;
  RunResult iconv =
      RunProgram("/usr/bin/iconv", {"-f", "CP437", "-t", "UTF-8"}, dir.path(), options);
  EXPECT_EQ(iconv.exit_status, 0);
  size_t at = 0;
  for (int byte = 0x80; byte <= 0xFF && at < iconv.standard_output.size(); ++byte) {
    auto lead = static_cast<unsigned char>(iconv.standard_output[at]);
    size_t length = lead < 0xE0 ? 2 : 3;
    glyphs[static_cast<size_t>(byte)] = iconv.standard_output.substr(at, length);
    at += length;
  }
  return glyphs;
}

// A name's 45 columns as the screens show them.
std::string NameCells(const std::string& name, const std::vector<std::string>& glyphs) {
  std::string cells;
  for (char c : name) cells += glyphs[static_cast<unsigned char>(c)];
  return cells + std::string(45 - name.size(), ' ');
}

// Names holding every byte a list line can carry: the UTF-8 screen on tmux
// and the HTML page show each as the PC shows it, in its 45 columns and
// with the frame in place; the plain screen has a "?" for each control.
TEST(Views, NamesOfEveryByteKeepTheirColumnsInEveryScreen) {
  if (!ToolsThere({kSystemPython})) GTEST_SKIP() << "python3 missing";
  const std::vector<Listed> listed = NamesOfEveryByte();
  TempDir dir;
  ASSERT_TRUE(RunAllViews(dir, listed));
  const std::vector<std::string> glyphs = PcGlyphs();
  const std::string data_looks = "BBB" + std::string(45, 'b') + "BB" + std::string(27, 'b') + "BBB";

  TerminalScreen shown =
      ShowFileInTmux(dir.At("TOP.UTF"), dir.MakeDir("terminal"), ShownEncoding::kUtf8, 80);
  ASSERT_EQ(shown.error, "");
  RunResult page =
      RunTool(kSystemPython,
              {std::string(KORVENAL_SOURCE_DIR) + "/tests/views/read_html.py", dir.At("TOP.HTM")},
              dir.path());
  ASSERT_EQ(page.exit_status, 0) << page.console;
  std::vector<std::string> page_lines;
  for (size_t at = 0; at < page.standard_output.size();) {
    size_t end = page.standard_output.find('\n', at);
    page_lines.push_back(page.standard_output.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(page_lines.size(), 5u + 2 * kScreenRows);
  std::vector<std::string> text_lines;
  std::string text = ReadWholeFile(dir.At("TOP.TXT"));
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    text_lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(text_lines.size(), listed.size() + 6);

  for (size_t i = 0; i < listed.size(); ++i) {
    const int row = static_cast<int>(i) + 6;
    const std::string& name = listed[i].name;
    std::string count = std::to_string(listed[i].downloads);
    int bar = ExactBarLength(listed[i].downloads, 210);
    std::string bar_cells;
    for (int k = 0; k < 20; ++k) bar_cells += k < bar ? "■" : " ";
    std::string seen = GlyphRow(shown, row);
    EXPECT_EQ(seen, " │ " + NameCells(name, glyphs) + "│ " + bar_cells +
                        std::string(7 - count.size(), ' ') + count + " │ ")
        << "row " << row;
    EXPECT_EQ(AttributeRow(shown, row), data_looks) << "row " << row;

    const std::string& page_row = page_lines[static_cast<size_t>(5 + 2 * (row - 1))];
    EXPECT_EQ(page_row, seen) << "row " << row;
    EXPECT_EQ(page_lines[static_cast<size_t>(6 + 2 * (row - 1))], data_looks) << "row " << row;

    std::string plain = name;
    for (char& c : plain) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    const std::string& line = text_lines[static_cast<size_t>(row - 1)];
    ASSERT_EQ(line.size(), 79u) << "row " << row;
    EXPECT_EQ(line.substr(0, 3 + 45 + 2),
              std::string(" \xB3 ") + plain + std::string(45 - plain.size(), ' ') + "\xB3 ")
        << "row " << row;
  }
  // Below the names the frame ends where it should.
  EXPECT_EQ(GlyphRow(shown, static_cast<int>(listed.size()) + 6).substr(0, 4), " └");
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

std::string WithoutTime(const std::string& view) {
  static const std::regex kTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
  return std::regex_replace(view, kTime, "<time>");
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
    WriteTree(here, tree.listed, kAllViewsConfig);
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
