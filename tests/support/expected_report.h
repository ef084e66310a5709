// SPDX-License-Identifier: MIT
// The report file as the tests expect it, put together write statement by
// write statement from its byte layout, with none of the program's own code:
// tests compare what korvenal writes against this, whole.
#ifndef KORVENAL_TESTS_SUPPORT_EXPECTED_REPORT_H_
#define KORVENAL_TESTS_SUPPORT_EXPECTED_REPORT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The console line that opens every run, and the title text of the report's
// second row from its "Korvenal" on.
inline constexpr char kExpectedBanner[] = "KORVENAL V1.0 - the busiest download directories\n";
inline constexpr char kExpectedTitle[] = "Korvenal V1.0 - the busiest download directories";

// One ranked directory as the report shows it.
struct ReportRow {
  std::string name;  // as listed; the report shows its first 45 characters
  uint16_t downloads = 0;
  int bar_cells = 0;  // filled cells of its bar, 0..20
};

// 20 * downloads / total rounded to nearest, an exact half to the even
// neighbour, in whole-number arithmetic.
int ExactBarLength(uint32_t downloads, uint32_t total);

// The rows for these directories in rank order, each bar scaled by
// ExactBarLength against the sum of their counts.
std::vector<ReportRow> RowsScaledToTheirTotal(
    const std::vector<std::pair<std::string, uint16_t>>& ranked);

// The six statements of the header, without line ends except statement 3's.
std::vector<std::string> ExpectedHeaderStatements();

// Data row `rank` (1..10), its line end included.
std::string ExpectedDataRow(int rank, const ReportRow& row);

// Statement 8 (cursor to the border's row, bright on blue) for `dir_count`
// data rows, and statement 9 (the bottom border and its line end).
std::string ExpectedBorderPosition(int dir_count);
std::string ExpectedBottomBorder();

// The whole report for these rows in rank order.
std::string ExpectedReport(const std::vector<ReportRow>& rows);

#endif  // KORVENAL_TESTS_SUPPORT_EXPECTED_REPORT_H_
