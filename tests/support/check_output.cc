// SPDX-License-Identifier: MIT
#include "support/check_output.h"

#include <sstream>

#include "gtest/gtest.h"
#include "support/expected_report.h"

// Takes the text of a check apart into lines, sections, list blocks and ranking rows, and turns
// the ranking back into report bytes. Section cuts out a part by its heading, and LinesOf splits
// it for the two functions that read columns. A missing section or list line comes back as a
// bracketed note, so a failed comparison shows what was absent.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The heading must follow a line end, so one on the very first line is not found. The result keeps
// the line end of its last line.
std::string Section(const std::string& output, const std::string& heading) {
  size_t start = output.find("\n" + heading);
  if (start == std::string::npos) return "<no " + heading + ">";
  size_t end = output.find("\n\n", start + 1);
  return output.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// The line end and all blanks after it become one blank: "a\n      b" gives "a b".
std::string Unfolded(std::string text) {
  for (size_t fold; (fold = text.find("\n    ")) != std::string::npos;) {
    text.replace(fold, text.find_first_not_of(' ', fold + 1) - fold, " ");
  }
  return text;
}

std::string ListLineBlock(const std::string& output, int number) {
  std::vector<std::string> lines = LinesOf(Section(output, "Directory list"));
  std::string number_column = std::to_string(number);
  // The number is right-aligned in five columns, 12 becoming "   12", so it may have at most five
  // digits.
  number_column.insert(0, 5 - number_column.size(), ' ');
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind(number_column + "  ", 0) == 0) {
      return lines[i] + "\n" + lines[i + 1] + "\n" + lines[i + 2] + "\n";
    }
  }
  return "<no line " + std::to_string(number) + ">";
}

std::vector<RankedRow> RankingShown(const std::string& output) {
  std::vector<RankedRow> rows;
  std::vector<std::string> lines = LinesOf(Section(output, "Ranking as the report shows it"));
  // The first two lines are headings. A missing section has just one line and gives no rows.
  for (size_t i = 2; i < lines.size(); ++i) {
    // Rank, name, count, bar: the name may hold blanks, the numbers do not.
    std::string line = lines[i];
    // Reading goes from the right: in "    1  DOCS  12  20" `bar` is 16, `count_end` 14 and
    // `count` 13, which leaves "DOCS  " to be trimmed.
    size_t bar = line.find_last_of(' ');
    size_t count_end = line.find_last_not_of(' ', bar);
    size_t count = line.find_last_of(' ', count_end) + 1;
    std::string name = line.substr(7, count - 7);
    name.erase(name.find_last_not_of(' ') + 1);
    rows.push_back({name, static_cast<uint16_t>(std::stoi(line.substr(count, count_end))),
                    std::stoi(line.substr(bar))});
  }
  return rows;
}

std::string ReportOfRanking(const std::vector<RankedRow>& shown) {
  std::vector<std::pair<std::string, uint16_t>> ranked;
  for (const RankedRow& row : shown) ranked.emplace_back(row.name, row.downloads);
  std::vector<ReportRow> rows = RowsScaledToTheirTotal(ranked);
  // A wrong bar fails the calling test, but the report is still built, from the recomputed bars.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(shown[i].bar_cells, rows[i].bar_cells) << shown[i].name;
  }
  return ExpectedReport(rows);
}
