// SPDX-License-Identifier: MIT
#include "support/expected_report.h"

namespace {

// Puts the report together as raw bytes: terminal escape sequences, code page 437 frame characters
// and padded text. Bars are scaled first; then ExpectedReport joins the header, one row per
// directory and the bottom border. Data rows and border are placed by absolute screen row, so rank
// and row count alone decide where they land.
constexpr char kEsc = '\x1b';
constexpr char kCrLf[] = "\r\n";

// Code page 437 bytes of the frame and the bar.
constexpr char kLine = '\xC4';
constexpr char kVertical[] = "\xB3";
constexpr char kBarCell = '\xFE';

std::string Esc(const std::string& rest) { return std::string(1, kEsc) + rest; }

// `count` must not be negative, since the cast would turn it into a huge length.
std::string Times(int count, char c) { return std::string(static_cast<size_t>(count), c); }

// " ", left, 46 lines, middle, 29 lines, right, " ".
std::string FrameRow(char left, char middle, char right) {
  return std::string(" ") + left + Times(46, kLine) + middle + Times(29, kLine) + right + " ";
}

}  // namespace

// `total` must not be zero. Doubling the remainder finds an exact half without fractions: 7 of 8
// gives 140 / 8 = 17 rest 4, and the odd 17 goes up to 18; 1 of 8 gives 2 rest 4, and the even 2
// stays.
int ExactBarLength(uint32_t downloads, uint32_t total) {
  uint64_t scaled = 20ull * downloads;
  uint64_t whole = scaled / total;
  uint64_t twice_rest = 2 * (scaled % total);
  if (twice_rest > total || (twice_rest == total && whole % 2 == 1)) ++whole;
  return static_cast<int>(whole);
}

std::vector<ReportRow> RowsScaledToTheirTotal(
    const std::vector<std::pair<std::string, uint16_t>>& ranked) {
  // An empty list is fine, but otherwise at least one count must be above zero, as the sum becomes
  // the divisor.
  uint32_t total = 0;
  for (const auto& [name, downloads] : ranked) total += downloads;
  std::vector<ReportRow> rows;
  for (const auto& [name, downloads] : ranked) {
    rows.push_back({name, downloads, ExactBarLength(downloads, total)});
  }
  return rows;
}

std::vector<std::string> ExpectedHeaderStatements() {
  std::string title = std::string(" ") + kVertical + " " + kExpectedTitle;
  title += std::string(78 - title.size(), ' ') + kVertical + " ";
  // Screen rows are 80 columns wide and mostly have no line end, so they rely on the wrapping that
  // [?7h turns on. The third row is split after 64 columns: [s saves the cursor before the line
  // end and [u returns to it, so the next statement finishes that row with 16 more columns and
  // then starts the fourth.
  return {
      Esc("[?7h") + Esc("[40m") + Esc("[2J") + Esc("[0;1;44m") + FrameRow('\xDA', kLine, '\xBF'),
      title,
      std::string(" \xC3") + Times(46, kLine) + "\xC2" + Times(15, kLine) + Esc("[40m") +
          Esc("[s") + kCrLf,
      Esc("[u") + Esc("[44m") + Times(14, kLine) + "\xB4  " + kVertical + " " + Esc("[0;44m") +
          "Directory" + Times(36, ' ') + Esc("[1m") + kVertical + " ",
      Esc("[0;44m") + "Downloaded files:" + Times(11, ' ') + Esc("[1m") + kVertical + " ",
      FrameRow('\xC3', '\xC5', '\xB4') + Esc("[17B") + Esc("[B") + Esc("[B") + Esc("[0m"),
  };
}

std::string ExpectedDataRow(int rank, const ReportRow& row) {
  std::string name = row.name.substr(0, 45);
  std::string count = std::to_string(row.downloads);
  // Rank 1 lands on screen row 6, below the five header rows. The name is cut to 45 and a 16-bit
  // count has at most five digits, so no padding goes negative as long as the bar is 0 to 20
  // cells.
  return Esc("[" + std::to_string(rank + 5) + ";1H") + Esc("[1;44m") + " " + kVertical + " " +
         Esc("[0;44m") + name + Times(45 - static_cast<int>(name.size()), ' ') + Esc("[1m") +
         kVertical + " " + Esc("[0;44m") + Times(row.bar_cells, kBarCell) +
         Times(20 - row.bar_cells, ' ') + Times(7 - static_cast<int>(count.size()), ' ') + count +
         Esc("[1m") + " " + kVertical + " " + kCrLf;
}

std::string ExpectedBorderPosition(int dir_count) {
  // The border follows the last data row: row 6 with no directories, row 16 with ten.
  return Esc("[" + std::to_string(dir_count + 6) + ";1H") + Esc("[1;44m");
}

std::string ExpectedBottomBorder() { return FrameRow('\xC0', '\xC1', '\xD9') + kCrLf; }

std::string ExpectedReport(const std::vector<ReportRow>& rows) {
  std::string report;
  for (const std::string& statement : ExpectedHeaderStatements()) report += statement;
  for (size_t i = 0; i < rows.size(); ++i) {
    report += ExpectedDataRow(static_cast<int>(i + 1), rows[i]);
  }
  return report + ExpectedBorderPosition(static_cast<int>(rows.size())) + ExpectedBottomBorder();
}
