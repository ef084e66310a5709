// SPDX-License-Identifier: MIT
// The views of the ranking that show its screen, as their callers meet
// them: korvenal writes the report and every view for a real tree, and tmux
// shows them: the UTF-8 screen at 80, 120 and 132 columns against the report
// at 80, the plain screen at 80, and the HTML page's rows as Python's HTML
// parser reads them for names of every byte.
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

}  // namespace
