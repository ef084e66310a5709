// SPDX-License-Identifier: MIT
// Reading what --check shows on the standard output, for the tests that
// compare it with a run.
#ifndef KORVENAL_TESTS_SUPPORT_CHECK_OUTPUT_H_
#define KORVENAL_TESTS_SUPPORT_CHECK_OUTPUT_H_

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> LinesOf(const std::string& text);

// The lines from `heading` up to the next empty line.
std::string Section(const std::string& output, const std::string& heading);

// `text` with each folded line joined to the one before it: a fold is a line
// end followed by more indentation than the settings' two blanks.
std::string Unfolded(std::string text);

// The three lines a list line gets: its number, name and count, the counter
// file name, and where the file is.
std::string ListLineBlock(const std::string& output, int number);

struct RankedRow {
  std::string name;
  uint16_t downloads;
  int bar_cells;
};

// The ranking as the check shows it.
std::vector<RankedRow> RankingShown(const std::string& output);

// The report a run writes for the ranking the check showed; the bars the
// check showed are those of the report.
std::string ReportOfRanking(const std::vector<RankedRow>& shown);

#endif  // KORVENAL_TESTS_SUPPORT_CHECK_OUTPUT_H_
