// SPDX-License-Identifier: MIT
// The small tree that runs over awkward files start from: two directories,
// DOCS with 12 downloads and GAMES with 30, and a previous report in place,
// and the reports it gives.
#ifndef KORVENAL_TESTS_SUPPORT_TWO_AREAS_H_
#define KORVENAL_TESTS_SUPPORT_TWO_AREAS_H_

#include <string>

#include "support/expected_report.h"
#include "support/temp_dir.h"

// DIRFILE: areas.lst and ANSIFILE: top.ans.
inline constexpr char kAreasAndTopConfig[] = "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n";
inline constexpr char kPreviousReport[] = "\x1b[2J the report of the previous run\r\n";

inline void WriteTwoAreas(const TempDir& dir) {
  dir.Write("KORVENAL.CFG", kAreasAndTopConfig);
  dir.Write("areas.lst", "DOCS C:files\\docs Manuals\r\nGAMES C:files\\games Games\r\n");
  dir.Write("files/docs/DESCRIPT.ION", "MANUAL.ZIP The manual @d12\r\n");
  dir.Write("files/games/DESCRIPT.ION", "DOOM.ZIP Doom @d30\r\n");
  dir.Write("top.ans", kPreviousReport);
}

inline std::string BothCounted() {
  return ExpectedReport(RowsScaledToTheirTotal({{"GAMES", 30}, {"DOCS", 12}}));
}
inline std::string GamesUncounted() {
  return ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}}));
}

#endif  // KORVENAL_TESTS_SUPPORT_TWO_AREAS_H_
