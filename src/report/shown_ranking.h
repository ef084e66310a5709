// SPDX-License-Identifier: MIT
// The ranking as the report shows it, handed to every writer of a view of
// it: the ANSI screen and the views written beside it show the same rows,
// counts and bars.
#ifndef KORVENAL_REPORT_SHOWN_RANKING_H_
#define KORVENAL_REPORT_SHOWN_RANKING_H_

#include <cstdint>

#include "text/short_text.h"

inline constexpr int16_t kShownRows = 10;

struct ShownRow {
  int16_t rank = 0;               // from 1
  ShortText<kNameCapacity> name;  // whole, as the list gave it; the screen shows 45 columns
  uint16_t count = 0;             // as shown: the row's downloads modulo 65536, at least 1
  int bar_cells = 0;              // 0..20
};

struct ShownRanking {
  int16_t rows = 0;  // 0..kShownRows
  ShownRow row[kShownRows];
  int32_t total = 0;        // the sum of the counts shown, which the bars are scaled by
  uint32_t list_lines = 0;  // every line of the list read, each a directory
};

// The ranked rows of DirTable, TotalDownloads and the list's lines, as they
// are once the ranking is done.
ShownRanking RankingAsShown();

#endif  // KORVENAL_REPORT_SHOWN_RANKING_H_
